// The POSIX backend: command-line splitting, the program's own path,
// directories with attributes, links, files, environment and processes.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "platform/posix/posix_platform.h"
#include "testing/scratch_folder.h"

namespace fs = std::filesystem;
using platform::Posix_Platform;

namespace {

// Runs the POSIX backend against real files, links, pipes, descriptors and child processes, then
// compares what it reports with what the kernel or std::filesystem shows. Command-line splitting
// and the program-path rule are called as static functions on tables of cases, while the other
// tests build a Posix_Platform of their own. Tests that need files share a fixture that gives them
// a scratch folder and a helper to fill it. Failures are expected as empty optionals or false, and
// ASSERT guards the places where later steps would use a missing result.
TEST(PosixCommandLine, SplitsByTheRuntimeRules) {
    // Backslashes count only in front of a quote, where each pair gives one backslash. So a\\"b c"
    // becomes a\b c, with the quote opening a quoted part, while the odd one left over in a\\\"b
    // makes the quote literal: a\"b. Without a quote after them they stay as typed, as in C:\dir
    // or a\\b. Two quotes inside a quoted part give one literal quote, and an empty pair standing
    // alone is still an argument.
    struct Case {
        const char *line;
        std::vector<std::string> args;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"a b\tc", {"a", "b", "c"}},
        {"  a   b  ", {"a", "b"}},
        {"\"a b\" c", {"a b", "c"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\"", {""}},
        {"a \"\" b", {"a", "", "b"}},
        {"a\\\"b", {"a\"b"}},
        {"a\\\\\"b c\"", {"a\\b c"}},
        {"a\\\\\\\"b", {"a\\\"b"}},
        {"C:\\dir\\prog.exe x", {"C:\\dir\\prog.exe", "x"}},
        {"a\\\\b", {"a\\\\b"}},
        {"\"unclosed quote", {"unclosed quote"}},
        {"\"a\"\"b\"", {"a\"b"}},
        {"x \"(korvel \\\"3d -r5.0 \\\")\"", {"x", "(korvel \"3d -r5.0 \")"}},
        {"trailing\\", {"trailing\\"}},
        // Only blanks and tabs separate: line ends and other control
        // characters stay inside their argument, even alone.
        {"a\nb", {"a\nb"}},
        {"x a\r\nb\vc\fd y", {"x", "a\r\nb\vc\fd", "y"}},
        {"\n", {"\n"}},
        {" \t\n\t ", {"\n"}},
        {"\"a\nb\"\t\"c d\"", {"a\nb", "c d"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Posix_Platform::split_command_line(c.line), c.args) << c.line;
}

class PosixDir : public ::testing::Test {
  protected:
    void SetUp() override {
        scratch = std::make_unique<kv_test::Scratch_Folder>("platform_posix");
        // A fatal failure here keeps the test body from running. With dir empty, dir + "/sub"
        // would name an entry in the root of the file system.
        ASSERT_FALSE(scratch->path().empty());
        dir = scratch->path();
    }
    void TearDown() override { scratch.reset(); }
    void write(const std::string &name, const std::string &content) {
        fs::create_directories(fs::path(dir + "/" + name).parent_path());
        kv_test::write_file(dir + "/" + name, content);
    }
    std::unique_ptr<kv_test::Scratch_Folder> scratch;
    std::string dir;
};

// A name with a slash is not searched for: an absolute one is returned as it stands, a relative
// one is joined to the current directory. A bare name goes through the PATH elements in order and
// falls back to the current directory when none has it, so korvel in /w gives /w/korvel. An empty
// name stays empty.
TEST_F(PosixDir, OwnPathRule) {
    fs::create_directories(dir + "/bin1");
    fs::create_directories(dir + "/bin2");
    write("bin2/korvel", "#!/bin/sh\n");
    fs::permissions(dir + "/bin2/korvel", fs::perms::owner_all);
    write("bin1/korvel", "not executable");
    // The file exists but has no execute permission, so the search has to pass over bin1 and go on
    // to bin2.
    fs::permissions(dir + "/bin1/korvel", fs::perms::owner_read);
    fs::create_symlink(dir + "/bin2/korvel", dir + "/bin2/trellon");
    // A leading ./ is dropped before joining, and the root directory adds no second slash:
    // ./ntbin/ntx86/korvel in / gives /ntbin/ntx86/korvel.
    struct Case {
        std::string argv0, cwd, path, expected;
    } cases[] = {
        {"/opt/k/ntbin/ntx86/korvel", "/x", "", "/opt/k/ntbin/ntx86/korvel"},
        {"ntbin/ntx86/korvel", "/opt/k", "", "/opt/k/ntbin/ntx86/korvel"},
        {"./ntbin/ntx86/korvel", "/opt/k", "", "/opt/k/ntbin/ntx86/korvel"},
        {"./ntbin/ntx86/korvel", "/", "", "/ntbin/ntx86/korvel"},
        {"korvel", "/w", dir + "/none:" + dir + "/bin1:" + dir + "/bin2", dir + "/bin2/korvel"},
        // A symbolic link keeps its own name: it selects its product.
        {"trellon", "/w", dir + "/bin2", dir + "/bin2/trellon"},
        // An empty PATH element is the current directory.
        {"korvel", dir + "/bin2", "/nonexistent::", dir + "/bin2/korvel"},
        {"korvel", "/w", "/nonexistent", "/w/korvel"},
        {"", "/w", "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Posix_Platform::absolute_program_path(c.argv0, c.cwd, c.path), c.expected)
            << c.argv0 << " in " << c.cwd;
}

TEST_F(PosixDir, ListingWithAttributes) {
    fs::create_directories(dir + "/sub");
    fs::create_directories(dir + "/.hidden_dir");
    write("plain", "text\n");
    write(".dotfile", "x");
    // The system attribute comes from the content: a file that begins with #link and a line end
    // has it. The four characters of "short" stop before the mark is complete, so that file stays
    // ordinary.
    write("vexil", "#link\n/somewhere/vexil2.1\n");
    write("short", "#lin");
    // The target is relative and is stored as this very text, which is what system_link_target has
    // to return below.
    fs::create_symlink("sub", dir + "/to_sub");
    fs::create_symlink("missing", dir + "/dangling");
    Posix_Platform p("x");
    auto entries = p.list_directory(dir);
    ASSERT_TRUE(entries);
    std::map<std::string, platform::Dir_Entry> by_name;
    for (const auto &e : *entries)
        by_name[e.name] = e;
    // Must come before the lookups below, because operator[] adds a default entry for a name that
    // was not listed and would hide its absence.
    ASSERT_EQ(by_name.size(), 8u);
    EXPECT_EQ(by_name.count("."), 0u);
    EXPECT_EQ(by_name.count(".."), 0u);
    struct Case {
        const char *name;
        bool directory, hidden, system;
    } cases[] = {
        {"sub", true, false, false},    {".hidden_dir", true, true, false},
        {"plain", false, false, false}, {".dotfile", false, true, false},
        {"vexil", false, false, true},  {"short", false, false, false},
        {"to_sub", true, false, false}, {"dangling", false, false, false},
    };
    for (const auto &c : cases) {
        const auto &e = by_name[c.name];
        EXPECT_EQ(e.directory, c.directory) << c.name;
        EXPECT_EQ(e.hidden, c.hidden) << c.name;
        EXPECT_EQ(e.system, c.system) << c.name;
        auto a = p.attributes(dir + "/" + c.name);
        // The listing still names a link whose target is missing, as a plain entry, but asking for
        // its attributes fails. The loop moves on here because there is no value to look into.
        if (std::string(c.name) == "dangling") {
            EXPECT_FALSE(a);
            continue;
        }
        ASSERT_TRUE(a) << c.name;
        EXPECT_EQ(a->directory, c.directory) << c.name;
        EXPECT_EQ(a->hidden, c.hidden) << c.name;
        EXPECT_EQ(a->system, c.system) << c.name;
    }
    // A missing directory and a path to a regular file both give no list, which differs from an
    // empty one.
    EXPECT_FALSE(p.list_directory(dir + "/nonexistent"));
    EXPECT_FALSE(p.list_directory(dir + "/plain"));
    // The link's own text comes back unresolved, so a dangling link answers too. A regular file
    // and a missing name give nothing.
    EXPECT_EQ(p.system_link_target(dir + "/to_sub"), "sub");
    EXPECT_EQ(p.system_link_target(dir + "/dangling"), "missing");
    EXPECT_FALSE(p.system_link_target(dir + "/plain"));
    EXPECT_FALSE(p.system_link_target(dir + "/nothing"));
}

TEST(PosixListing, AnEmptyDirectoryTextIsTheRoot) {
    Posix_Platform p("x");
    // Turns a listing into a set, so the order of entries does not matter, with a slash marking
    // directories. A failed listing becomes an empty set.
    auto names = [](const std::optional<std::vector<platform::Dir_Entry>> &entries) {
        std::set<std::string> out;
        if (entries)
            for (const auto &e : *entries)
                out.insert(e.name + (e.directory ? "/" : ""));
        return out;
    };
    auto root = names(p.list_directory("/"));
    // Without this check two failed listings would compare equal and the test would pass.
    ASSERT_FALSE(root.empty());
    EXPECT_EQ(names(p.list_directory("")), root);
}

TEST_F(PosixDir, OnlyRegularFilesAreRead) {
    // A hidden pipe is what a link file looks like from its attributes; it
    // must be refused, not waited on.  The reading runs in a child process
    // so that a wait shows as a failure rather than a stuck test.
    ASSERT_EQ(mkfifo((dir + "/.pipe").c_str(), 0600), 0);
    // Opening the pipe for both reading and writing does not wait for a partner. While this
    // descriptor stays open, a reader would get the 8 bytes written below and then wait for an end
    // of file that does not come.
    int writer = ::open((dir + "/.pipe").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "#link\nx\n", 8), 8);
    fs::create_directories(dir + "/sub");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A read that hangs is ended by SIGALRM after 20 seconds. The child then dies by a signal,
        // WIFEXITED is false, and the parent can tell a hang from a file wrongly read, which gives
        // exit code 1.
        alarm(20);
        Posix_Platform p("x");
        bool refused = !p.read_file("/dev/null", 100) && !p.read_file(dir + "/sub", 100) &&
                       !p.read_file(dir + "/.pipe", 100);
        // _exit leaves at once, so the child neither returns into the test runner nor runs exit
        // handlers and flushes buffers copied from the parent.
        _exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ::close(writer);
    ASSERT_TRUE(WIFEXITED(status)) << "the read did not end";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(PosixDir, ReadAndWriteFiles) {
    Posix_Platform p("x");
    // The length is given because a string built from the literal alone would stop at the zero
    // byte.
    EXPECT_TRUE(p.write_file(dir + "/f", std::string("a\0b", 3)));
    EXPECT_EQ(p.read_file(dir + "/f", 100), std::string("a\0b", 3));
    // The limit cuts the content and is not an error: 2 of the 3 bytes come back. A limit of 0
    // gives an empty string, which still counts as a successful read.
    EXPECT_EQ(p.read_file(dir + "/f", 2), "a" + std::string(1, '\0'));
    EXPECT_EQ(p.read_file(dir + "/f", 0), "");
    EXPECT_FALSE(p.read_file(dir + "/missing", 10));
    EXPECT_FALSE(p.read_file(dir, 10));
    EXPECT_FALSE(p.write_file(dir + "/no/such/dir/f", "x"));
    EXPECT_FALSE(p.last_error_text().empty());
    std::string big(100000, 'z');
    EXPECT_TRUE(p.write_file(dir + "/big", big));
    EXPECT_EQ(p.read_file(dir + "/big", 1u << 20), big);
}

TEST(PosixEnvironment, GetPutAndList) {
    Posix_Platform p("x");
    // The value holds an equals sign itself, so the entry PLATFORM_TEST_VAR=a=b has to be divided
    // at the first one.
    p.put_env("PLATFORM_TEST_VAR", std::string("a=b"));
    EXPECT_EQ(p.get_env("PLATFORM_TEST_VAR"), "a=b");
    bool found = false;
    for (const auto &e : p.environment())
        found |= e == "PLATFORM_TEST_VAR=a=b";
    EXPECT_TRUE(found);
    // Putting nullopt removes the variable, so reading it gives no value and not an empty string.
    p.put_env("PLATFORM_TEST_VAR", std::nullopt);
    EXPECT_FALSE(p.get_env("PLATFORM_TEST_VAR"));
    // Names that cannot be variables are refused, not passed on.
    p.put_env("BAD=NAME", std::string("x"));
    EXPECT_FALSE(p.get_env("BAD=NAME"));
    EXPECT_FALSE(p.get_env(""));
    // Names are compared with case on POSIX.
    p.put_env("PLATFORM_CASE", std::string("1"));
    EXPECT_FALSE(p.get_env("platform_case"));
    p.put_env("PLATFORM_CASE", std::nullopt);
}

TEST(PosixSystem, SeparatorCaseAndVersion) {
    Posix_Platform p("x");
    EXPECT_EQ(p.path_separator(), '/');
    EXPECT_FALSE(p.file_names_ignore_case());
    platform::Version_Info v = p.version_info();
    // The backend presents itself as Windows NT although it runs on POSIX; callers see this
    // platform id.
    EXPECT_EQ(v.platform, platform::Platform_Id::windows_nt);
    EXPECT_GE(v.major, 2);
    EXPECT_FALSE(p.current_directory().empty());
    EXPECT_EQ(p.current_directory(), fs::current_path().string());
}

TEST(PosixProcess, StartWaitExitCodeAndEnvironmentBlock) {
    Posix_Platform p("x");
    // The second line finds sh through PATH, yet the child must see $0 as the plain word sh. In
    // the third, the word after the script becomes $0 and "a b" must arrive whole as $1.
    struct Case {
        std::string line;
        int code;
    } cases[] = {
        {"/bin/sh -c \"exit 3\"", 3},
        {"sh -c \"test \\\"$0\\\" = sh\"", 0},
        {"/bin/sh -c \"test \\\"a b\\\" = \\\"$1\\\"\" sh \"a b\"", 0},
    };
    for (const auto &c : cases) {
        platform::Process_Request r;
        r.command_line = c.line;
        auto proc = p.create_process(r);
        ASSERT_TRUE(proc) << c.line << p.last_error_text();
        EXPECT_TRUE(p.wait(*proc));
        EXPECT_EQ(p.exit_code(*proc), c.code) << c.line;
        // Times and exit code can still be asked for after the wait; close ends that, and the exit
        // code is then gone.
        EXPECT_TRUE(p.times(*proc));
        p.close(*proc);
        EXPECT_FALSE(p.exit_code(*proc));
    }
    // The application name chooses the program, and the first word of the command line is just its
    // argv[0]. The block replaces the inherited environment and does not add to it, which the
    // script proves by finding HOME empty.
    platform::Process_Request with_env;
    with_env.application_name = "/bin/sh";
    with_env.command_line = "sh -c \"test \\\"$ONLY\\\" = yes && test -z \\\"$HOME\\\"\"";
    with_env.use_environment_block = true;
    with_env.environment_block = {"ONLY=yes"};
    auto proc = p.create_process(with_env);
    ASSERT_TRUE(proc);
    EXPECT_TRUE(p.wait(*proc));
    EXPECT_EQ(p.exit_code(*proc), 0);
    p.close(*proc);

    platform::Process_Request missing;
    missing.command_line = "/nonexistent/program arg";
    // A program that cannot be started must fail in create_process itself, not later as an exit
    // code of a child.
    EXPECT_FALSE(p.create_process(missing));
    EXPECT_FALSE(p.last_error_text().empty());
    platform::Process_Request empty;
    EXPECT_FALSE(p.create_process(empty));
    // This process value was made by hand and not by create_process, so waiting on it must fail
    // and not block.
    EXPECT_FALSE(p.wait(platform::Process{1, 999}));
}

TEST(PosixMapping, StoresTheValueInTheSharedFile) {
    Posix_Platform p("x");
    FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    int fd = fileno(f);
    // A new temporary file is empty; it needs room for the 4-byte value before it can be mapped.
    ASSERT_EQ(ftruncate(fd, 16), 0);
    // The mapping is named by its descriptor number in decimal text.
    EXPECT_TRUE(p.store_in_file_mapping(std::to_string(fd), 0x01020304u));
    std::uint32_t value = 0;
    ASSERT_EQ(pread(fd, &value, sizeof value, 0), 4);
    EXPECT_EQ(value, 0x01020304u);
    // Refused are empty text, letters, a negative number, one too large for a descriptor, trailing
    // characters, and a well-formed number that is not an open descriptor.
    for (const char *bad : {"", "abc", "-1", "99999999999999999999", "12x", "100000"})
        EXPECT_FALSE(p.store_in_file_mapping(bad, 1)) << bad;
    // Too short to hold the value.
    ASSERT_EQ(ftruncate(fd, 2), 0);
    // With 2 bytes in the file, half of the value would fall past its end and be lost, so the
    // store must report failure.
    EXPECT_FALSE(p.store_in_file_mapping(std::to_string(fd), 1));
    std::fclose(f);
}

TEST_F(PosixDir, PrivateFilesAreNewAndNeverMadeThroughALink) {
    Posix_Platform p("x");
    const std::string file = dir + "/private.ini";
    ASSERT_TRUE(p.create_private_file(file));
    struct stat st;
    // lstat looks at the entry itself, so a link at this name would not pass for a regular file.
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);
    // An existing file, a link to one and a dangling link all fail.
    write("kept.ini", "settings");
    fs::create_symlink(dir + "/kept.ini", dir + "/to-kept.ini");
    fs::create_symlink(dir + "/nowhere.ini", dir + "/dangling.ini");
    for (const char *name : {"private.ini", "kept.ini", "to-kept.ini", "dangling.ini"})
        EXPECT_FALSE(p.create_private_file(dir + "/" + name)) << name;
    // Creating through the dangling link would have made its target, so the target's absence shows
    // the link was not followed.
    EXPECT_FALSE(fs::exists(dir + "/nowhere.ini"));
    EXPECT_EQ(*p.read_file(dir + "/kept.ini", 100), "settings");
}

TEST_F(PosixDir, ReplacedFilesAreNewEntriesNeverWrittenThrough) {
    Posix_Platform p("x");
    write("kept.txt", "kept");
    // Whatever stands at the name is replaced; the file it led to stays.
    fs::create_symlink(dir + "/kept.txt", dir + "/link.pg");
    fs::create_symlink(dir + "/nowhere.txt", dir + "/dangling.pg");
    // Shares its data with kept.txt, so writing into the existing file instead of replacing the
    // entry would change kept.txt as well.
    fs::create_hard_link(dir + "/kept.txt", dir + "/hard.pg");
    // Opening this pipe for writing would wait for a reader; replacing the entry does not need to
    // open it.
    ASSERT_EQ(::mkfifo((dir + "/pipe.pg").c_str(), 0600), 0);
    write("old.pg", "old");
    for (const char *name : {"new.pg", "link.pg", "dangling.pg", "hard.pg", "pipe.pg", "old.pg"}) {
        const std::string path = dir + "/" + name;
        ASSERT_TRUE(p.replace_file(path, "group\n")) << name;
        struct stat st;
        ASSERT_EQ(::lstat(path.c_str(), &st), 0) << name;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
        // A link count of 1 shows that hard.pg no longer shares its file with kept.txt.
        EXPECT_EQ(st.st_nlink, 1u) << name;
        EXPECT_EQ(st.st_mode & 0777, 0644u) << name;
        EXPECT_EQ(*p.read_file(path, 100), "group\n") << name;
    }
    EXPECT_EQ(*p.read_file(dir + "/kept.txt", 100), "kept");
    EXPECT_FALSE(fs::exists(dir + "/nowhere.txt"));
    // A directory at the name, or no folder for it: false, nothing left.
    fs::create_directories(dir + "/folder.pg");
    EXPECT_FALSE(p.replace_file(dir + "/folder.pg", "x"));
    EXPECT_FALSE(p.replace_file(dir + "/missing/x.pg", "x"));
    EXPECT_FALSE(p.last_error_text().empty());
    // The exact set of names shows that neither the successful nor the failed replacements left a
    // temporary file behind, and that the folder "missing" was not created.
    std::set<std::string> names;
    for (const auto &e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"kept.txt", "new.pg", "link.pg", "dangling.pg",
                                            "hard.pg", "pipe.pg", "old.pg", "folder.pg"}));
}

TEST(PosixTime, LocalTimeOfTheClock) {
    Posix_Platform p("x");
    const std::int64_t now = p.clock_seconds();
    // This second lies in September 2020, so the year check below holds in any time zone.
    EXPECT_GT(now, 1600000000);
    platform::Local_Time t = p.local_time(now);
    EXPECT_GE(t.year, 2020);
    EXPECT_TRUE(t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31);
    EXPECT_TRUE(t.weekday >= 0 && t.weekday <= 6);
}

} // namespace
