// The built program: command line, file naming, messages, statuses, golden
// case and data files, and the safety of the named outputs.
#include "korvel_version.h"
#include "vsk2kv/tests/test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace vsk2kv_test;
namespace fs = std::filesystem;

namespace {

fs::path source_dir() {
    // The environment variable lets a built test find its data elsewhere; unset or empty, the path
    // fixed at build time is used.
    const char *env = std::getenv("KV_SOURCE_DIR");
    return env != nullptr && *env != '\0' ? fs::path(env) : fs::path(KV_SOURCE_DIR);
}

fs::path data(const std::string &name) {
    return source_dir() / "tests" / "data" / name;
}
fs::path golden(const std::string &name) {
    return source_dir() / "tests" / "golden" / name;
}

void copy_in(const Temp_Dir &dir, const std::string &from, const std::string &to) {
    fs::copy_file(data(from), dir / to, fs::copy_options::overwrite_existing);
}

// Names in the folder other than the ones listed (left-over temporary files).
std::vector<std::string> others(const Temp_Dir &dir, std::vector<std::string> known) {
    // Looks at the top level of the folder only, and reports extra names but not missing ones.
    // Tests that need a file to exist must check that themselves.
    std::vector<std::string> out;
    for (const auto &entry : fs::directory_iterator(dir.path)) {
        std::string name = entry.path().filename().string();
        if (std::find(known.begin(), known.end(), name) == known.end()) out.push_back(name);
    }
    return out;
}

// One run that must fail: its arguments, the whole text expected on standard error, and the exit
// status.
struct Usage_Case {
    std::vector<std::string> args;
    std::string error; // %P stands for the program name
    int status;
};

// Replaces each %P, since a usage message names the program twice: before the complaint and in the
// usage line.
std::string with_program(std::string text) {
    for (std::size_t at = text.find("%P"); at != std::string::npos; at = text.find("%P"))
        text.replace(at, 2, program());
    return text;
}

// The rows also fix the order of the checks. The suffix is tested before the file is looked for,
// and an upper-case suffix is reported in lower case. Options are read up to the session name, so
// a --help after it is ignored.
TEST(CommandLine, UsageAndNameErrors) {
    const Usage_Case cases[] = {
        {{"-x", "case.rea"}, "%P: unrecognized argument (-x). Usage:\n%P [-c] sessionfile\n", 1},
        {{"-c", "-"}, "%P: unrecognized argument (-). Usage:\n%P [-c] sessionfile\n", 1},
        {{"-c"}, "%P: not enough arguments. Usage:\n%P [-c] sessionfile\n", 1},
        {{}, "%P: not enough arguments. Usage:\n%P [-c] sessionfile\n", 1},
        {{"case.Rea"}, "Read File must end in .rea\n", 1},
        {{"case"}, "Read File must end in .rea\n", 1},
        {{"case.rea.bak"}, "Read File must end in .rea\n", 1},
        {{"missing.rea"}, "\nCannot find file missing.rea in current directory\n", 1},
        {{"-c", "missing.REA"}, "\nCannot find file missing.rea in current directory\n", 1},
        // Only the exact words --help and --version among the leading
        // options ask for the usage or the version.
        {{"--helpx", "case.rea"},
         "%P: unrecognized argument (--helpx). Usage:\n%P [-c] sessionfile\n",
         1},
        {{"--Version"}, "%P: unrecognized argument (--Version). Usage:\n%P [-c] sessionfile\n", 1},
        {{"-x", "--help"}, "%P: unrecognized argument (-x). Usage:\n%P [-c] sessionfile\n", 1},
        {{"missing.rea", "--help"}, "\nCannot find file missing.rea in current directory\n", 1},
    };
    for (const Usage_Case &c : cases) {
        Temp_Dir dir;
        Run_Result r = run(dir.path, c.args);
        std::string shown;
        for (const std::string &a : c.args)
            shown += a + " ";
        EXPECT_EQ(r.error, with_program(c.error)) << shown;
        EXPECT_EQ(r.status, c.status) << shown;
        // With nothing listed as known, the folder must still be empty: a refused command line
        // creates no file.
        EXPECT_TRUE(others(dir, {}).empty()) << shown;
    }
}

// A request is answered as soon as it is met. The -x after --help is therefore not refused, and
// --version does not look for missing.rea. The reverse order, -x before --help, is an error in the
// test above.
TEST(CommandLine, HelpAndVersionOnStandardOutput) {
    struct Request_Case {
        std::vector<std::string> args;
        std::string output; // %P stands for the program name
    };
    // Taken from the version header, so that a new version number needs no change here.
    const std::string version = std::string("vsk2kv ") + korvel::version + "\n";
    const Request_Case cases[] = {
        {{"--help"}, "Usage:\n%P [-c] sessionfile\n"},
        {{"--version"}, version},
        {{"-c", "--help", "-x"}, "Usage:\n%P [-c] sessionfile\n"},
        {{"--version", "missing.rea"}, version},
    };
    for (const Request_Case &c : cases) {
        Temp_Dir dir;
        Run_Result r = run(dir.path, c.args);
        EXPECT_EQ(r.output, with_program(c.output)) << c.args[0];
        EXPECT_EQ(r.error, "") << c.args[0];
        EXPECT_EQ(r.status, 0) << c.args[0];
        EXPECT_TRUE(others(dir, {}).empty()) << c.args[0];
    }
}

TEST(CommandLine, HelpThatCannotBeWrittenIsAFailure) {
    // Linux offers /dev/full, where each write fails for lack of space. Systems without it skip
    // the test.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    Temp_Dir dir;
    const fs::path err = dir / "err";
    // Run through the shell because standard output itself must be sent to the device. The quotes
    // keep a path with spaces in one piece.
    const std::string command = "'" + program() + "' --version >/dev/full 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    // An assertion, because the exit status below has a meaning only if the program ended
    // normally.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(read_file(err),
              program() + ": cannot write standard output: No space left on device\n");
}

// One successful run. The field flag says whether the .fld file is supplied, and a null
// data_golden means that no .dat file may appear.
struct Golden_Case {
    const char *what;
    std::vector<std::string> args;
    const char *session;
    bool field;
    const char *case_golden;
    const char *data_golden;
};

// Compares whole output files with stored ones. Several rows share a golden pair on purpose: -c
// and -cgs must give the same files, and so must ring.rea and ring.REA.
TEST(CommandLine, GoldenFiles) {
    const Golden_Case cases[] = {
        {"2-D ring with curved walls and two dumps",
         {"ring.rea"},
         "ring",
         true,
         "ring.cas",
         "ring.dat"},
        {"the same in centimetre units",
         {"-c", "ring.rea"},
         "ring",
         true,
         "ring_cgs.cas",
         "ring_cgs.dat"},
        {"-cgs is the same option",
         {"-cgs", "ring.rea"},
         "ring",
         true,
         "ring_cgs.cas",
         "ring_cgs.dat"},
        {"upper-case suffix names the lower-case file",
         {"ring.REA"},
         "ring",
         true,
         "ring.cas",
         "ring.dat"},
        {"later arguments are ignored",
         {"ring.rea", "-x", "more"},
         "ring",
         true,
         "ring.cas",
         "ring.dat"},
        {"without a field file only the case file",
         {"ring.rea"},
         "ring",
         false,
         "ring.cas",
         nullptr},
        {"3-D two groups with an interface", {"two.rea"}, "two", true, "two.cas", "two.dat"},
    };
    for (const Golden_Case &c : cases) {
        Temp_Dir dir;
        std::string base = c.session;
        copy_in(dir, base + ".rea", base + ".rea");
        // The field file is optional: without it the run still succeeds and writes the case file
        // alone.
        if (c.field) copy_in(dir, base + ".fld", base + ".fld");
        Run_Result r = run(dir.path, c.args);
        EXPECT_EQ(r.status, 0) << c.what << ": " << r.error;
        EXPECT_EQ(r.error, "") << c.what;
        EXPECT_EQ(read_file(dir / (base + ".cas")), read_file(golden(c.case_golden))) << c.what;
        if (c.data_golden != nullptr)
            EXPECT_EQ(read_file(dir / (base + ".dat")), read_file(golden(c.data_golden))) << c.what;
        else
            EXPECT_FALSE(fs::exists(dir / (base + ".dat"))) << c.what;
        // Inputs and expected outputs are the known names, so a temporary file left behind by the
        // run fails the check below.
        std::vector<std::string> known = {base + ".rea", base + ".cas"};
        if (c.field) {
            known.push_back(base + ".fld");
            known.push_back(base + ".dat");
        }
        EXPECT_TRUE(others(dir, known).empty()) << c.what;
    }
}

// No program is run here. The golden file itself must show both sides of the interface, under the
// same name and with the same vertices, so a regenerated two.cas is held to this too.
TEST(CommandLine, TwoGroupInterfaceInTheGoldenCase) {
    std::string text = read_file(golden("two.cas"));
    std::size_t first = text.find("(140 (0 1 1 4 0 4 internal-4)(\n1 2 6 5\n))\n");
    std::size_t second = text.find("(140 (1 2 1 4 0 4 internal-4)(\n1 2 6 5\n))\n");
    EXPECT_NE(first, std::string::npos);
    EXPECT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
    std::size_t lines = 0;
    for (std::size_t at = text.find("internal-4 1)())"); at != std::string::npos;
         at = text.find("internal-4 1)())", at + 1))
        ++lines;
    // Both sides have a face section, but the zone they share is declared once.
    EXPECT_EQ(lines, 1u);
}

TEST(CommandLine, CaseFileThatCannotBeCreated) {
    Temp_Dir dir;
    copy_in(dir, "ring.rea", "ring.rea");
    copy_in(dir, "ring.fld", "ring.fld");
    // A folder under the output's name cannot be opened as a file for writing.
    fs::create_directory(dir / "ring.cas");
    Run_Result r = run(dir.path, {"ring.rea"});
    EXPECT_EQ(r.error, "File ring.cas cannot be opened\n");
    // A parent process sees only the low eight bits of an exit status, so -1 arrives as 255.
    EXPECT_EQ(r.status, 255); // -1
    // Although a field file is present, a case file that cannot be opened also stops the data
    // file.
    EXPECT_FALSE(fs::exists(dir / "ring.dat"));
    EXPECT_TRUE(others(dir, {"ring.rea", "ring.fld", "ring.cas"}).empty());
}

// A plain open for writing waits until somebody reads the pipe. The run must give up with a
// message instead, or this test would hang.
TEST(CommandLine, CaseFileThatIsAPipeWithoutAReader) {
    Temp_Dir dir;
    copy_in(dir, "ring.rea", "ring.rea");
    // An assertion, since without the pipe the run would simply create ring.cas and test something
    // else.
    ASSERT_EQ(::mkfifo((dir / "ring.cas").c_str(), 0600), 0);
    Run_Result r = run(dir.path, {"ring.rea"});
    EXPECT_EQ(r.error, "File ring.cas cannot be opened\n");
    EXPECT_EQ(r.status, 255); // -1
    EXPECT_TRUE(others(dir, {"ring.rea", "ring.cas"}).empty());
}

// Outputs are written through links whose targets do not exist yet. One link is relative, which
// resolves against the folder of the link, and the other is absolute.
TEST(CommandLine, DanglingLinksAsOutputsMakeTheFilesTheyName) {
    Temp_Dir dir;
    copy_in(dir, "ring.rea", "ring.rea");
    copy_in(dir, "ring.fld", "ring.fld");
    fs::create_directory(dir / "real");
    fs::create_symlink("real/new.cas", dir / "ring.cas");
    fs::create_symlink(dir / "real" / "new.dat", dir / "ring.dat");
    Run_Result r = run(dir.path, {"ring.rea"});
    EXPECT_EQ(r.status, 0) << r.error;
    // The links must survive. Renaming a finished file over the name would replace the link and
    // leave the real folder empty.
    EXPECT_TRUE(fs::is_symlink(dir / "ring.cas"));
    EXPECT_TRUE(fs::is_symlink(dir / "ring.dat"));
    EXPECT_EQ(read_file(dir / "real" / "new.cas"), read_file(golden("ring.cas")));
    EXPECT_EQ(read_file(dir / "real" / "new.dat"), read_file(golden("ring.dat")));
    EXPECT_TRUE(others(dir, {"ring.rea", "ring.fld", "ring.cas", "ring.dat", "real"}).empty());
}

// Unlike a case file that cannot be opened, this failure leaves the other output in place: the
// case file is complete and the status is 1 instead of 255.
TEST(CommandLine, DataFileThatCannotBeCreated) {
    Temp_Dir dir;
    copy_in(dir, "ring.rea", "ring.rea");
    copy_in(dir, "ring.fld", "ring.fld");
    fs::create_directory(dir / "ring.dat");
    Run_Result r = run(dir.path, {"ring.rea"});
    EXPECT_EQ(r.error, "Error opening data file\n");
    EXPECT_EQ(r.status, 1); // the run reported an error
    EXPECT_EQ(read_file(dir / "ring.cas"), read_file(golden("ring.cas")));
}

// The field file is read before an output is replaced, so the old case file must come through
// unchanged.
TEST(CommandLine, FieldFileThatCannotBeRead) {
    Temp_Dir dir;
    copy_in(dir, "ring.rea", "ring.rea");
    fs::create_directory(dir / "ring.fld");
    write_file(dir / "ring.cas", "old case\n");
    Run_Result r = run(dir.path, {"ring.rea"});
    EXPECT_EQ(r.error, "Cannot read field file ring.fld: Is a directory\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read_file(dir / "ring.cas"), "old case\n");
    EXPECT_TRUE(others(dir, {"ring.rea", "ring.fld", "ring.cas"}).empty());
}

TEST(CommandLine, PipesWithoutAWriterReadAsEmpty) {
    // A named pipe that nobody writes to must not keep the run waiting: it
    // reads as an empty file, and a field file without a dump writes nothing.
    {
        Temp_Dir dir;
        copy_in(dir, "ring.rea", "ring.rea");
        ASSERT_EQ(::mkfifo((dir / "ring.fld").c_str(), 0600), 0);
        Run_Result r = run(dir.path, {"ring.rea"});
        EXPECT_EQ(r.status, 1) << r.error;
        EXPECT_EQ(r.error, "Field file ring.fld has no dump\n");
        // ring.cas is not among the known names, so this also checks that no case file was
        // written.
        EXPECT_TRUE(others(dir, {"ring.rea", "ring.fld"}).empty());
    }
    {
        Temp_Dir dir;
        // The same for the session: the empty pipe counts as a file of 0 cards, and the first card
        // the reader misses is number 3.
        ASSERT_EQ(::mkfifo((dir / "ring.rea").c_str(), 0600), 0);
        Run_Result r = run(dir.path, {"ring.rea"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.error,
                  "Session file ring.rea has 0 cards: card 3 (dimension) is past its end\n");
        EXPECT_TRUE(others(dir, {"ring.rea"}).empty());
    }
}

// On Linux a folder can be opened for reading and fails only at the first read, so this covers the
// error of the read itself.
TEST(CommandLine, SessionThatCannotBeRead) {
    Temp_Dir dir;
    fs::create_directory(dir / "ring.rea");
    Run_Result r = run(dir.path, {"ring.rea"});
    EXPECT_EQ(r.error, "Cannot read session file ring.rea: Is a directory\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(others(dir, {"ring.rea"}).empty());
}

TEST(CommandLine, WriteErrorsAreReported) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    for (const char *target : {"ring.cas", "ring.dat"}) {
        Temp_Dir dir;
        copy_in(dir, "ring.rea", "ring.rea");
        copy_in(dir, "ring.fld", "ring.fld");
        // The link opens without trouble and the writing then fails, which separates this message
        // from the ones for files that cannot be opened. Each output is tried in turn.
        fs::create_symlink("/dev/full", dir / target);
        Run_Result r = run(dir.path, {"ring.rea"});
        EXPECT_EQ(r.status, 1) << target;
        std::string kind = std::string(target) == "ring.cas" ? "case" : "data";
        EXPECT_EQ(r.error,
                  "Error writing " + kind + " file " + target + ": No space left on device\n")
            << target;
    }
}

TEST(CommandLine, CaseWriteErrorKeepsTheOldDataFile) {
    // The data file is complete before the case file, but it must not
    // replace the old one when the case file then cannot be written.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    Temp_Dir dir;
    copy_in(dir, "ring.rea", "ring.rea");
    copy_in(dir, "ring.fld", "ring.fld");
    {
        // The block closes the stream, so the old text is in the file before the program starts.
        std::ofstream old(dir / "ring.dat", std::ios::binary);
        old << "old data\n";
    }
    fs::create_symlink("/dev/full", dir / "ring.cas");
    Run_Result r = run(dir.path, {"ring.rea"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.error, "Error writing case file ring.cas: No space left on device\n");
    EXPECT_EQ(read_file(dir / "ring.dat"), "old data\n");
    // The data file that was prepared but not used must be gone as well.
    EXPECT_TRUE(others(dir, {"ring.rea", "ring.fld", "ring.dat", "ring.cas"}).empty());
}

// Each row spoils one input, and both old outputs must survive. The errors are therefore found
// before either file is replaced.
TEST(CommandLine, FailedRunsKeepTheOldOutputs) {
    struct Case {
        const char *what;
        std::string session, field;
        const char *message;
    };
    std::string session = read_file(data("ring.rea"));
    std::string field = read_file(data("ring.fld"));
    // The inputs are derived from the golden session: cut in half, with 300 characters missing
    // from the field, or with the field of a session of 2 elements instead of 6. ring.fld must
    // stay longer than 300 characters, or the subtraction wraps round and nothing is cut off.
    // Blank lines count as an empty field file.
    const Case cases[] = {
        {"session cut short", session.substr(0, session.size() / 2), field, "is past its end"},
        {"field dump cut short", session, field.substr(0, field.size() - 300),
         "has no readable value"},
        {"field of another session", session, read_file(data("two.fld")),
         "dump 1 has 2 elements, the session has 6"},
        {"empty field file", session, "", "Field file ring.fld has no dump\n"},
        {"field file of blank lines", session, "\n   \n\n", "Field file ring.fld has no dump\n"},
    };
    for (const Case &c : cases) {
        Temp_Dir dir;
        write_file(dir / "ring.rea", c.session);
        write_file(dir / "ring.fld", c.field);
        write_file(dir / "ring.cas", "old case\n");
        write_file(dir / "ring.dat", "old data\n");
        Run_Result r = run(dir.path, {"ring.rea"});
        EXPECT_EQ(r.status, 1) << c.what;
        // Only a part of the message is compared, since some rows give just the telling words and
        // not the whole line.
        EXPECT_NE(r.error.find(c.message), std::string::npos) << c.what << ": " << r.error;
        EXPECT_EQ(read_file(dir / "ring.cas"), "old case\n") << c.what;
        EXPECT_EQ(read_file(dir / "ring.dat"), "old data\n") << c.what;
        EXPECT_TRUE(others(dir, {"ring.rea", "ring.fld", "ring.cas", "ring.dat"}).empty())
            << c.what;
    }
}

// The counterpart of the test above: with good inputs the same old files must be replaced
// completely, with nothing of their text left.
TEST(CommandLine, SuccessReplacesTheOldOutputs) {
    Temp_Dir dir;
    copy_in(dir, "ring.rea", "ring.rea");
    copy_in(dir, "ring.fld", "ring.fld");
    write_file(dir / "ring.cas", "old case\n");
    write_file(dir / "ring.dat", "old data\n");
    Run_Result r = run(dir.path, {"ring.rea"});
    EXPECT_EQ(r.status, 0) << r.error;
    EXPECT_EQ(read_file(dir / "ring.cas"), read_file(golden("ring.cas")));
    EXPECT_EQ(read_file(dir / "ring.dat"), read_file(golden("ring.dat")));
}

// The case file goes beside the session, not into the folder the program was started in. No field
// file is supplied, so only the case file is compared.
TEST(CommandLine, SessionInAnotherFolder) {
    Temp_Dir dir;
    fs::create_directory(dir / "sub");
    copy_in(dir, "two.rea", "sub/two.rea");
    Run_Result r = run(dir.path, {"sub/two.rea"});
    EXPECT_EQ(r.status, 0) << r.error;
    EXPECT_EQ(read_file(dir / "sub" / "two.cas"), read_file(golden("two.cas")));
}

} // namespace
