// file: URIs and the paths they name.
#pragma once

#include <string>

namespace klsp {

// The path of a file: URI (percent escapes decoded), or "" for any other URI.
std::string uri_to_path(const std::string& uri);

// The file: URI of an absolute path, with every byte outside the unreserved
// set and "/" escaped.
std::string path_to_uri(const std::string& path);

// An absolute, normal form of path (relative ones taken from dir): "." and
// ".." resolved in the text, and symbolic links as realpath sees them when
// the file exists.
std::string normal_path(const std::string& path, const std::string& dir);

}   // namespace klsp
