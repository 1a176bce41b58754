// The in-memory platform: paths that ignore case, listings in the order of
// adding, environment names that ignore case, recorded processes.
#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"

using platform::Fake_Platform;

namespace {

// Fills a fresh Fake_Platform in each test and then questions it through the platform's own calls.
// State goes in through add_file, add_dir, put_env and public fields such as
// current_directory_value, unlistable and mappings. The effects come back as return values or as
// records such as started, waited and sleeps. No object is shared, so the tests may run in any
// order, but inside a test the order of calls matters, since later checks build on earlier
// changes.
TEST(FakeFiles, PathsIgnoreCaseAndSeparatorForm) {
    Fake_Platform f;
    f.add_file("C:\\Korvel.Inc\\ntbin\\ntx86\\korvel.exe", "MZ");
    for (const char *path :
         {"C:\\Korvel.Inc\\ntbin\\ntx86\\korvel.exe", "c:\\korvel.inc\\NTBIN\\ntx86\\KORVEL.EXE",
          "C:/Korvel.Inc/ntbin/ntx86/korvel.exe", "C:\\Korvel.Inc\\\\ntbin\\.\\ntx86\\korvel.exe",
          "C:\\Korvel.Inc\\x\\..\\ntbin\\ntx86\\korvel.exe"}) {
        // The folder x was never added, so x\.. has to be cancelled in the path's text rather than
        // looked up. The doubled separator and the single dot vanish in the same way.
        auto a = f.attributes(path);
        ASSERT_TRUE(a) << path;
        EXPECT_FALSE(a->directory);
        EXPECT_EQ(f.read_file(path, 100), "MZ");
    }
    // Parents exist as directories.
    for (const char *dir :
         {"C:\\Korvel.Inc", "C:\\Korvel.Inc\\ntbin", "c:\\", "C:\\Korvel.Inc\\"}) {
        auto a = f.attributes(dir);
        ASSERT_TRUE(a) << dir;
        EXPECT_TRUE(a->directory) << dir;
    }
    // The drive is part of the path: the same folder name on D: is not found.
    EXPECT_FALSE(f.attributes("D:\\Korvel.Inc"));
    EXPECT_EQ(f.path_separator(), '\\');
    EXPECT_TRUE(f.file_names_ignore_case());
}

TEST(FakeFiles, RelativePathsStartAtTheCurrentDirectory) {
    Fake_Platform f;
    f.current_directory_value = "C:\\work";
    f.add_file("C:\\work\\bin\\kv1s.exe");
    EXPECT_TRUE(f.attributes(".\\bin\\kv1s.exe"));
    EXPECT_TRUE(f.list_directory(".\\"));
    EXPECT_TRUE(f.list_directory("bin"));
}

TEST(FakeFiles, ListingKeepsTheOrderOfAddingAndTheAttributes) {
    Fake_Platform f;
    f.add_dir("C:\\K\\korvel5.0");
    // The last two arguments are hidden and system, in that order, as the checks on vexil and
    // client show.
    f.add_file("C:\\K\\vexil", "#link\nC:\\K\\vexil2.1\n", true, false);
    f.add_file("C:\\K\\client", "#link\nC:\\K\\client1.0\n", false, true);
    // Only korvel4.5, made here as a parent, counts in the listing of C:\K. It takes the fourth
    // place; ntx86 and deeper.txt lie further down and add nothing.
    f.add_dir("C:\\K\\korvel4.5\\ntx86");
    f.add_file("C:\\K\\korvel4.5\\ntx86\\deeper.txt");
    auto entries = f.list_directory("c:\\k");
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 4u);
    EXPECT_EQ((*entries)[0].name, "korvel5.0");
    EXPECT_TRUE((*entries)[0].directory);
    EXPECT_EQ((*entries)[1].name, "vexil");
    EXPECT_TRUE((*entries)[1].hidden);
    EXPECT_FALSE((*entries)[1].system);
    EXPECT_EQ((*entries)[2].name, "client");
    EXPECT_TRUE((*entries)[2].system);
    EXPECT_EQ((*entries)[3].name, "korvel4.5");
    EXPECT_FALSE(f.list_directory("C:\\K\\vexil"));
    EXPECT_FALSE(f.list_directory("C:\\nothing"));
    // The key is written in lower case and still blocks C:\K, which was listed without trouble
    // above.
    f.unlistable.insert("c:\\k");
    EXPECT_FALSE(f.list_directory("C:\\K"));
}

TEST(FakeFiles, WriteFileNeedsAnExistingParent) {
    Fake_Platform f;
    f.add_dir("C:\\out");
    EXPECT_TRUE(f.write_file("C:\\out\\report.txt", "Start"));
    EXPECT_EQ(f.read_file("c:\\OUT\\REPORT.TXT", 100), "Start");
    EXPECT_TRUE(f.write_file("C:\\out\\report.txt", "again"));
    // The second write replaced the first text, and the limit of 3 cuts "again" to "aga" without
    // failing.
    EXPECT_EQ(f.read_file("C:\\out\\report.txt", 3), "aga");
    EXPECT_FALSE(f.write_file("C:\\none\\report.txt", "x"));
    EXPECT_FALSE(f.write_file("C:\\out", "x"));
}

TEST(FakeEnvironment, NamesIgnoreCaseAndKeepTheirOrder) {
    Fake_Platform f;
    f.put_env("Path", std::string("C:\\bin"));
    f.put_env("KORVEL_INC", std::string("C:\\K"));
    EXPECT_EQ(f.get_env("PATH"), "C:\\bin");
    // Setting a known name in another case changes the value only: the first spelling, Path, and
    // its first place stay.
    f.put_env("PATH", std::string("C:\\new"));
    EXPECT_EQ(f.environment(), (std::vector<std::string>{"Path=C:\\new", "KORVEL_INC=C:\\K"}));
    f.put_env("path", std::nullopt);
    EXPECT_FALSE(f.get_env("Path"));
    EXPECT_EQ(f.environment(), (std::vector<std::string>{"KORVEL_INC=C:\\K"}));
}

TEST(FakeProcesses, RecordedAndFailingOnRequest) {
    Fake_Platform f;
    platform::Process_Request r;
    r.command_line = "C:\\K\\kv5025s.exe -i run.jou";
    auto p = f.create_process(r);
    ASSERT_TRUE(p);
    ASSERT_EQ(f.started.size(), 1u);
    EXPECT_EQ(f.started[0].command_line, r.command_line);
    EXPECT_TRUE(f.wait(*p));
    EXPECT_EQ(f.waited, (std::vector<std::uint32_t>{p->id}));
    // The code may be set after the process was started and waited for; exit_code still reports
    // it.
    f.child_exit_code = 7;
    EXPECT_EQ(f.exit_code(*p), 7);
    // The request holds for one call: the next create_process fails and the one after it succeeds.
    f.fail_next_create = true;
    EXPECT_FALSE(f.create_process(r));
    EXPECT_EQ(f.last_error_text(), f.create_error_text);
    EXPECT_TRUE(f.create_process(r));
    // A mapping must be listed here before a value can be stored in it, which is why "99" is
    // refused.
    f.mappings.insert("1234");
    EXPECT_TRUE(f.store_in_file_mapping("1234", 1001));
    EXPECT_EQ(f.mapping_values["1234"], 1001u);
    EXPECT_FALSE(f.store_in_file_mapping("99", 1));
    f.sleep_ms(3000);
    EXPECT_EQ(f.sleeps, (std::vector<unsigned>{3000}));
}

} // namespace
