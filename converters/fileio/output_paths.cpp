// Folder parts of POSIX and Windows paths, for the temporary file beside an
// output and the folder synced after its rename.
#include "converters/fileio/output_paths.h"

namespace fileio {

namespace {

bool is_separator(char c, Path_Style style) {
    return c == '/' || (style == Path_Style::windows && c == '\\');
}

bool starts_with_drive(std::string_view path) {
    if (path.size() < 2 || path[1] != ':') return false;
    const char c = path[0];
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

std::size_t folder_part_length(std::string_view path, Path_Style style) {
    // Scans from the end, so n is one past the last separator: "a/b" gives 2, and the callers
    // split there without losing or repeating a character.
    for (std::size_t n = path.size(); n > 0; --n)
        if (is_separator(path[n - 1], style)) return n;
    // Reached only without a separator; the temporary file of "C:x.cas" is then "C:.x.cas.XXXXXX",
    // still on that drive.
    if (style == Path_Style::windows && starts_with_drive(path)) return 2;
    return 0;
}

std::string temporary_pattern(std::string_view target, Path_Style style) {
    const std::size_t folder = folder_part_length(target, style);
    std::string pattern(target.substr(0, folder));
    pattern += '.';
    pattern += target.substr(folder);
    // The six X must stay last: mkstemp demands it, and the Windows code overwrites the final six
    // characters.
    pattern += ".XXXXXX";
    return pattern;
}

std::string folder_of(std::string_view path) {
    std::size_t end = folder_part_length(path, Path_Style::posix);
    if (end == 0) return ".";
    // Drops repeated separators too: "a//b" goes from 3 to 1, giving "a"; "/x" goes to 0, meaning
    // the root.
    while (end > 0 && path[end - 1] == '/')
        --end;
    return end == 0 ? std::string("/") : std::string(path.substr(0, end));
}

std::string link_destination(std::string_view link, std::string_view text) {
    if (!text.empty() && text[0] == '/') return std::string(text);
    // A bare link name has an empty folder part, leaving the text alone; ".." stays unresolved in
    // the result.
    std::string destination(link.substr(0, folder_part_length(link, Path_Style::posix)));
    destination += text;
    return destination;
}

} // namespace fileio
