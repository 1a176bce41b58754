// Where the temporary file of an output goes, for the path forms of both
// systems: always in the target's own folder.
#include "converters/fileio/output_paths.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using fileio::Path_Style;

// The style is part of the case, so both sets of path rules are tested on whichever system runs
// the test. The pattern is the whole expected string: folder part, dot, name and the six X.
struct Temporary_Case {
    const char *target;
    Path_Style style;
    const char *pattern;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Temporary_Case; without it a failure would show the raw bytes of the struct.
void PrintTo(const Temporary_Case &c, std::ostream *os) {
    *os << (c.style == Path_Style::posix ? "posix " : "windows ") << c.target;
}

class Temporary_Beside_Target : public ::testing::TestWithParam<Temporary_Case> {};

TEST_P(Temporary_Beside_Target, in_the_target_folder) {
    const Temporary_Case &c = GetParam();
    EXPECT_EQ(fileio::temporary_pattern(c.target, c.style), c.pattern);
}

// The folder part is kept as written, mixed separators included, and the dot goes right after it.
// "C:x.cas" shows why the style matters: in windows style "C:" is the folder part, giving
// "C:.x.cas.XXXXXX", while in posix style the whole text is the name, giving ".C:x.cas.XXXXXX".
INSTANTIATE_TEST_SUITE_P(
    path_forms, Temporary_Beside_Target,
    ::testing::Values(
        Temporary_Case{"a.cas", Path_Style::posix, ".a.cas.XXXXXX"},
        Temporary_Case{"sub/b.cas", Path_Style::posix, "sub/.b.cas.XXXXXX"},
        Temporary_Case{"/tmp/run 1/x.cas", Path_Style::posix, "/tmp/run 1/.x.cas.XXXXXX"},
        Temporary_Case{"/x.cas", Path_Style::posix, "/.x.cas.XXXXXX"},
        // On POSIX systems a backslash and a colon are characters of a name.
        Temporary_Case{"sub\\b.cas", Path_Style::posix, ".sub\\b.cas.XXXXXX"},
        Temporary_Case{"C:x.cas", Path_Style::posix, ".C:x.cas.XXXXXX"},
        Temporary_Case{"a.cas", Path_Style::windows, ".a.cas.XXXXXX"},
        Temporary_Case{"sub\\b.cas", Path_Style::windows, "sub\\.b.cas.XXXXXX"},
        Temporary_Case{"sub/b.cas", Path_Style::windows, "sub/.b.cas.XXXXXX"},
        Temporary_Case{"C:x.cas", Path_Style::windows, "C:.x.cas.XXXXXX"},
        Temporary_Case{"C:\\x.cas", Path_Style::windows, "C:\\.x.cas.XXXXXX"},
        Temporary_Case{"c:/bug/sub/a.cas", Path_Style::windows, "c:/bug/sub/.a.cas.XXXXXX"},
        Temporary_Case{"C:\\bug\\sub/a.cas", Path_Style::windows, "C:\\bug\\sub/.a.cas.XXXXXX"},
        Temporary_Case{"\\x.cas", Path_Style::windows, "\\.x.cas.XXXXXX"},
        Temporary_Case{"\\\\server\\share\\x.cas", Path_Style::windows,
                       "\\\\server\\share\\.x.cas.XXXXXX"},
        Temporary_Case{"C:\\Program Files\\Korvel Inc\\my case.cas", Path_Style::windows,
                       "C:\\Program Files\\Korvel Inc\\.my case.cas.XXXXXX"},
        // A colon later in a name is no drive.
        Temporary_Case{"ab:x.cas", Path_Style::windows, ".ab:x.cas.XXXXXX"}));

TEST(Folder_Of, the_folder_that_holds_a_posix_path) {
    // A path without a slash gives ".", and a file in the root gives "/" rather than an empty
    // string. Repeated slashes before the name are dropped with it, so "a//b.cas" gives "a".
    const struct {
        const char *path, *folder;
    } cases[] = {{"a.cas", "."},     {"sub/b.cas", "sub"}, {"/x.cas", "/"},
                 {"//x.cas", "/"},   {"a//b.cas", "a"},    {"/tmp/run 1/x.cas", "/tmp/run 1"},
                 {"sub\\b.cas", "."}};
    for (const auto &c : cases)
        EXPECT_EQ(fileio::folder_of(c.path), c.folder) << c.path;
}

TEST(Link_Destination, relative_text_is_taken_in_the_link_folder) {
    // The join is textual: "dir/../other/real.cas" keeps its "..", because dir may itself be a
    // link and folding the two away could then name another file. Absolute text replaces the
    // link's folder, and a trailing slash survives.
    const struct {
        const char *link, *text, *destination;
    } cases[] = {{"out.cas", "real.cas", "real.cas"},
                 {"dir/out.cas", "real.cas", "dir/real.cas"},
                 {"dir/out.cas", "../other/real.cas", "dir/../other/real.cas"},
                 {"dir/out.cas", "/abs/real.cas", "/abs/real.cas"},
                 {"/l/out.cas", "sub/", "/l/sub/"}};
    for (const auto &c : cases)
        EXPECT_EQ(fileio::link_destination(c.link, c.text), c.destination) << c.link;
}

} // namespace
