// Paths and names for the programs around the formatter.
#include "common/paths.h"

#include <unistd.h>

#include <vector>

#include "base/limits.h"
#include "base/letter_case.h"

namespace common {

namespace {

std::string current_folder()
{
    char cwd[PATH_BUF_SIZE];
    // When getcwd fails the result is empty, and absolute_path then takes a relative path from the
    // root.
    return getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) : std::string();
}

}  // namespace

std::string absolute_path(const std::string& path, const std::string& dir)
{
    std::string whole = path;
    // dir itself isn't made absolute: with "." the path "c.txt" becomes "./c.txt", and the result
    // is "/c.txt".
    if (whole.empty() || whole[0] != '/') whole = (dir.empty() ? current_folder() : dir) + "/" + whole;
    std::vector<std::string> parts;
    // The bound takes in the end itself: after a trailing slash, at equals the size, the last part
    // is empty and is skipped like the one between doubled slashes.
    for (size_t at = 0; at <= whole.size();) {
        size_t end = std::min(whole.find('/', at), whole.size());
        std::string part = whole.substr(at, end - at);
        at = end + 1;
        if (part == "..") {
            // A ".." with nothing left to remove is dropped, so the path never climbs above the
            // root.
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
    }
    std::string out;
    for (const std::string& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

std::string folder_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // A slash at position 0 needs its own case, since the text before it is empty.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string last_part(const std::string& path)
{
    size_t slash = path.rfind('/');
    // A path that ends in a slash has an empty last part.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string upper_case(std::string s)
{
    // Through unsigned char, a byte beyond ASCII reaches to_upper as 128 to 255 and not as a
    // negative number.
    for (char& c : s) c = static_cast<char>(to_upper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace common
