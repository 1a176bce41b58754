// The built envsetup and envremove on Linux: installed in a temporary
// install tree, answered through standard input, against a temporary
// registry store, with the environment.d file following.
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "envsetup/tests/file_helpers.h"
#include "testing/scratch_folder.h"

namespace {

// Runs copies of the two programs as child processes and compares their exit status, output and
// files with exact expected text. The Program fixture copies the binaries to ntbin/ntx86 below a
// made-up root and hands them the store and environment file paths as shell variables. A test may
// seed the key file with write_key, calls setup or removal, which both go through run, and then
// reads out, key_file and env_file. Each run overwrites out, so it must be read before the next
// one. The binaries come from the KV_BIN_DIR environment variable if it is set and not empty,
// otherwise from the macro.
std::string bin_dir() {
    const char *dir = std::getenv("KV_BIN_DIR");
    return dir && *dir ? dir : KV_BIN_DIR;
}

// lstat looks at the entry itself, so a symbolic link counts as existing even when its target is
// gone.
bool exists(const std::string &path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// std::system returns a wait status, which has to be unpacked to get the exit code. A shell ended
// by a signal gives -1, which cannot be mistaken for the 0 or 1 the tests expect.
int shell(const std::string &command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Compared byte for byte, so new wording in the programs must be repeated here. The tests wrap it
// in std::string because two character arrays cannot be joined with +.
const char header[] = "# The user's environment from the Korvel registry store "
                      "(HKEY_CURRENT_USER\\Environment).\n"
                      "# Written by envsetup and envremove; changes made here are replaced.\n";

// The paths are placed between single quotes in shell commands, so none of them may contain a
// single quote.
struct Program : ::testing::Test {
    std::unique_ptr<kv_test::Scratch_Folder> scratch;
    std::string folder, root, programs, store, key_file, env_file, out, err;

    // The store and the config folder are named here but not created, so the programs have to
    // create them. A failed ASSERT in SetUp keeps the test body from running.
    void SetUp() override {
        scratch = std::make_unique<kv_test::Scratch_Folder>("sysenv-run");
        ASSERT_FALSE(scratch->path().empty());
        folder = scratch->path();
        // The install root keeps its letter case on Linux.
        root = folder + "/Korvel.Inc";
        programs = root + "/ntbin/ntx86";
        store = folder + "/registry";
        key_file = store + "/HKEY_CURRENT_USER/Environment.reg";
        env_file = folder + "/config/environment.d/korvel.conf";
        out = folder + "/out.txt";
        err = folder + "/err.txt";
        // The programs are copied because they work out the root and program directory from where
        // they are installed; run from the build folder they would not find a root.
        ASSERT_EQ(shell("mkdir -p '" + programs + "' && cp '" + bin_dir() + "/envsetup' '" +
                        bin_dir() + "/envremove' '" + programs + "/'"),
                  0);
    }
    void TearDown() override { scratch.reset(); }

    // Runs a program with the given standard input; returns its exit status.
    int run(const std::string &program, const std::string &input, const std::string &args = "") {
        // Input comes from a file, so the program meets end of file right after the given text, at
        // once for an empty string. The args are passed unquoted, and the shell splits them into
        // words.
        write_all(folder + "/in.txt", input);
        // HOME is the temporary folder too, so nothing can reach the user's own files.
        return shell("cd '" + folder + "' && HOME='" + folder + "' KORVEL_REGISTRY='" + store +
                     "' KORVEL_ENVIRONMENT_FILE='" + env_file + "' '" + program + "' " + args +
                     " <in.txt >'" + out + "' 2>'" + err + "'");
    }
    int setup(const std::string &input = "y\n", const std::string &args = "") {
        return run(programs + "/envsetup", input, args);
    }
    int removal(const std::string &input = "y\n", const std::string &args = "") {
        return run(programs + "/envremove", input, args);
    }
    // Each line is type, name and data separated by tabs and ended by a newline. A failed ASSERT
    // here leaves only this helper, not the calling test.
    void write_key(const std::string &lines) {
        ASSERT_EQ(shell("mkdir -p '" + store + "/HKEY_CURRENT_USER'"), 0);
        write_all(key_file, "KORVEL REGISTRY 1\n" + lines);
    }
    // The complete text shown before the answer when input is not a terminal. The "Yes or No? "
    // prompt is not part of it.
    std::string setup_question() const {
        return "The following modifications will be made to your environment:\n\nKORVEL_INC=" +
               root + "\nPATH appended with " + programs + "\n\nModify environment?\n";
    }
    std::string removal_question() const {
        return "The following items will be removed from your environment:\n\nKORVEL_INC=" + root +
               "\nPATH directories " + programs + "\n\nModify environment?\n";
    }
};

TEST_F(Program, SetUpRepeatedSetUpAndRemoval) {
    // The seeded path has an empty entry and already holds the program directory in the middle, so
    // both cleaning and moving can be seen.
    write_key("expand\tPath\t/usr/local/bin;;" + programs + ";/opt/tools\n" + "text\tKORVEL_INC\t" +
              root + "\n");

    EXPECT_EQ(setup(), 0);
    EXPECT_EQ(read_all(out),
              setup_question() + "Your environment has been successfully modified.\n");
    EXPECT_EQ(read_all(err), "");
    // Traced: "/usr/local/bin;;P;/opt/tools" loses its empty entry and the old P, then P is added
    // at the end, giving "/usr/local/bin;/opt/tools;P". The values keep their order in the key.
    const std::string after_setup = "KORVEL REGISTRY 1\nexpand\tPath\t/usr/local/bin;/opt/tools;" +
                                    programs + "\ntext\tKORVEL_INC\t" + root + "\n";
    EXPECT_EQ(read_all(key_file), after_setup);
    // PATH comes last here although Path is the first value in the key, and its semicolons become
    // colons.
    EXPECT_EQ(read_all(env_file), std::string(header) + "KORVEL_INC=\"" + root +
                                      "\"\nPATH=\"${PATH}:/usr/local/bin:/opt/tools:" + programs +
                                      "\"\n");

    // Again: still one copy of the program directory.
    EXPECT_EQ(setup("yes\n"), 0);
    EXPECT_EQ(read_all(key_file), after_setup);

    EXPECT_EQ(removal(), 0);
    EXPECT_EQ(read_all(out),
              removal_question() + "Your environment has been successfully modified.\n");
    // Removal deletes the KORVEL_INC value but keeps Path, without the program directory, because
    // other entries remain.
    EXPECT_EQ(read_all(key_file), "KORVEL REGISTRY 1\nexpand\tPath\t/usr/local/bin;/opt/tools\n");
    EXPECT_EQ(read_all(env_file),
              std::string(header) + "PATH=\"${PATH}:/usr/local/bin:/opt/tools\"\n");
}

TEST_F(Program, AFreshUserGetsTheStoreAndTheEnvironmentFile) {
    EXPECT_EQ(setup(), 0);
    // With no earlier values the order is that of creation: KORVEL_INC first, then Path.
    EXPECT_EQ(read_all(key_file), "KORVEL REGISTRY 1\ntext\tKORVEL_INC\t" + root +
                                      "\nexpand\tPath\t" + programs + "\n");
    EXPECT_EQ(read_all(env_file), std::string(header) + "KORVEL_INC=\"" + root +
                                      "\"\nPATH=\"${PATH}:" + programs + "\"\n");
    // A login shell reading the file would see both variables.
    const std::string check = "set -a; . '" + env_file + "'; test \"$KORVEL_INC\" = '" + root +
                              "' && case \":$PATH:\" in *':" + programs +
                              ":'*) exit 0;; esac; exit 1";
    write_all(folder + "/check.sh", check);
    EXPECT_EQ(shell("sh '" + folder + "/check.sh'"), 0);
}

TEST_F(Program, AnswersFromStandardInput) {
    struct Case {
        const char *input;
        bool yes;
    } const cases[] = {
        {"y\n", true}, {"Y\n", true},  {"yes\n", true},   {" YES \r\n", true},
        {"y", true},   {"n\n", false}, {"no\n", false},   {"maybe\ny\n", false},
        {"", false},   {"\n", false},  {"yess\n", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input);
        // Files left by an earlier yes would make the absence checks of a later no fail.
        ASSERT_EQ(shell("rm -rf '" + store + "' '" + folder + "/config'"), 0);
        // Declining is a normal end, so the status is 0 for both answers.
        EXPECT_EQ(setup(c.input), 0);
        if (c.yes) {
            EXPECT_EQ(read_all(out),
                      setup_question() + "Your environment has been successfully modified.\n");
            EXPECT_TRUE(exists(key_file));
            EXPECT_TRUE(exists(env_file));
        } else {
            // No changes nothing and shows no further message.
            EXPECT_EQ(read_all(out), setup_question());
            EXPECT_FALSE(exists(store));
            EXPECT_FALSE(exists(env_file));
        }
    }
}

TEST_F(Program, AnsweringNoToTheRemovalKeepsEverything) {
    write_key("text\tKORVEL_INC\t" + root + "\nexpand\tPath\t" + programs + "\n");
    const std::string before = read_all(key_file);
    EXPECT_EQ(removal("n\n"), 0);
    EXPECT_EQ(read_all(out), removal_question());
    EXPECT_EQ(read_all(key_file), before);
    // The file was absent before, so its absence shows that a no does not even rewrite it from the
    // unchanged key.
    EXPECT_FALSE(exists(env_file));
}

TEST_F(Program, OnATerminalTheCaptionComesFirstAndTheQuestionIsAskedAgain) {
    if (shell("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script program";
    // script gives the program a terminal; the answers are typed ahead.
    write_all(folder + "/in.txt", "maybe\ny\n");
    // With -e, script returns the status of the program it runs; -q drops its own messages and
    // /dev/null takes the typescript.
    EXPECT_EQ(shell("cd '" + folder + "' && HOME='" + folder + "' KORVEL_REGISTRY='" + store +
                    "' KORVEL_ENVIRONMENT_FILE='" + env_file + "' script -qec '" + programs +
                    "/envsetup' /dev/null <in.txt >'" + out + "' 2>&1"),
              0);
    std::string text;
    // The terminal turns each newline into carriage return and newline, so the returns are dropped
    // before comparing.
    for (char c : read_all(out))
        if (c != '\r') text += c;
    // Searched for, not compared whole, because the terminal may echo the typed answers into the
    // output.
    EXPECT_NE(text.find("Korvel Inc. Environment\n\n" + setup_question()), std::string::npos)
        << text;
    EXPECT_NE(text.find("Korvel Inc. Environment\n\nYour environment has been successfully "
                        "modified.\n"),
              std::string::npos)
        << text;
    // "maybe" is refused and "y" accepted, which makes two prompts.
    std::size_t prompts = 0;
    for (std::size_t at = text.find("Yes or No? "); at != std::string::npos;
         at = text.find("Yes or No? ", at + 1))
        ++prompts;
    EXPECT_EQ(prompts, 2u) << text;
    EXPECT_TRUE(exists(key_file));
}

TEST_F(Program, EnvremoveMayBeASymbolicLink) {
    write_key("text\tKORVEL_INC\t" + root + "\nexpand\tPath\t/bin;" + programs + "\n");
    // Both names now lead to the same binary, so the name it is called by has to select removal.
    ASSERT_EQ(shell("cd '" + programs + "' && rm envremove && ln -s envsetup envremove"), 0);
    EXPECT_EQ(removal(), 0);
    EXPECT_EQ(read_all(key_file), "KORVEL REGISTRY 1\nexpand\tPath\t/bin\n");
}

TEST_F(Program, FoundOnThePathByItsName) {
    write_all(folder + "/in.txt", "y\n");
    // The shell passes the bare name without a directory, so the program cannot get its folder
    // from that name alone. The test directory stands first in PATH to win over an installed copy.
    EXPECT_EQ(shell("cd '" + folder + "' && PATH='" + programs + "':\"$PATH\" KORVEL_REGISTRY='" +
                    store + "' KORVEL_ENVIRONMENT_FILE='" + env_file + "' envsetup <in.txt >'" +
                    out + "' 2>&1"),
              0);
    EXPECT_EQ(read_all(out),
              setup_question() + "Your environment has been successfully modified.\n");
}

TEST_F(Program, HeatrixChoosesTheHighestRelease) {
    // The names differ in case, and heatrix9.zip is a regular file whose 9 would beat 2.0 if it
    // were counted as a release.
    ASSERT_EQ(shell("mkdir '" + root + "/heatrix1.2' '" + root + "/Heatrix2.0' && touch '" + root +
                    "/heatrix9.zip'"),
              0);
    EXPECT_EQ(setup("y\n", "-heatrix"), 0);
    const std::string heatrix = root + "/Heatrix2.0/ntx86";
    EXPECT_EQ(read_all(out), "The following modifications will be made to your environment:\n\n"
                             "HEATRIX_ROOT=" +
                                 heatrix + "\nPATH appended with " + heatrix +
                                 "/bin\n\nModify environment?\n"
                                 "Your environment has been successfully modified.\n");
    EXPECT_EQ(read_all(key_file), "KORVEL REGISTRY 1\ntext\tHEATRIX_ROOT\t" + heatrix +
                                      "\nexpand\tPath\t" + heatrix + "/bin\n");
}

TEST_F(Program, FailuresEndWithOneAndChangeNothing) {
    // Not installed below an ntbin directory.
    EXPECT_EQ(run(bin_dir() + "/envsetup", "y\n"), 1);
    EXPECT_EQ(read_all(out), "Unable to find KORVELINC directory.\n");
    EXPECT_FALSE(exists(store));

    // No heatrix directory.
    EXPECT_EQ(setup("y\n", "-heatrix"), 1);
    EXPECT_EQ(read_all(out), "Unable to find Heatrix directory.\n");
    EXPECT_FALSE(exists(store));

    // A registry file that is not a key is left alone.
    ASSERT_EQ(shell("mkdir -p '" + store + "/HKEY_CURRENT_USER'"), 0);
    write_all(key_file, "not a key\n");
    EXPECT_EQ(setup(), 1);
    // The question appears before the error, so the key is opened only after a yes. The two
    // failures above end before any question.
    EXPECT_EQ(read_all(out), setup_question() +
                                 "Unable to open your registry.\n"
                                 "Your environment has not been properly modified.\n");
    EXPECT_EQ(read_all(key_file), "not a key\n");
    EXPECT_FALSE(exists(env_file));
}

TEST_F(Program, AnEnvironmentFileThatCannotBeWrittenIsNamed) {
    // The environment.d folder would have to be below a regular file.
    write_all(folder + "/blocker", "");
    write_all(folder + "/in.txt", "y\n");
    // A folder cannot be created below a regular file even by root, whereas permission bits would
    // not stop root.
    EXPECT_EQ(shell("cd '" + folder + "' && HOME='" + folder + "' KORVEL_REGISTRY='" + store +
                    "' KORVEL_ENVIRONMENT_FILE='" + folder + "/blocker/korvel.conf' '" + programs +
                    "/envsetup' <in.txt >'" + out + "' 2>'" + err + "'"),
              1);
    EXPECT_EQ(read_all(out), setup_question() +
                                 "New sessions may not see the change of your environment.\n"
                                 "Your environment has not been properly modified.\n");
    // The registry itself was changed.
    EXPECT_EQ(read_all(key_file), "KORVEL REGISTRY 1\ntext\tKORVEL_INC\t" + root +
                                      "\nexpand\tPath\t" + programs + "\n");
}

} // namespace
