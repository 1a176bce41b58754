// envsetup / envremove: records the suite's install root and program
// directory in the user's environment in the registry, or takes them out.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace envsetup {

inline constexpr const char *message_caption = "Korvel Inc. Environment";

// Limits of the texts kept in the registry.
inline constexpr std::size_t max_path_text = 8191;
inline constexpr std::size_t max_value_text = 259;
inline constexpr std::size_t max_heatrix_directories = 127;

struct Mode_Flags {
    bool removal = false; // the program's path contains envremove
    bool heatrix = false; // the first argument is -heatrix
    bool korvel = true;   // on unless heatrix is on
};

// The mode from the program's full path and its arguments (without the
// program name); only the first argument is looked at.
Mode_Flags mode_flags(const std::string &program_path, const std::vector<std::string> &args);

// The install root: the program's path cut before its first "ntbin" (found
// ignoring case) with the separator in front of it removed; lower-cased when
// the platform's file names ignore case.  No value without "ntbin" or when
// nothing is left in front of it.
std::optional<std::string> install_root(const std::string &program_path, char separator,
                                        bool lower_case);

// The program directory word as the program's path writes it: the first
// "ntbin" found ignoring case ("NTBIN" in .../NTBIN/ntx86); "ntbin" when
// there is none.
std::string ntbin_word(const std::string &program_path);

// Orders heatrix directory names as a system whose names ignore case lists
// them: ignoring case, and names that differ only in case by their bytes.
bool heatrix_name_before(const std::string &a, const std::string &b);

// The release number of a heatrix directory name: its digits with only the
// first dot kept, read as a decimal number (0 without digits).
double release_number(const std::string &name);

// The index of the name with the highest release number: a later name wins
// only with a strictly greater number, so ties keep the earlier name.
// names must not be empty.
std::size_t best_release(const std::vector<std::string> &names);

// Splits a path text at semicolons, drops empty elements and every element
// equal to directory (compared with case) and joins the rest with single
// semicolons.
std::string remove_directory(const std::string &path_text, const std::string &directory);

// Appends a directory, preceded by a semicolon when the text is not empty and
// does not already end in one.
std::string append_directory(const std::string &path_text, const std::string &directory);

// One whole run: decides, asks, changes the registry or not, tells the result.
// Returns the exit status: 0 when the environment was modified as asked or
// left alone because the user answered No, 1 when anything failed.
int run(platform::Platform &system, const std::vector<std::string> &args);

} // namespace envsetup
