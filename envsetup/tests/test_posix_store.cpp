// The POSIX registry store and the environment.d file written by the
// settings-changed broadcast, on real files in a temporary folder.
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "envsetup/tests/file_helpers.h"
#include "testing/scratch_folder.h"

#include "platform/posix/posix_platform.h"

namespace {

using platform::Posix_Platform;
using platform::Registry_Root;
using platform::Registry_Type;
using platform::Registry_Value;

// Drives Posix_Platform directly and compares the raw bytes of the files it writes. The Store
// fixture points KORVEL_REGISTRY and KORVEL_ENVIRONMENT_FILE into a fresh folder; tests then open
// the key, use the returned handle to set, query or delete values, and read the key file back.
// Further tests fork writers that compete for one key, make a write fail halfway, and let the
// broadcast turn the key into the environment file. The existence check uses stat and therefore
// follows symbolic links.
bool exists(const std::string &path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The system member is built before SetUp sets the variables, so these tests rely on the platform
// reading them when it is used, not when it is constructed. Inside the fixture the name hides the
// C function, which is why shell commands are written std::system.
struct Store : ::testing::Test {
    std::unique_ptr<kv_test::Scratch_Folder> scratch;
    std::string folder;
    std::string store;
    std::string key_file;
    std::string env_file;
    Posix_Platform system{"envsetup_tests"};

    // The variables belong to the whole process; the last argument of setenv, 1, replaces what an
    // earlier test left there.
    void SetUp() override {
        scratch = std::make_unique<kv_test::Scratch_Folder>("sysenv-store");
        ASSERT_FALSE(scratch->path().empty());
        folder = scratch->path();
        store = folder + "/registry";
        key_file = store + "/HKEY_CURRENT_USER/Environment.reg";
        env_file = folder + "/config/environment.d/korvel.conf";
        ::setenv("KORVEL_REGISTRY", store.c_str(), 1);
        ::setenv("KORVEL_ENVIRONMENT_FILE", env_file.c_str(), 1);
    }
    void TearDown() override { scratch.reset(); }
    // ASSERT cannot be used in a function that returns a value, so a failed open is recorded and 0
    // is returned. The caller goes on with that 0, which ASSERT_TRUE(open()) treats as a failure.
    platform::Registry_Key open(bool write = true) {
        const auto key = system.registry_open(Registry_Root::current_user, "Environment", write);
        EXPECT_TRUE(key.has_value());
        return key.value_or(0);
    }
    // The key file with the header and the given lines.
    void write_key(const std::string &lines) {
        // Writes the file behind the platform's back, so a test should call this before it opens
        // the key.
        ASSERT_EQ(std::system(("mkdir -p '" + store + "/HKEY_CURRENT_USER'").c_str()), 0);
        write_all(key_file, "KORVEL REGISTRY 1\n" + lines);
    }
};

TEST_F(Store, OpeningForWritingCreatesTheKeyReadingDoesNot) {
    // A missing key opened for reading gives an empty result, and the check after it shows that no
    // file was made on the way.
    EXPECT_FALSE(system.registry_open(Registry_Root::current_user, "Environment", false));
    EXPECT_FALSE(exists(key_file));
    const auto key = open(true);
    // A new key is a file with just the header line, which already makes it valid for the reading
    // open at the end.
    EXPECT_EQ(read_all(key_file), "KORVEL REGISTRY 1\n");
    EXPECT_EQ(system.registry_values(key)->size(), 0u);
    system.registry_close(key);
    EXPECT_TRUE(system.registry_open(Registry_Root::current_user, "Environment", false));
}

TEST_F(Store, ValuesRoundTripWithTheirTypesAndAwkwardCharacters) {
    const auto key = open();
    // The zero byte is added as a separate character because a string literal converted to
    // std::string would end there.
    const std::string awkward = std::string("a\\b\tc\nd\re\x01") + '\0' + "\x7f\xc3\xa9 end";
    ASSERT_TRUE(system.registry_set(key, "Path", Registry_Type::expandable_text, "/a;/b"));
    ASSERT_TRUE(system.registry_set(key, "KORVEL_INC", Registry_Type::text, "/opt/korvel"));
    ASSERT_TRUE(system.registry_set(key, "odd\tname", Registry_Type::binary, awkward));
    ASSERT_TRUE(system.registry_set(key, "", Registry_Type::dword, "1234"));
    // Backslash, tab, newline and carriage return get short escapes and other control bytes, 0x7f
    // included, become \x with two digits. The bytes c3 a9 are written unchanged. An empty name is
    // allowed and shows as two tabs in a row.
    EXPECT_EQ(read_all(key_file),
              "KORVEL REGISTRY 1\n"
              "expand\tPath\t/a;/b\n"
              "text\tKORVEL_INC\t/opt/korvel\n"
              "binary\todd\\tname\ta\\\\b\\tc\\nd\\re\\x01\\x00\\x7f\xc3\xa9 end\n"
              "dword\t\t1234\n");
    system.registry_close(key);

    // A second platform object has to parse the file, so the values cannot come from the memory of
    // the first.
    Posix_Platform other("again");
    const auto again = other.registry_open(Registry_Root::current_user, "Environment", false);
    ASSERT_TRUE(again);
    const auto values = other.registry_values(*again);
    ASSERT_TRUE(values);
    ASSERT_EQ(values->size(), 4u);
    // Values come back in the order they were set, which the fixed indexes depend on.
    EXPECT_EQ((*values)[2].name, "odd\tname");
    EXPECT_EQ((*values)[2].data, awkward);
    EXPECT_EQ((*values)[2].type, Registry_Type::binary);
    EXPECT_EQ((*values)[0].type, Registry_Type::expandable_text);
    EXPECT_EQ((*values)[3].type, Registry_Type::dword);
}

TEST_F(Store, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
    const auto key = open();
    ASSERT_TRUE(system.registry_set(key, "Path", Registry_Type::text, "one"));
    // The second set finds the value in spite of the different case, replaces type and data, and
    // leaves the name as "Path".
    ASSERT_TRUE(system.registry_set(key, "PATH", Registry_Type::expandable_text, "two"));
    const auto values = system.registry_values(key);
    ASSERT_EQ(values->size(), 1u);
    EXPECT_EQ((*values)[0].name, "Path");
    EXPECT_EQ((*values)[0].data, "two");
    EXPECT_EQ(system.registry_query(key, "path")->data, "two");
    EXPECT_FALSE(system.registry_query(key, "paths"));
    EXPECT_TRUE(system.registry_delete(key, "pAtH"));
    // The value is already gone, and deleting a missing value reports false.
    EXPECT_FALSE(system.registry_delete(key, "Path"));
    EXPECT_EQ(read_all(key_file), "KORVEL REGISTRY 1\n");
    EXPECT_TRUE(system.registry_flush(key));
    system.registry_close(key);
    // After closing, the handle is refused by flush and set alike.
    EXPECT_FALSE(system.registry_flush(key));
    EXPECT_FALSE(system.registry_set(key, "x", Registry_Type::text, "y"));
}

TEST_F(Store, AFileThatIsNotAKeyIsNeverOpenedOrRewritten) {
    // Each entry breaks one rule of the format. An empty file is bad too, unlike a missing one,
    // which a writing open would create.
    const char *const bad[] = {
        "",                                            // no header
        "KORVEL REGISTRY 2\n",                         // unknown header
        "text KORVEL_INC /opt\n",                      // no header, no tabs
        "KORVEL REGISTRY 1\ntext\tKORVEL_INC\n",       // one tab
        "KORVEL REGISTRY 1\nstring\tA\tb\n",           // unknown type
        "KORVEL REGISTRY 1\ntext\tA\tb\\q\n",          // unknown escape
        "KORVEL REGISTRY 1\ntext\tA\tb\\\n",           // escape at the end
        "KORVEL REGISTRY 1\ntext\tA\tb\\x4\n",         // short hex escape
        "KORVEL REGISTRY 1\ntext\tA\tb\\xg0\n",        // bad hex digit
        "KORVEL REGISTRY 1\ntext\tA\tb\ntext\ta\tc\n", // the same name twice
        "KORVEL REGISTRY 1\ntext\tA\tb",               // last line cut short
    };
    for (const char *content : bad) {
        SCOPED_TRACE(content);
        ASSERT_EQ(std::system(("mkdir -p '" + store + "/HKEY_CURRENT_USER'").c_str()), 0);
        write_all(key_file, content);
        // Opening for writing is tried as well because it is the mode that creates files and could
        // replace the bad content with a fresh header.
        for (bool write : {false, true})
            EXPECT_FALSE(system.registry_open(Registry_Root::current_user, "Environment", write));
        EXPECT_EQ(read_all(key_file), content);
    }
}

TEST_F(Store, KeyNamesThatAreNoFileNamesAreRefused) {
    // A backslash separates the levels of a key, and each level must be usable as a file name. In
    // C++ spelling "a\\\\b" has an empty middle level and "Environment\\" an empty last one.
    for (const char *name : {"", "..", ".hidden", "a/b", "a\\\\b", "a\\..", "Environment\\"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(system.registry_open(Registry_Root::current_user, name, true));
    }
    // The first level becomes a folder and the last one a file with .reg added.
    const auto sub = system.registry_open(Registry_Root::local_machine, "Software\\Korvel", true);
    ASSERT_TRUE(sub);
    EXPECT_TRUE(exists(store + "/HKEY_LOCAL_MACHINE/Software/Korvel.reg"));
}

TEST_F(Store, AFailedWriteLeavesThePreviousValuesIntact) {
    // Header and values take 18 + 21 + 17 = 56 bytes, so the old file fits the limit set below
    // while one with 200 more characters does not.
    write_key("text\tKORVEL_INC\t/old\nexpand\tPath\t/bin\n");
    const std::string before = read_all(key_file);
    const auto key = open();

    // Let no file grow beyond 64 bytes: the new key file cannot be written.
    struct rlimit old_limit;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    struct rlimit small = old_limit;
    // Only the soft limit is lowered; the hard limit stays, so the process may raise it again
    // afterwards.
    small.rlim_cur = 64;
    // Exceeding the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write fail with an error instead. Limit and handler are restored before the checks, since
    // they affect the whole test process.
    void (*old_handler)(int) = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool set =
        system.registry_set(key, "Path", Registry_Type::expandable_text, std::string(200, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    ::signal(SIGXFSZ, old_handler);

    EXPECT_FALSE(set);
    EXPECT_EQ(read_all(key_file), before);
    // The open key must not keep the refused value in memory either.
    EXPECT_EQ(system.registry_query(key, "Path")->data, "/bin");
    // No temporary file is left behind.
    const std::string command = "test $(ls -A '" + store + "/HKEY_CURRENT_USER' | wc -l) -eq 1";
    // ls -A lists names that start with a dot too, so the count of 1 leaves room for nothing but
    // the key file.
    EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST_F(Store, ChangesAtTheSameTimeAreAllKept) {
    // The key is created before forking, so this test is about competing changes and not about
    // competing creation.
    ASSERT_TRUE(open());
    constexpr int writers = 16;
    pid_t children[writers];
    for (int i = 0; i < writers; ++i) {
        children[i] = ::fork();
        ASSERT_GE(children[i], 0);
        // Each child opens the key for itself, so its view may be out of date by the time it sets
        // a value, and the set must keep what others wrote. It leaves through _exit so that the
        // copied test state is not torn down in the child, which could remove the shared folder.
        if (children[i] == 0) {
            Posix_Platform mine("writer");
            const auto key = mine.registry_open(Registry_Root::current_user, "Environment", true);
            bool ok = key.has_value();
            // The names differ by writer and round, V0_0 to V15_4, so no value may replace
            // another. The first failure ends the loop and becomes exit status 1.
            for (int round = 0; ok && round < 5; ++round)
                ok = mine.registry_set(*key, "V" + std::to_string(i) + "_" + std::to_string(round),
                                       Registry_Type::text, std::to_string(i));
            ::_exit(ok ? 0 : 1);
        }
    }
    // Every child is waited for before counting; otherwise values could still be on their way.
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const auto key = open(false);
    // 16 writers with 5 rounds each must leave 80 values; a lost update would show as a smaller
    // number.
    EXPECT_EQ(system.registry_values(key)->size(), static_cast<std::size_t>(writers * 5));
}

TEST_F(Store, WritersThatCreateTheKeyAtTheSameTimeKeepEveryChange) {
    // The key does not exist yet: every writer's open may create it, and no
    // creation may wipe a value another writer has already set.
    constexpr int writers = 24;
    // Whether the creations really collide depends on timing, so the race is run ten times.
    for (int attempt = 0; attempt < 10; ++attempt) {
        SCOPED_TRACE(attempt);
        // Removing the whole store makes the writers compete for creating its folders as well as
        // the key file.
        ASSERT_EQ(std::system(("rm -rf '" + store + "'").c_str()), 0);
        pid_t children[writers];
        for (int i = 0; i < writers; ++i) {
            children[i] = ::fork();
            ASSERT_GE(children[i], 0);
            if (children[i] == 0) {
                Posix_Platform mine("writer");
                const auto key =
                    mine.registry_open(Registry_Root::current_user, "Environment", true);
                // One value per writer is enough: a creation that wiped the file would leave fewer
                // than 24.
                const bool ok = key && mine.registry_set(*key, "V" + std::to_string(i),
                                                         Registry_Type::text, "x");
                ::_exit(ok ? 0 : 1);
            }
        }
        for (pid_t child : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        const auto key = open(false);
        ASSERT_EQ(system.registry_values(key)->size(), static_cast<std::size_t>(writers));
        system.registry_close(key);
    }
}

TEST_F(Store, TheStoreFollowsTheSettingsAndTheHomeFolder) {
    // Without KORVEL_REGISTRY the store is below the data home, then HOME.
    ::unsetenv("KORVEL_REGISTRY");
    ::setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    // The same platform object is used throughout, so the location must be worked out again at
    // each open.
    ASSERT_TRUE(system.registry_open(Registry_Root::current_user, "Environment", true));
    EXPECT_TRUE(exists(folder + "/data/korvel/registry/HKEY_CURRENT_USER/Environment.reg"));
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", (folder + "/home").c_str(), 1);
    // With XDG_DATA_HOME gone, the path falls back to .local/share below HOME.
    ASSERT_TRUE(system.registry_open(Registry_Root::current_user, "Environment", true));
    EXPECT_TRUE(
        exists(folder + "/home/.local/share/korvel/registry/HKEY_CURRENT_USER/Environment.reg"));
}

TEST_F(Store, BroadcastWritesTheEnvironmentFileFromTheKey) {
    // Seven values give four lines: the name with a space, the value with a newline and the dword
    // are left out. The \x2f is the key file's escape for a slash, so that entry reads %HOME%/bin
    // and becomes ${HOME}/bin.
    write_key("text\tKORVEL_INC\t/opt/korvel inc\n"
              "expand\tPath\t/usr/local/bin;;%HOME%\\x2fbin;/opt/korvel inc/ntbin/ntx86\n"
              "expand\tTOOLS\t%HOME%/tools:%NOT A NAME%\n"
              "text\tQUOTED\ta\"b$c`d\\\\e\n"
              "text\tbad name\tskipped\n"
              "text\tMULTI\tone\\ntwo\n"
              "dword\tCOUNT\t7\n");
    ASSERT_TRUE(system.broadcast_settings_changed("Environment"));
    // PATH is written last whatever its place in the key, and its empty entry is dropped. %NOT A
    // NAME% stays as it is because it cannot be a variable name. Quotes, dollar signs, backquotes
    // and backslashes get a backslash, so d\e becomes d\\e.
    EXPECT_EQ(read_all(env_file),
              "# The user's environment from the Korvel registry store "
              "(HKEY_CURRENT_USER\\Environment).\n"
              "# Written by envsetup and envremove; changes made here are replaced.\n"
              "KORVEL_INC=\"/opt/korvel inc\"\n"
              "TOOLS=\"${HOME}/tools:%NOT A NAME%\"\n"
              "QUOTED=\"a\\\"b\\$c\\`d\\\\e\"\n"
              "PATH=\"${PATH}:/usr/local/bin:${HOME}/bin:/opt/korvel inc/ntbin/ntx86\"\n");

    // A later change replaces the file; an empty path gives no PATH line.
    write_key("expand\tPath\t\n");
    // The section name is matched without regard to case.
    ASSERT_TRUE(system.broadcast_settings_changed("environment"));
    EXPECT_EQ(read_all(env_file),
              "# The user's environment from the Korvel registry store "
              "(HKEY_CURRENT_USER\\Environment).\n"
              "# Written by envsetup and envremove; changes made here are replaced.\n");

    // Other sections do not touch the file.
    ::unlink(env_file.c_str());
    // An unrelated section counts as success although nothing is written, so a deleted file stays
    // away.
    EXPECT_TRUE(system.broadcast_settings_changed("Windows"));
    EXPECT_FALSE(exists(env_file));
}

TEST_F(Store, BroadcastFollowsALinkedEnvironmentFile) {
    write_key("text\tKORVEL_INC\t/k\n");
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "/config/environment.d'").c_str()), 0);
    const std::string real = folder + "/real.conf";
    write_all(real, "old\n");
    // Renaming a new file onto this path would replace the link and leave the real file old, so
    // the link has to be resolved before writing.
    ASSERT_EQ(::symlink(real.c_str(), env_file.c_str()), 0);
    ASSERT_TRUE(system.broadcast_settings_changed("Environment"));
    // readlink adds no terminating zero; the cleared buffer and the size less one provide it.
    char target[4096] = {};
    ASSERT_GT(::readlink(env_file.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), real);
    EXPECT_NE(read_all(real).find("KORVEL_INC=\"/k\"\n"), std::string::npos);
}

TEST_F(Store, BroadcastFailsWhenTheKeyCannotBeRead) {
    ASSERT_EQ(std::system(("mkdir -p '" + store + "/HKEY_CURRENT_USER'").c_str()), 0);
    write_all(key_file, "garbage");
    // An unreadable key must give a failure and no file, rather than an environment file that
    // looks as if the key were empty.
    EXPECT_FALSE(system.broadcast_settings_changed("Environment"));
    EXPECT_FALSE(exists(env_file));
}

} // namespace
