// Turns file: URIs into paths and back.
#include "lsp/uri.h"

#include <climits>
#include <cstdlib>

#include "common/paths.h"
#include "base/letter_case.h"

namespace klsp {

namespace {

// Gives -1 for a character that is no hex digit, since 0 is a valid value.
int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool unreserved(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
}

}   // namespace

std::string uri_to_path(const std::string& uri)
{
    const std::string scheme = "file://";
    if (uri.compare(0, scheme.size(), scheme) != 0)
        return "";
    size_t at = uri.find('/', scheme.size());   // past an authority such as localhost
    if (at == std::string::npos)
        return "";
    std::string path;
    // A bare ? or # ends the path; an escaped one is decoded and kept, so %23 gives #.
    for (; at < uri.size() && uri[at] != '?' && uri[at] != '#'; ++at) {
        // A percent sign without two hex digits after it is copied as it stands. The bound checked
        // for hi also covers the read for lo.
        int hi = uri[at] == '%' && at + 2 < uri.size() ? hex_value(uri[at + 1]) : -1;
        int lo = hi >= 0 ? hex_value(uri[at + 2]) : -1;
        if (lo >= 0) {
            path += static_cast<char>(hi * 16 + lo);
            // The loop's ++at steps over the escape's last character.
            at += 2;
        } else {
            path += uri[at];
        }
    }
    return path;
}

std::string path_to_uri(const std::string& path)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (char byte : path) {
        // Where char is signed, a byte from 0x80 up would give a negative index into digits. 0xC3
        // gives digits[12] and digits[3]: %C3.
        unsigned char c = static_cast<unsigned char>(byte);
        if (unreserved(c)) {
            uri += byte;
        } else {
            uri += '%';
            uri += digits[c >> 4];
            uri += digits[c & 15];
        }
    }
    return uri;
}

std::string normal_path(const std::string& path, const std::string& dir)
{
    std::string whole = common::absolute_path(path, dir);
    char real[PATH_MAX];
    // When realpath fails, as for a file not yet on disk, the textual form is the result.
    if (realpath(whole.c_str(), real) != nullptr)
        return real;
    return whole;
}

}   // namespace klsp
