// Helpers shared by the registry store (posix_registry.cpp) and the
// environment.d writer (posix_messages.cpp) of the POSIX backend.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/platform.h"

namespace platform {

// Lower case of one ASCII letter; other characters are kept.
inline char lower_char(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether two names are equal ignoring the case of ASCII letters.
inline bool same_name(const std::string &a, const std::string &b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower_char(a[i]) != lower_char(b[i])) return false;
    return true;
}

// A per-user file or folder: the value of own_variable when it is set and not
// empty; else {xdg_variable}/{below} when that variable is an absolute path;
// else {HOME}/{home_default}/{below}.  No value when HOME is not set either.
std::optional<std::string> posix_user_path(const char *own_variable, const char *xdg_variable,
                                           const char *home_default, const char *below);

// Replaces the file at path by content through a synced temporary file in the
// same folder renamed over it; a symbolic link is followed to the file it
// names.  On failure the old file is untouched, the temporary file removed
// and error holds the reason.
bool posix_replace_file(const std::string &path, const std::string &content, mode_t mode,
                        std::string &error);

// Writes content to a new file (mode) in the folder of path and renames it
// over path; whatever entry is at path, a symbolic link included, is
// replaced, never written through.  On failure the entry at path is
// untouched, the new file removed and error holds the reason.
bool posix_rename_new_file(const std::string &path, const std::string &content, mode_t mode,
                           std::string &error);

// Creates a folder and its parents (mode 0700 for new ones); true when it
// exists afterwards.
bool posix_make_folders(const std::string &folder, mode_t mode);

// Whether the file of a key exists at all (readable or not).
bool posix_registry_key_exists(Registry_Root root, const std::string &key);

} // namespace platform
