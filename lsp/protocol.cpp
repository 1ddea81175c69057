// Ranges and positions as the protocol writes them.
#include "lsp/protocol.h"

namespace klsp {

// Turns the client's positions into ints held in range, and byte offsets in a row into protocol
// ranges whose characters are counted in the given encoding.
Json position_json(Position p)
{
    return Json{{"line", p.line}, {"character", p.character}};
}

int number_in(const Json& j)
{
    constexpr double MOST = 2147483647.0;
    if (!j.is_number())
        throw Failure{INVALID_PARAMS, "a number was expected, not " + j.dump()};
    double v = j.get<double>();
    // The limits are tested before the cast because casting a double outside int's range is
    // undefined: 1e300 gives 2147483647, and 2.9 gives 2.
    return v >= MOST ? static_cast<int>(MOST) : v <= -MOST ? -static_cast<int>(MOST)
                                                            : static_cast<int>(v);
}

Position position_from(const Json& j)
{
    return Position{number_in(j.at("line")), number_in(j.at("character"))};
}

Json range_in_row(const std::string& row, int line, size_t from, size_t to, Encoding e)
{
    return Json{{"start", position_json(Position{line, units_in(row, from, e)})},
                {"end", position_json(Position{line, units_in(row, to, e)})}};
}

std::string line_text(const std::string& text, int line)
{
    size_t start = line_start(text, line);
    return text.substr(start, line_end(text, start) - start);
}

size_t word_end(const std::string& line, size_t column)
{
    // A column on a blank or past the end comes back unchanged; in "ab cd", column 0 gives 2.
    size_t end = column;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t')
        end++;
    return end;
}

}   // namespace klsp
