// The protocol's JSON shapes that every feature uses: positions, ranges, errors.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "lsp/positions.h"

namespace klsp {

using Json = nlohmann::json;

// Error codes of JSON-RPC and of the protocol.
enum ErrorCode {
    PARSE_ERROR = -32700,
    INVALID_REQUEST = -32600,
    METHOD_NOT_FOUND = -32601,
    INVALID_PARAMS = -32602,
    INTERNAL_ERROR = -32603,
    SERVER_NOT_INITIALIZED = -32002,
};

// A request's answer that is an error.
struct Failure {
    int code;
    std::string message;
};

// A number of the client's, held within int (a fraction cut off).
int number_in(const Json& j);

Json position_json(Position p);
Position position_from(const Json& j);

// The range of bytes [from, to) of line `line` (0 on), whose text is row.
Json range_in_row(const std::string& row, int line, size_t from, size_t to, Encoding e);

// The bytes of line `line` (0 on) of text, without its line end.
std::string line_text(const std::string& text, int line);

// The end of the word of non-blank characters at byte `column` of a line.
size_t word_end(const std::string& line, size_t column);

}   // namespace klsp
