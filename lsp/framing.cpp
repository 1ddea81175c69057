// Content-Length framing: headers up to an empty line, then the body.
#include "lsp/framing.h"

#include <cctype>
#include <cstdlib>

namespace klsp {

namespace {

// The value of the Content-Length field of a header block, or -1.
long content_length(const std::string& header)
{
    const std::string field = "content-length:";
    size_t at = 0;
    while (at < header.size()) {
        size_t end = header.find("\r\n", at);
        if (end == std::string::npos)
            end = header.size();
        std::string line = header.substr(at, end - at);
        at = end + 2;
        if (line.size() <= field.size())
            continue;
        std::string name = line.substr(0, field.size());
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name != field)
            continue;
        const char* digits = line.c_str() + field.size();
        char* stop = nullptr;
        long n = std::strtol(digits, &stop, 10);
        while (*stop == ' ' || *stop == '\t')
            stop++;
        return stop != digits && *stop == 0 && n >= 0 ? n : -1;
    }
    return -1;
}

}   // namespace

// Bytes still owed to a body that was too long go first and never reach the buffer. With skip_ at
// 10 and 4 bytes given, all 4 are dropped and 6 remain owed.
void Framer::feed(const char* bytes, size_t n)
{
    size_t dropped = skip_ < n ? skip_ : n;
    skip_ -= dropped;
    buffer_.append(bytes + dropped, n - dropped);
}

// Takes at most one frame out of the buffer, so the caller repeats it until it gives nothing. An
// error frame also removes the bytes it is about, and the next call starts behind them.
std::optional<Frame> Framer::next()
{
    if (skip_ > 0)
        return std::nullopt;
    size_t end = buffer_.find("\r\n\r\n");
    if (end == std::string::npos && buffer_.size() > HEADER_MAX) {
        size_t keep = 3;   // what may be the start of a header end
        // A header end may be split between two feeds. If the buffer ends in "\r\n\r", those 3
        // bytes stay, and a "\n" fed next completes the end.
        while (keep > 0 && buffer_.compare(buffer_.size() - keep, keep, "\r\n\r", keep) != 0)
            keep--;
        buffer_.erase(0, buffer_.size() - keep);
        return Frame{Frame::BadHeader, "no end of the header within " +
                                           std::to_string(HEADER_MAX) + " bytes"};
    }
    if (end == std::string::npos)
        return std::nullopt;
    std::string header = buffer_.substr(0, end);
    long length = content_length(header);
    // Only the header is dropped, as no length tells where its body ends; what follows is read as
    // a new header.
    if (length < 0) {
        buffer_.erase(0, end + 4);
        return Frame{Frame::BadHeader, "no valid Content-Length in the header"};
    }
    size_t total = end + 4 + static_cast<size_t>(length);
    if (static_cast<size_t>(length) > MESSAGE_MAX) {
        size_t held = buffer_.size() - (end + 4);
        // The rest of the body has yet to arrive. For a length of 70000000 with 1000 bytes held,
        // the buffer is emptied and feed() drops the next 69999000 bytes.
        skip_ = static_cast<size_t>(length) > held ? static_cast<size_t>(length) - held : 0;
        buffer_.erase(0, skip_ > 0 ? buffer_.size() : total);
        return Frame{Frame::TooLong, "a message of " + std::to_string(length) + " bytes"};
    }
    if (buffer_.size() < total)
        return std::nullopt;
    Frame f{Frame::Body, buffer_.substr(end + 4, static_cast<size_t>(length))};
    buffer_.erase(0, total);
    return f;
}

std::string framed(const std::string& body)
{
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}   // namespace klsp
