// The parts of an output path that the output file works with: the name of
// its temporary file, made in the target's own folder, the folder synced
// after a rename, and where a symbolic link points. Both systems' forms
// are known here, so that each can be checked on either system.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fileio {

// POSIX paths separate folders with '/' only (a '\' is a character of a
// name); Windows paths with '\' or '/', after an optional drive ("C:") or
// UNC prefix ("\\server\share\").
enum class Path_Style { posix, windows };

#ifdef _WIN32
inline constexpr Path_Style native_path_style = Path_Style::windows;
#else
inline constexpr Path_Style native_path_style = Path_Style::posix;
#endif

// The length of the folder part of a path: up to and including its last
// separator, or the drive of a drive-relative Windows name ("C:x.cas");
// 0 for a bare name, which is in the current folder.
std::size_t folder_part_length(std::string_view path, Path_Style style = native_path_style);

// The mkstemp pattern of the temporary file of target: in the target's
// folder, named "." + the target's name + ".XXXXXX" ("sub\b.cas" gives
// "sub\.b.cas.XXXXXX").
std::string temporary_pattern(std::string_view target, Path_Style style = native_path_style);

// The folder that holds a POSIX path, as a name that opens it: "." for a
// bare name, "/" for a name in the root.
std::string folder_of(std::string_view path);

// Where a POSIX symbolic link at `link` whose text is `text` points: the
// text itself when it is absolute, else the text taken in the link's
// folder.
std::string link_destination(std::string_view link, std::string_view text);

} // namespace fileio
