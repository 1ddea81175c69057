// The base protocol's framing: messages behind a Content-Length header.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace klsp {

// Largest message body taken in; a longer one is read past and answered
// with an error, so that a client cannot make the server hold any amount.
constexpr size_t MESSAGE_MAX = 64u << 20;

// Longest header block taken in; bytes that end none within it are dropped.
constexpr size_t HEADER_MAX = 65536;

// What the framer took out of the bytes given so far.
struct Frame {
    enum Kind { Body, BadHeader, TooLong } kind = Body;
    std::string body;   // the message, or for an error what was wrong
};

// Collects bytes and gives whole messages back, one at a time.
class Framer {
public:
    void feed(const char* bytes, size_t n);
    std::optional<Frame> next();

private:
    std::string buffer_;
    size_t skip_ = 0;   // bytes of a too long body still to drop
};

// A message with its header, ready to be written.
std::string framed(const std::string& body);

}   // namespace klsp
