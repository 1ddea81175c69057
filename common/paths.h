// Paths and names as the programs around the formatter take them: absolute and normal, their folder, in upper case.
#pragma once

#include <string>

namespace common {

// path from the root, relative ones taken from dir (the current folder when
// dir is empty), with "." and ".." resolved in the text and no slash doubled.
std::string absolute_path(const std::string& path, const std::string& dir = "");

// The folder of path ("." when it names none, "/" for one at the root), and
// its last part.
std::string folder_of(const std::string& path);
std::string last_part(const std::string& path);

// The text with its letters a-z in upper case, as the formatter folds names.
std::string upper_case(std::string s);

}  // namespace common
