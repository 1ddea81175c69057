// The framer: whole messages out of bytes that come in any pieces, and its errors.
#include <gtest/gtest.h>

#include "lsp/framing.h"

namespace klsp {
namespace {

// Feeds bytes to a Framer and drains it after each feed, since one feed may complete several
// frames or none. The tests check that the split into pieces does not matter, and that after each
// kind of error the framer finds the next message.
std::vector<Frame> all(Framer& f)
{
    std::vector<Frame> out;
    while (auto frame = f.next())
        out.push_back(*frame);
    return out;
}

TEST(Framing, MessagesInPiecesOfEverySize)
{
    // The second message has a lower-case name, blanks around the number and an extra header; the
    // third has an empty body.
    std::string stream = framed("{\"a\":1}") + "content-length:  3 \r\nX-Other: y\r\n\r\n[1]" +
        framed("");
    // From one byte at a time up to the whole stream in one feed, so each boundary gets split
    // somewhere.
    for (size_t piece = 1; piece <= stream.size(); ++piece) {
        Framer f;
        std::vector<Frame> got;
        for (size_t at = 0; at < stream.size(); at += piece) {
            f.feed(stream.data() + at, std::min(piece, stream.size() - at));
            for (Frame& frame : all(f))
                got.push_back(frame);
        }
        ASSERT_EQ(got.size(), 3u) << piece;
        EXPECT_EQ(got[0].body, "{\"a\":1}");
        EXPECT_EQ(got[1].body, "[1]");
        EXPECT_EQ(got[2].body, "");
    }
}

TEST(Framing, BadHeadersAreReportedAndSkipped)
{
    // A missing length, a negative one, one with trailing letters and an empty one.
    for (const char* header : {"Content-Type: x", "Content-Length: -4", "Content-Length: 4x",
                               "Content-Length:"}) {
        Framer f;
        std::string s = std::string(header) + "\r\n\r\n" + framed("{}");
        f.feed(s.data(), s.size());
        std::vector<Frame> got = all(f);
        ASSERT_EQ(got.size(), 2u) << header;
        EXPECT_EQ(got[0].kind, Frame::BadHeader) << header;
        EXPECT_EQ(got[1].body, "{}");
    }
}

TEST(Framing, BytesWithoutAHeaderEndAreNotHeldForever)
{
    Framer f;
    // Longer than HEADER_MAX with no blank line, so the framer must give up on it. The message fed
    // next shows that none of the junk was kept.
    std::string junk(HEADER_MAX + 10, 'x');
    f.feed(junk.data(), junk.size());
    std::vector<Frame> got = all(f);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, Frame::BadHeader);
    std::string next = framed("{}");
    f.feed(next.data(), next.size());
    got = all(f);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].body, "{}");
}

TEST(Framing, ATooLongBodyIsDroppedWhole)
{
    Framer f;
    std::string head = "Content-Length: " + std::to_string(MESSAGE_MAX + 10) + "\r\n\r\n";
    f.feed(head.data(), head.size());
    // The error comes from the header alone, before any of the body has arrived.
    std::vector<Frame> got = all(f);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, Frame::TooLong);
    std::string chunk(1 << 20, 'x');
    // Feeds exactly the announced length; a miscount by the framer would spoil the message that
    // follows.
    for (size_t left = MESSAGE_MAX + 10; left > 0;) {
        size_t n = std::min(left, chunk.size());
        f.feed(chunk.data(), n);
        left -= n;
        EXPECT_TRUE(all(f).empty());
    }
    std::string next = framed("[2]");
    f.feed(next.data(), next.size());
    got = all(f);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].body, "[2]");
}

}   // namespace
}   // namespace klsp
