// The Windows backend, run under Windows or Wine: directories with their
// attributes, files, the program's own path, environment, system values,
// the registry below HKEY_CURRENT_USER\Environment, processes with an
// environment block, the file mapping of KORVEL_CHILD and system error
// texts.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/win32/win32_platform.h"

using platform::Win32_Platform;

namespace {

// A fresh folder below the user's temporary folder, removed with its files.
class Win32_Folder : public ::testing::Test {
  protected:
    // The name joins the process id and the test's name, so two tests or two runs at once get
    // different folders. CreateDirectoryA fails on a folder that already exists, so a leftover
    // stops the test here instead of mixing old files into it.
    void SetUp() override {
        char base[MAX_PATH + 1];
        ASSERT_GT(GetTempPathA(sizeof base, base), 0u);
        // GetTempPathA returns the path with its closing backslash, so none is added.
        dir_ = std::string(base) + "kv_win32_" + std::to_string(GetCurrentProcessId()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ASSERT_TRUE(CreateDirectoryA(dir_.c_str(), nullptr)) << dir_;
    }
    void TearDown() override { remove_tree(dir_); }

    std::string path(const std::string &name) const { return dir_ + "\\" + name; }

    // The attributes are set only after the content is written; 0 leaves the file as write_file
    // made it. A failed ASSERT here returns from this helper only: the calling test is marked
    // failed but goes on.
    void make_file(const std::string &name, const std::string &content, DWORD attributes = 0) {
        ASSERT_TRUE(sys_.write_file(path(name), content));
        if (attributes) {
            ASSERT_TRUE(SetFileAttributesA(path(name).c_str(), attributes));
        }
    }

    // Works depth first, because RemoveDirectoryA removes only empty folders.
    static void remove_tree(const std::string &dir) {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((dir + "\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::string name = found.cFileName;
                // Following "." or ".." would recurse into this same folder or climb out of it. In
                // a do-while loop, continue still goes through FindNextFileA, so the search moves
                // on.
                if (name == "." || name == "..") continue;
                const std::string full = dir + "\\" + name;
                // DeleteFileA refuses read-only files, so the attributes are cleared first. The
                // test for a folder below uses the copy in found, which this call does not change.
                SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    remove_tree(full);
                else
                    DeleteFileA(full.c_str());
            } while (FindNextFileA(search, &found));
            // The search must be closed before the folder is removed, since an open search handle
            // keeps it in use.
            FindClose(search);
        }
        RemoveDirectoryA(dir.c_str());
    }

    // A failed read turns into a marker text, so a comparison fails visibly instead of reaching
    // into an empty optional. At most 1 MiB is read.
    std::string read(const std::string &name) {
        return sys_.read_file(path(name), 1 << 20).value_or("<unreadable>");
    }

    Win32_Platform sys_;
    std::string dir_;
};

TEST(platform_Win32Paths, UseBackslashSemicolonAndIgnoreCase) {
    Win32_Platform sys;
    EXPECT_EQ(sys.path_separator(), '\\');
    EXPECT_EQ(sys.list_separator(), ';');
    EXPECT_TRUE(sys.file_names_ignore_case());
}

TEST_F(Win32_Folder, ListsEntriesWithTheirAttributes) {
    ASSERT_TRUE(CreateDirectoryA(path("3d").c_str(), nullptr));
    make_file("kv5025s.exe", "");
    make_file("vexil", "..\\vexil2.0\r\n", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    make_file("hidden.txt", "x", FILE_ATTRIBUTE_HIDDEN);
    const auto entries = sys_.list_directory(dir_);
    ASSERT_TRUE(entries.has_value());
    struct Case {
        const char *name;
        bool directory, hidden, system;
    } expected[] = {{"3d", true, false, false},
                    {"kv5025s.exe", false, false, false},
                    {"vexil", false, true, true},
                    {"hidden.txt", false, true, false}};
    // Four entries were made, so the exact count also shows that "." and ".." are not listed.
    ASSERT_EQ(entries->size(), 4u);
    for (const Case &c : expected) {
        // Entries are looked up by name, so the test does not depend on the order of the listing.
        auto it = std::find_if(entries->begin(), entries->end(),
                               [&](const platform::Dir_Entry &e) { return e.name == c.name; });
        ASSERT_NE(it, entries->end()) << c.name;
        EXPECT_EQ(it->directory, c.directory) << c.name;
        EXPECT_EQ(it->hidden, c.hidden) << c.name;
        EXPECT_EQ(it->system, c.system) << c.name;
    }
}

TEST_F(Win32_Folder, FindsNamesInAnyLetterCase) {
    make_file("Vexil", "x", FILE_ATTRIBUTE_SYSTEM);
    const auto a = sys_.attributes(path("VEXIL"));
    ASSERT_TRUE(a.has_value());
    EXPECT_TRUE(a->system);
    EXPECT_EQ(sys_.read_file(path("vexil"), 10), "x");
    EXPECT_FALSE(sys_.attributes(path("missing")).has_value());
    EXPECT_FALSE(sys_.list_directory(path("missing")).has_value());
    // The text belongs to the failed listing just above.
    EXPECT_FALSE(sys_.last_error_text().empty());
}

TEST_F(Win32_Folder, ReadsAtMostTheAskedBytesOfRegularFilesOnly) {
    // The length 6 is needed: built from the bare literal, the string would stop at the zero byte
    // after "b" and hold only 4 bytes.
    make_file("data", std::string("a\r\nb\0c", 6));
    EXPECT_EQ(sys_.read_file(path("data"), 100), std::string("a\r\nb\0c", 6));
    // Three bytes end just after "\r\n", which shows that the limit counts raw bytes and that line
    // ends are not translated.
    EXPECT_EQ(sys_.read_file(path("data"), 3), "a\r\n");
    // A folder and the NUL device give no value, which differs from the empty text an empty file
    // gives.
    EXPECT_FALSE(sys_.read_file(dir_, 100).has_value());
    EXPECT_FALSE(sys_.read_file("NUL", 100).has_value());
}

TEST_F(Win32_Folder, PrivateFileIsNewAndEmpty) {
    ASSERT_TRUE(sys_.create_private_file(path("group.pg")));
    EXPECT_EQ(read("group.pg"), "");
    // The second call must fail although the file is there and empty: an existing file is never
    // taken over. The next check shows that a missing parent folder is not made.
    EXPECT_FALSE(sys_.create_private_file(path("group.pg")));
    EXPECT_FALSE(sys_.create_private_file(path("no folder\\x")));
}

TEST_F(Win32_Folder, ReplaceFilePutsANewFileInPlace) {
    // The old content is longer on purpose: writing "new" over its start without cutting the file
    // would leave "new content that is longer".
    make_file("report.txt", "old content that is longer");
    ASSERT_TRUE(sys_.replace_file(path("report.txt"), "new"));
    EXPECT_EQ(read("report.txt"), "new");
    ASSERT_TRUE(sys_.replace_file(path("fresh.txt"), "made"));
    EXPECT_EQ(read("fresh.txt"), "made");
    ASSERT_TRUE(CreateDirectoryA(path("folder").c_str(), nullptr));
    // A folder in the target's place makes the call fail, and the count below shows the folder is
    // still there.
    EXPECT_FALSE(sys_.replace_file(path("folder"), "x"));
    // Nothing of the temporary files stays behind.
    EXPECT_EQ(sys_.list_directory(dir_)->size(), 3u);
}

TEST(platform_Win32Program, OwnPathIsTheFullPathOfTheExecutable) {
    Win32_Platform sys;
    const std::string own = sys.own_path();
    // Must be an ASSERT: own[1] below needs a text of at least two characters.
    ASSERT_GE(own.size(), 3u);
    EXPECT_EQ(own[1], ':') << own;
    std::string lower = own;
    // The cast to unsigned char is required, since tolower is undefined for negative char values,
    // which letters outside ASCII can give.
    for (char &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Ties the test to the name of the test executable; renaming that target means changing this
    // text too.
    EXPECT_NE(lower.find("platform_tests.exe"), std::string::npos) << own;
    EXPECT_FALSE(sys.current_directory().empty());
}

TEST(platform_Win32Environment, SetsReadsListsAndRemovesVariables) {
    Win32_Platform sys;
    // The value itself holds "=" and ";", so an entry has to be split at its first "=" only.
    sys.put_env("KV_WIN32_TEST", std::string("a=b;c"));
    EXPECT_EQ(sys.get_env("KV_WIN32_TEST"), "a=b;c");
    EXPECT_EQ(sys.get_env("kv_win32_test"), "a=b;c"); // names ignore case
    const auto all = sys.environment();
    EXPECT_NE(std::find(all.begin(), all.end(), "KV_WIN32_TEST=a=b;c"), all.end());
    // Windows keeps entries such as "=C:=C:\dir" for the current folder of each drive; they must
    // not show up as variables.
    for (const std::string &e : all)
        EXPECT_NE(e[0], '=') << e;
    // An empty value and no value are different requests: the first keeps the variable set to "",
    // the second removes it.
    sys.put_env("KV_WIN32_TEST", std::string());
    EXPECT_EQ(sys.get_env("KV_WIN32_TEST"), "");
    sys.put_env("KV_WIN32_TEST", std::nullopt);
    EXPECT_FALSE(sys.get_env("KV_WIN32_TEST").has_value());
    // "=" ends a name in the environment, so no variable can be called "A=B".
    EXPECT_FALSE(sys.get_env("A=B").has_value());
}

TEST(platform_Win32System, ReportsTheSystemsOwnValues) {
    Win32_Platform sys;
    const auto computer = sys.computer_name();
    ASSERT_TRUE(computer.has_value());
    const char *variable = std::getenv("COMPUTERNAME");
    if (variable) {
        EXPECT_EQ(*computer, variable);
    }
    const auto windows = sys.windows_directory();
    ASSERT_TRUE(windows.has_value());
    const auto root = sys.get_env("SystemRoot");
    if (root) {
        // Letter case is ignored because the variable and the system call may spell the same
        // folder differently.
        EXPECT_EQ(_stricmp(windows->c_str(), root->c_str()), 0) << *windows;
    }
    // The first three characters are the root of the drive: "C:\Windows" gives "C:\".
    EXPECT_EQ(sys.default_home_directory(), windows->substr(0, 3));
    EXPECT_TRUE(sys.user_name().has_value());
    const platform::Version_Info v = sys.version_info();
    EXPECT_EQ(v.platform, platform::Platform_Id::windows_nt);
    EXPECT_GE(v.major, 5);
    const platform::Processor_Info p = sys.processor_info();
    EXPECT_EQ(p.architecture, platform::architecture_intel);
    EXPECT_TRUE(p.type == 386 || p.type == 486 || p.type == 586) << p.type;
}

TEST(platform_Win32Registry, SetsQueriesListsAndDeletesUserEnvironmentValues) {
    Win32_Platform sys;
    const auto key = sys.registry_open(platform::Registry_Root::current_user, "Environment", true);
    ASSERT_TRUE(key.has_value()) << sys.last_error_text();
    // The value goes into the user's real environment key, so the process id keeps parallel runs
    // from overwriting each other's value.
    const std::string name = "KV_WIN32_TEST_" + std::to_string(GetCurrentProcessId());
    // Data must come back raw: the expandable text with its %KORVEL_INC% unexpanded, the empty
    // text as a value that exists, and the dword as four bytes, lowest first, here 7.
    struct Case {
        platform::Registry_Type type;
        std::string data;
    } cases[] = {{platform::Registry_Type::text, "C:\\Korvel.Inc"},
                 {platform::Registry_Type::expandable_text, "%KORVEL_INC%\\ntbin\\ntx86;C:\\x"},
                 {platform::Registry_Type::text, ""},
                 {platform::Registry_Type::dword, std::string("\x07\0\0\0", 4)}};
    // Every round writes the same name, so each set must replace both the type and the data left
    // by the round before.
    for (const Case &c : cases) {
        ASSERT_TRUE(sys.registry_set(*key, name, c.type, c.data));
        const auto back = sys.registry_query(*key, name);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->type, c.type);
        EXPECT_EQ(back->data, c.data);
        const auto values = sys.registry_values(*key);
        ASSERT_TRUE(values.has_value());
        EXPECT_NE(std::find_if(values->begin(), values->end(),
                               [&](const platform::Registry_Value &v) {
                                   return v.name == name && v.data == c.data;
                               }),
                  values->end());
    }
    EXPECT_TRUE(sys.registry_flush(*key));
    EXPECT_TRUE(sys.registry_delete(*key, name));
    EXPECT_FALSE(sys.registry_query(*key, name).has_value());
    // Deleting a value that is already gone reports failure, not success.
    EXPECT_FALSE(sys.registry_delete(*key, name));
    sys.registry_close(*key);
    EXPECT_FALSE(sys.registry_open(platform::Registry_Root::current_user,
                                   "Software\\No Such Key Of Korvel", false)
                     .has_value());
}

TEST(platform_Win32Process, EnvironmentBlockEndsEveryTextAndTheBlockWithZero) {
    // "A=1" with its zero takes 4 bytes, "B=two" with its zero 6, and the zero closing the block
    // 1, together 11.
    EXPECT_EQ(Win32_Platform::environment_block({"A=1", "B=two"}), std::string("A=1\0B=two\0\0", 11));
    EXPECT_EQ(Win32_Platform::environment_block({}), std::string("\0\0", 2));
    // An empty text would look like the end of the block and a zero inside a text would split it
    // in two, so both are dropped. "C=3" and two zeros remain, 5 bytes.
    EXPECT_EQ(Win32_Platform::environment_block({"", std::string("X\0Y", 3), "C=3"}),
              std::string("C=3\0\0", 5));
}

TEST_F(Win32_Folder, StartsWithTheCommandLineAndEnvironmentBlockAndWaits) {
    // cmd writes its command text as given: the quotes and the doubled
    // blanks show that the line reached the child unchanged.
    const std::string out = path("out.txt");
    platform::Process_Request request;
    // cmd expands %KV_BLOCK% from its own environment, so the output proves that the block
    // arrived. No blank stands before ">" because echo would write it too, and "exit 7" gives a
    // code that no ordinary success would give.
    request.command_line = "cmd.exe /c echo \"a  b\" %KV_BLOCK%>\"" + out + "\"& exit 7";
    request.use_environment_block = true;
    request.environment_block = {"KV_BLOCK=from the block"};
    // The block replaces the inherited environment instead of adding to it, so SystemRoot, which
    // Windows components look up, is carried over by hand.
    if (const auto root = sys_.get_env("SystemRoot"))
        request.environment_block.push_back("SystemRoot=" + *root);
    const auto child = sys_.create_process(request);
    ASSERT_TRUE(child.has_value()) << sys_.last_error_text();
    EXPECT_GT(child->id, 0u);
    // The exit code and out.txt are final only once the child has ended, so the wait comes before
    // both checks.
    ASSERT_TRUE(sys_.wait(*child));
    EXPECT_EQ(sys_.exit_code(*child), 7);
    EXPECT_TRUE(sys_.times(*child).has_value());
    // Closed only after the exit code and times have been asked for, as both calls work on this
    // child.
    sys_.close(*child);
    EXPECT_EQ(read("out.txt"), "\"a  b\" from the block\r\n");
}

TEST(platform_Win32Process, AProgramThatDoesNotExistGivesTheSystemsText) {
    Win32_Platform sys;
    platform::Process_Request request;
    request.application_name = "C:\\no\\such\\program.exe";
    request.command_line = "C:\\no\\such\\program.exe x";
    EXPECT_FALSE(sys.create_process(request).has_value());
    const std::string text = sys.last_error_text();
    EXPECT_FALSE(text.empty());
    // Windows ends its message texts with "\r\n"; callers get them without it.
    EXPECT_NE(text.back(), '\n');
    EXPECT_NE(text.back(), '\r');
}

TEST(platform_Win32FileMapping, StoresTheValueInTheMappingOfTheHandle) {
    Win32_Platform sys;
    // INVALID_HANDLE_VALUE asks for a mapping backed by the paging file, so no file on disk is
    // needed.
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, nullptr);
    ASSERT_NE(mapping, nullptr);
    // The handle travels as decimal text, the same form the child test reads from KORVEL_CHILD.
    const std::string text = std::to_string(reinterpret_cast<std::uintptr_t>(mapping));
    ASSERT_TRUE(sys.store_in_file_mapping(text, 0x12345678u));
    void *view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 4);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(*static_cast<const std::uint32_t *>(view), 0x12345678u);
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    // Covers no digits, trailing letters, a sign, the null handle and a number too large for 64
    // bits.
    for (const char *bad : {"", "abc", "12x", "-5", "0", "99999999999999999999999"})
        EXPECT_FALSE(sys.store_in_file_mapping(bad, 1)) << bad;
}

// Run as a child by the test below (KV_MAPPING_CHILD set): stores its own
// process identifier through the handle it inherited, as the launcher does.
TEST(platform_Win32FileMappingChild, StoresItsProcessIdentifier) {
    Win32_Platform sys;
    const auto handle = sys.get_env("KORVEL_CHILD");
    // An ordinary run of all tests lacks these variables and skips here.
    if (!sys.get_env("KV_MAPPING_CHILD") || !handle) GTEST_SKIP() << "run by the test below";
    ASSERT_TRUE(sys.store_in_file_mapping(*handle, GetCurrentProcessId()));
}

TEST(platform_Win32FileMapping, AChildStoresThroughTheInheritedHandle) {
    Win32_Platform sys;
    // TRUE makes the handle inheritable. An inherited handle has the same value in the child, so
    // the number in the text is valid there too.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, &inherit, PAGE_READWRITE, 0, 4096, nullptr);
    ASSERT_NE(mapping, nullptr);
    const std::string text = std::to_string(reinterpret_cast<std::uintptr_t>(mapping));
    platform::Process_Request request;
    // The path is quoted because it may hold blanks. The filter limits the child to the one
    // storing test; without it the child would run this test as well and start children without
    // end.
    request.command_line = "\"" + sys.own_path() +
                           "\" --gtest_filter=platform_Win32FileMappingChild.*";
    request.use_environment_block = true;
    request.environment_block = sys.environment();
    request.environment_block.push_back("KORVEL_CHILD=" + text);
    request.environment_block.push_back("KV_MAPPING_CHILD=1");
    // Windows hands standard handles to a child only when handles are inherited, and the mapping
    // handle depends on that inheritance too.
    request.startup.use_std_handles = true;
    const auto child = sys.create_process(request);
    ASSERT_TRUE(child.has_value()) << sys.last_error_text();
    ASSERT_TRUE(sys.wait(*child));
    // A skipped test also exits with 0, so this alone does not prove that the child stored
    // anything; the comparison with its identifier below does.
    EXPECT_EQ(sys.exit_code(*child), 0);
    sys.close(*child);
    // The parent's open handle keeps the mapping and its content alive after the child has ended.
    void *view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 4);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(*static_cast<const std::uint32_t *>(view), child->id);
    UnmapViewOfFile(view);
    CloseHandle(mapping);
}

TEST(platform_Win32Time, LocalTimeAndClockAgreeWithTheRuntime) {
    Win32_Platform sys;
    const std::int64_t now = sys.clock_seconds();
    // This many seconds after the start of 1970 lies well inside 2020, so the check of the year
    // below holds in every time zone.
    EXPECT_GT(now, 1600000000);
    const platform::Local_Time t = sys.local_time(now);
    EXPECT_GE(t.year, 2020);
    // Months count from 1 and years are given in full, unlike the tm structure of the C runtime
    // with months from 0 and years since 1900.
    EXPECT_GE(t.month, 1);
    EXPECT_LE(t.month, 12);
}

} // namespace
