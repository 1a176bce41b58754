// The driver: command line, default extensions, form detection, opening
// the input files, the usage text, and whole runs of the real program.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include "kv42vux4/driver.h"
#include "kv42vux4/messages.h"
#include "kv42vux4/tests/fixture_writer.h"
#include "korvel_version.h"
#include "testing/program_run.h"
#include "testing/scratch_folder.h"

using namespace kv42vux4;
using namespace kv42vux4::fixtures;

namespace {

// Holds the message sink for as long as the object lives. The destructor sets it to null and does
// not put back an earlier sink, so two captures must not overlap. Tests that need a fresh, empty
// text open a block for each capture. The sink points at the member, so a copy would not receive
// any messages.
struct Capture {
    std::string text;
    Capture() { set_message_capture(&text); }
    ~Capture() { set_message_capture(nullptr); }
};

// A fresh directory for the files of one test.
class Scratch_Directory : public kv_test::Scratch_Folder {
  public:
    Scratch_Directory() : Scratch_Folder("kvread-test") {}
};

using kv_test::exists;
using kv_test::read_file;
using kv_test::Run_Result;

std::string program() {
    return kv_test::built_program("kv42vux4");
}

// Runs the program in `directory` with the arguments, standard input from
// `input` (a file name, or empty for /dev/null).
Run_Result run(const std::string &directory, const std::vector<std::string> &arguments,
               const std::string &input = "") {
    kv_test::Run_Options options;
    // The case, data and output names in the arguments are mostly bare, so the working directory
    // decides where they land. It also keeps the expected messages short: they show "missing.cas"
    // and not a full path.
    options.cwd = directory;
    if (!input.empty()) options.stdin_path = input;
    return kv_test::run_program(program(), arguments, options);
}

// Compared byte for byte, both with print_usage directly and with the output of real runs. The
// literals are joined by the compiler, so the sentence starting "Convert" and the -d entry are one
// line each, and the first "\n" is a blank line that counts among the eight.
const std::string usage_text =
    "\n"
    "Convert a Korvel/V4 case file and optional data file or Blokra grid "
    "file to Korvel/VUX 4.\n"
    "\n"
    "Usage: kv42vux4 [-d datafile] [infile [outfile]]\n"
    "\n"
    " -d datafile Read and write a data file in addition to the case "
    "file.\n"
    " infile  Input case filename. Default is standard input.\n"
    " outfile Output filename. Default is standard output.\n";

// Builds the six-line message for a failed open as the program runs produce it, with STATUS fixed
// to OLD. Numbers fill a field of eight, so channel 10 is printed as six blanks and "10".
// FailureWritesTheSixLines spells its text out by itself because it also needs NEW and UNKNOWN.
std::string open_error_lines(const std::string &name, int channel, const char *form, int iostat) {
    return "ERROR DETECTED WHILE OPENING FILE:\n       NAME = " + name +
           "\n       UNIT = " + right_aligned(channel, 8) + "\n       FORM = " + form +
           "\n     STATUS = OLD\n     IOSTAT = " + right_aligned(iostat, 8) + "\n";
}

} // namespace

// ---------------------------------------------------------------------------
// Command line.

struct Command_Line_Case {
    const char *what;
    std::vector<std::string> arguments;
    Command_Line_Request request;
    // Compared only when the request is command_line_run. In the usage, help and version rows the
    // empty strings are fillers and say nothing about what the parser leaves in the settings.
    const char *input, *output, *data;
    bool data_flag;
};

// GoogleTest finds this by the namespace of its argument, so it has to stay in the same namespace
// as the struct. A failing row is then shown by its label and not as a dump of bytes.
void PrintTo(const Command_Line_Case &c, std::ostream *os) {
    *os << c.what;
}

class Command_Line : public ::testing::TestWithParam<Command_Line_Case> {};

TEST_P(Command_Line, FillsTheRunSettings) {
    const Command_Line_Case &c = GetParam();
    Run_Options o;
    ASSERT_EQ(parse_command_line(c.arguments, o), c.request) << c.what;
    // Reached only if the request is the expected one, since the assertion above ends the test
    // otherwise. After any request but a run, the contents of the settings are left unspecified
    // here.
    if (c.request != command_line_run) return;
    EXPECT_EQ(o.input_name, c.input) << c.what;
    EXPECT_EQ(o.output_name, c.output) << c.what;
    EXPECT_EQ(o.data_name, c.data) << c.what;
    EXPECT_EQ(o.data_flag, c.data_flag) << c.what;
}

// The rows fix a scan from left to right in which the first deciding argument wins: {"-x",
// "--help"} is a usage error, while {"in.cas", "out", "--help"} is help. The argument after -d is
// taken as the data name whatever it looks like, so {"-d", "-x", "in"} gives data "-x" and input
// "in". A -d at the end sets the flag and leaves the name empty, which the program must deal with
// later.
INSTANTIATE_TEST_SUITE_P(
    Arguments, Command_Line,
    ::testing::Values(
        Command_Line_Case{"none", {}, command_line_run, "-", "-", "", false},
        Command_Line_Case{"input only", {"in.cas"}, command_line_run, "in.cas", "-", "", false},
        Command_Line_Case{
            "input and output", {"in.cas", "out"}, command_line_run, "in.cas", "out", "", false},
        Command_Line_Case{"data first",
                          {"-d", "data.dat", "in.cas", "out"},
                          command_line_run,
                          "in.cas",
                          "out",
                          "data.dat",
                          true},
        Command_Line_Case{
            "data last", {"in.cas", "out", "-d"}, command_line_run, "in.cas", "out", "", true},
        Command_Line_Case{"lone d", {"-d"}, command_line_run, "-", "-", "", true},
        Command_Line_Case{"data name looking like an option",
                          {"-d", "-x", "in"},
                          command_line_run,
                          "in",
                          "-",
                          "-x",
                          true},
        Command_Line_Case{"unknown option", {"-x"}, command_line_usage, "", "", "", false},
        Command_Line_Case{"lone dash", {"-"}, command_line_usage, "", "", "", false},
        Command_Line_Case{
            "option with more letters", {"-dx", "in"}, command_line_usage, "", "", "", false},
        Command_Line_Case{"three names", {"a", "b", "c"}, command_line_usage, "", "", "", false},
        // --help and --version are read where an option is; what follows
        // them is not looked at.
        Command_Line_Case{"help", {"--help"}, command_line_help, "", "", "", false},
        Command_Line_Case{"version", {"--version"}, command_line_version, "", "", "", false},
        Command_Line_Case{
            "help after names", {"in.cas", "out", "--help"}, command_line_help, "", "", "", false},
        Command_Line_Case{"rest not looked at",
                          {"--version", "-x", "a", "b", "c"},
                          command_line_version,
                          "",
                          "",
                          "",
                          false},
        Command_Line_Case{
            "help as the data name", {"-d", "--help"}, command_line_run, "-", "-", "--help", true},
        Command_Line_Case{
            "usage error first", {"-x", "--help"}, command_line_usage, "", "", "", false},
        Command_Line_Case{"third name first",
                          {"a", "b", "c", "--version"},
                          command_line_usage,
                          "",
                          "",
                          "",
                          false},
        Command_Line_Case{"longer word", {"--helpx"}, command_line_usage, "", "", "", false},
        Command_Line_Case{"one dash", {"-help"}, command_line_usage, "", "", "", false},
        Command_Line_Case{"upper case", {"--Version"}, command_line_usage, "", "", "", false}),
    [](const auto &info) {
        // GoogleTest accepts only letters, digits and underscores in these names and needs them
        // unique. Blanks are the only characters replaced, so a new label must otherwise keep to
        // letters and digits: "lone dash" becomes "lone_dash".
        std::string n = info.param.what;
        for (char &ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

TEST(Usage, IsEightLinesExactly) {
    Capture capture;
    print_usage();
    EXPECT_EQ(capture.text, usage_text);
}

TEST(PrintLine, TrimsTrailingBlanksAndCutsTo131) {
    Capture capture;
    print_line("TEXT   ");
    print_line("   ");
    print_line(std::string(140, 'x'));
    // Shows that trimming comes before cutting. The text has 130 + 2 + 1 = 133 characters and ends
    // in z, so nothing is trimmed; the cut at 131 then leaves one blank at the end, and that blank
    // stays in the output.
    print_line(std::string(130, 'y') + "  z");
    EXPECT_EQ(capture.text,
              "TEXT\n\n" + std::string(131, 'x') + "\n" + std::string(130, 'y') + " \n");
}

// ---------------------------------------------------------------------------
// Names and forms.

struct Extension_Case {
    const char *name, *upper, *lower, *expected;
};

// The quotes make trailing blanks visible, as in the row "RUN7   ".
void PrintTo(const Extension_Case &c, std::ostream *os) {
    *os << '"' << c.name << '"';
}

class Default_Extension : public ::testing::TestWithParam<Extension_Case> {};

// Only the part after the last separator counts, both for finding a dot and for choosing the case.
// "DIR\\sub" gets ".cas" because of the small letters in "sub", and "runs/RUN7" gets ".DAT"
// although "runs" is in small letters. One small letter is enough for the lower form, as in
// "MyCase", while "7", which has no letters, gets the upper one. Trailing blanks go before the
// extension is added.
TEST_P(Default_Extension, IsAppendedOnlyWithoutOne) {
    const Extension_Case &c = GetParam();
    EXPECT_EQ(add_default_extension(c.name, c.upper, c.lower), c.expected) << c.name;
}

// No name function is passed, so GoogleTest numbers these tests. The names under test contain
// dots, slashes and backslashes, which are not allowed in test names.
INSTANTIATE_TEST_SUITE_P(
    Names, Default_Extension,
    ::testing::Values(Extension_Case{"MYCASE", ".CAS", ".cas", "MYCASE.CAS"},
                      Extension_Case{"mycase", ".CAS", ".cas", "mycase.cas"},
                      Extension_Case{"MyCase", ".CAS", ".cas", "MyCase.cas"},
                      Extension_Case{"dir.old\\mycase", ".CAS", ".cas", "dir.old\\mycase.cas"},
                      Extension_Case{"dir\\MYCASE", ".CAS", ".cas", "dir\\MYCASE.CAS"},
                      Extension_Case{"DIR\\sub", ".CAS", ".cas", "DIR\\sub.cas"},
                      Extension_Case{"dir.old/mycase", ".CAS", ".cas", "dir.old/mycase.cas"},
                      Extension_Case{"runs/RUN7", ".DAT", ".dat", "runs/RUN7.DAT"},
                      Extension_Case{"my.case", ".CAS", ".cas", "my.case"},
                      Extension_Case{"run7", ".DAT", ".dat", "run7.dat"},
                      Extension_Case{"RUN7", ".DAT", ".dat", "RUN7.DAT"},
                      Extension_Case{"RUN7   ", ".DAT", ".dat", "RUN7.DAT"},
                      Extension_Case{"7", ".DAT", ".dat", "7.DAT"}));

struct Form_Case {
    const char *what;
    // A std::string, because the bytes may include zeros. The "record length" row passes the
    // length 4 explicitly; built from the bare literal, the string would end at the first zero and
    // hold one byte.
    std::string bytes;
    // 1 means formatted, 0 unformatted and -1 unknown, the same values open_input_file takes as
    // its form argument.
    int form;
};

void PrintTo(const Form_Case &c, std::ostream *os) {
    *os << c.what;
}

class Detect_Form : public ::testing::TestWithParam<Form_Case> {};

// The rows pin the edges of the text range: 7, 9, 10, 13 and 32 in the fourth place count as text,
// while 6, 14, 31 and 200 do not. A file of three bytes has no fourth one and counts as
// unformatted, but an empty file, or one starting with byte 255, is unknown. In that last row the
// literal is split because "\xffbcd" would be read as one long hexadecimal escape.
TEST_P(Detect_Form, LooksAtTheFourthByte) {
    Scratch_Directory dir;
    const std::string path = dir.file("probe");
    ASSERT_TRUE(write_bytes(path, GetParam().bytes));
    EXPECT_EQ(detect_form(path), GetParam().form) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, Detect_Form,
    ::testing::Values(
        Form_Case{"marker", "#!korvel.1\n", 1},
        Form_Case{"record length", std::string("\x50\x00\x00\x00", 4), 0},
        Form_Case{"line feed fourth", "ab\n\ncd", 1},
        Form_Case{"carriage return fourth", "abc\r", 1}, Form_Case{"bell fourth", "abc\x07", 1},
        Form_Case{"tab fourth", "abc\t", 1}, Form_Case{"six fourth", "abc\x06", 0},
        Form_Case{"fourteen fourth", "abc\x0e", 0}, Form_Case{"thirty one fourth", "abc\x1f", 0},
        Form_Case{"blank fourth", "abc ", 1}, Form_Case{"high byte fourth", "abc\xc8", 0},
        Form_Case{"three bytes", "abc", 0}, Form_Case{"empty", "", -1},
        Form_Case{"first byte 255",
                  "\xff"
                  "bcd",
                  -1}),
    [](const auto &info) {
        std::string n = info.param.what;
        for (char &ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

TEST(DetectForm, MissingFileIsUnknown) {
    EXPECT_EQ(detect_form("/nonexistent/kvread/x"), -1);
}

// Names are used whole: a blank inside a name is part of it (only trailing
// blanks are dropped).
TEST(DetectForm, NameWithInnerBlanksIsUsedWhole) {
    Scratch_Directory dir;
    Case_Description d;
    ASSERT_TRUE(write_file(dir.file("my case.cas"), d, unformatted));
    ASSERT_TRUE(write_file(dir.file("my text.cas"), d, formatted));
    // A decoy: if the name were cut at its blank, the first check below would look at this file,
    // whose fourth byte is the "t" of "text", and get 1 where 0 is expected.
    ASSERT_TRUE(write_bytes(dir.file("my"), "text\n"));
    EXPECT_EQ(detect_form(dir.file("my case.cas")), 0);
    EXPECT_EQ(detect_form(dir.file("my text.cas")), 1);
    EXPECT_EQ(detect_form(dir.file("my case.cas") + "   "), 0);
}

TEST(OpenInputFile, FormMismatchIsReported) {
    Scratch_Directory dir;
    const std::string text = dir.file("text.cas"), binary = dir.file("binary.cas");
    Case_Description d;
    ASSERT_TRUE(write_file(text, d, formatted));
    ASSERT_TRUE(write_file(binary, d, unformatted));
    // One reader serves all three opens. The last one must succeed after two refusals, so a
    // refused open has to leave the reader usable.
    Record_Reader reader;
    {
        Capture capture;
        // Asks for form 0, unformatted, on a text file. The mismatch is found before any reading
        // by the caller and gives the result 1 with a message, unlike a failed open, which gives
        // the system's error number.
        EXPECT_EQ(open_input_file(reader, text, 10, 0, 0, true), 1);
        EXPECT_EQ(capture.text, "FILE WAS SPECIFIED AS UNFORMATTED, BUT APPEARS TO BE FORMATTED.\n"
                                "READ COMMAND ABORTED.\n");
    }
    {
        Capture capture;
        EXPECT_EQ(open_input_file(reader, binary, 10, 1, 0, true), 1);
        EXPECT_EQ(capture.text, "FILE WAS SPECIFIED AS FORMATTED, BUT APPEARS TO BE UNFORMATTED.\n"
                                "READ COMMAND ABORTED.\n");
    }
    {
        Capture capture;
        EXPECT_EQ(open_input_file(reader, binary, 10, 0, 0, true), 0);
        EXPECT_TRUE(reader.is_open());
        EXPECT_EQ(reader.form(), unformatted);
        EXPECT_EQ(capture.text, "");
    }
}

TEST(OpenInputFile, FailureWritesTheSixLines) {
    struct Case {
        int form, status;
        const char *form_word, *status_word;
    };
    // Status 0 is printed as OLD, 2 as UNKNOWN and 5 as NEW, and the unknown form -1 is reported
    // as FORMATTED. The folder itself does not exist, so even an open that would create the file
    // fails with ENOENT, which is the 2 in the IOSTAT line.
    for (const Case &c : {Case{1, 0, "FORMATTED", "OLD"}, Case{0, 0, "UNFORMATTED", "OLD"},
                          Case{-1, 0, "FORMATTED", "OLD"}, Case{1, 5, "FORMATTED", "NEW"},
                          Case{1, 2, "FORMATTED", "UNKNOWN"}}) {
        Record_Reader reader;
        Capture capture;
        const std::string name = "/nonexistent/kvread/none.cas";
        int result = open_input_file(reader, name, 11, c.form, c.status, true);
        EXPECT_EQ(result, ENOENT);
        EXPECT_EQ(capture.text, "ERROR DETECTED WHILE OPENING FILE:\n       NAME = " + name +
                                    "\n       UNIT =       11\n       FORM = " + c.form_word +
                                    "\n     STATUS = " + c.status_word +
                                    "\n     IOSTAT =        2\n");
    }
}

TEST(OpenInputFile, ScratchAndNewFiles) {
    Scratch_Directory dir;
    Record_Reader reader;
    Capture capture;
    // With an empty name and status -1 the reader opens on an empty scratch file, so the first
    // read meets the end of the file at once.
    EXPECT_EQ(open_input_file(reader, "", 12, 1, -1, false), 0);
    std::int32_t v = 0;
    EXPECT_EQ(reader.read_statement(Layout::integer_lines, {integers(&v, 1)}), status_end_of_file);
    // The order of the next calls matters. Status 5 demands a file that does not exist yet, so
    // this call creates it, the repeated call fails with EEXIST, and status 2 then accepts the
    // file left behind.
    EXPECT_EQ(open_input_file(reader, dir.file("new"), 12, 1, 5, false), 0);
    EXPECT_TRUE(exists(dir.file("new")));
    EXPECT_EQ(open_input_file(reader, dir.file("new"), 12, 1, 5, false), EEXIST);
    EXPECT_EQ(open_input_file(reader, dir.file("new"), 12, 1, 2, false), 0);
}

// ---------------------------------------------------------------------------
// Whole runs of the program.

class Program_Run : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture object for each test, so files never carry over from one
    // test to the next. Within a test, loops do reuse the directory and overwrite their input
    // files.
    Scratch_Directory dir;
    // Returns the full path, which the tests that feed the file through standard input pass on to
    // run. The check is an EXPECT because the ASSERT macros can only be used in functions
    // returning void.
    std::string write_case(const std::string &name, const Case_Description &d, Form form) {
        EXPECT_TRUE(write_file(dir.file(name), d, form));
        return dir.file(name);
    }
};

TEST_F(Program_Run, UsageErrorsEndWithStatusOne) {
    // Only the first element names its type: it fixes the element type of the list, and the other
    // braces are converted to it. The entry "-h" makes sure that no short form of --help is
    // accepted.
    for (const std::vector<std::string> &arguments :
         {std::vector<std::string>{"-x"}, {"-"}, {"a", "b", "c"}, {"-h"}}) {
        Run_Result r = run(dir.path(), arguments);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, usage_text);
        EXPECT_EQ(r.out, "");
    }
}

// Requested help is a success on standard output, while the same text after a usage error goes to
// standard error with status 1. The input named before --version does not exist, and the empty
// error text shows that it is not opened.
TEST_F(Program_Run, HelpAndVersionAreWrittenOnStandardOutput) {
    Run_Result help = run(dir.path(), {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, usage_text);
    EXPECT_EQ(help.err, "");
    Run_Result version = run(dir.path(), {"in.cas", "--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("kv42vux4 ") + korvel::version + "\n");
    EXPECT_EQ(version.err, "");
}

TEST_F(Program_Run, HelpThatCannotBeWrittenIsAFailure) {
    // Every write to /dev/full fails with "No space left on device", so the program has to check
    // that its output really got out. The shell is needed for the redirections, and the quotes
    // keep paths with blanks in one piece.
    const std::string command = "'" + program() + "' --help >/dev/full 2>'" + dir.file("err") + "'";
    const int status = std::system(command.c_str());
    // std::system returns a wait status and not the exit code, so the exit code may be taken out
    // only after it is known that the process ended normally.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(read_file(dir.file("err")),
              "Error: couldn't write to standard output (No space left on device).\n");
}

TEST_F(Program_Run, MissingCaseFileGetsTheDefaultExtensionInItsMessage) {
    struct Case {
        const char *argument, *opened;
    };
    for (const Case &c : {Case{"MISSING", "MISSING.CAS"}, Case{"missing", "missing.cas"},
                          Case{"my.case", "my.case"}}) {
        Run_Result r = run(dir.path(), {c.argument});
        EXPECT_EQ(r.status, 1);
        // The whole error text is compared, so nothing may be printed before the failed open; in
        // particular the "READING CASE FILE" line must come after a successful one.
        EXPECT_EQ(r.err, open_error_lines(c.opened, 10, "FORMATTED", 2) +
                             "ERROR OPENING INPUT CASE FILE:  " + c.opened + "\n");
    }
}

TEST_F(Program_Run, NameWithoutExtensionFindsTheCaseFile) {
    Case_Grid g = walled_grid(2, 40);
    write_case("mycase.cas", structured_case(g), formatted);
    Run_Result r = run(dir.path(), {"mycase", "out"});
    // Only the line with the completed name matters here. The grid is two wide, which the next
    // test shows to be an invalid mesh, so the exit status is left unchecked.
    EXPECT_NE(r.err.find("READING CASE FILE: mycase.cas\n"), std::string::npos) << r.err;
}

TEST_F(Program_Run, ThinGridIsAnInvalidMeshAndNothingIsWritten) {
    for (Form form : {formatted, unformatted}) {
        for (auto [ni, nj] : {std::pair{2, 40}, std::pair{40, 2}}) {
            Case_Grid g = walled_grid(ni, nj);
            write_case("thin.cas", structured_case(g), form);
            Run_Result r = run(dir.path(), {"thin.cas", "thin_out"});
            EXPECT_EQ(r.status, 1);
            const std::string tail = "CASE FILE READ.\nERROR:  INVALID MESH\n";
            // Guards the subtraction below: with a shorter text the unsigned difference would wrap
            // to a huge position and substr would throw, hiding the actual message.
            ASSERT_GE(r.err.size(), tail.size());
            EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail) << r.err;
            EXPECT_FALSE(exists(dir.file("thin_out.cas")));
            EXPECT_EQ(r.out, "");
        }
    }
}

TEST_F(Program_Run, FileThatIsNotACaseIsReported) {
    // The fourth byte is the "t" of "just", so the form is detected as text and the file opens
    // normally. The failure then comes from the missing marker and not from the open.
    ASSERT_TRUE(write_bytes(dir.file("plain.cas"), "just some text\n"));
    Run_Result r = run(dir.path(), {"plain.cas", "plain_out"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "FILE MARKER #!korvel.1       NOT FOUND.\n"
                     "plain.cas IS NOT A VALID CASE OR GRID FILE.\n"
                     "ERROR:  INVALID MESH\n");
}

TEST_F(Program_Run, EmptyInputFileIsAReadError) {
    ASSERT_TRUE(write_bytes(dir.file("empty.cas"), ""));
    Run_Result r = run(dir.path(), {"empty.cas"});
    EXPECT_EQ(r.status, 1);
    // The form of an empty file is unknown, yet it is opened and fails only at the first read. No
    // section has been seen, so the ID is 0 and the label empty, and the word CASE is absent from
    // the first line, unlike in a read that fails later on.
    EXPECT_EQ(r.err, "ERROR READING   FILE (IOSTAT =     -1).\n"
                     "SECTION ID=     0, LABEL=\"\"\n"
                     "ABORTING READ.\n"
                     "ERROR:  INVALID MESH\n");
}

TEST_F(Program_Run, OversizedGridGivesTheMemoryMessageAndStatusOne) {
    for (Form form : {formatted, unformatted}) {
        Case_Description d;
        d.sections.push_back(file_information("CASE"));
        // Declares 2500 * 2500 * 2500 = 15,625,000,000 cells, more than a 32-bit count can hold.
        // No cell data follows, so the file stays tiny and the size alone has to trigger the
        // message.
        d.sections.push_back(grid_size(1, 1, 3, 2500, 2500, 2500));
        write_case("huge.cas", d, form);
        Run_Result r = run(dir.path(), {"huge.cas", "huge_out"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("ERROR: COULDN'T ALLOCATE ENOUGH MEMORY.\n"), std::string::npos)
            << r.err;
        EXPECT_FALSE(exists(dir.file("huge_out.cas")));
    }
}

TEST_F(Program_Run, CaseFromStandardInput) {
    Case_Grid g = walled_grid(2, 40);
    const std::string path = write_case("stdin.cas", structured_case(g), formatted);
    Run_Result r = run(dir.path(), {}, path);
    EXPECT_EQ(r.status, 1);
    // "READING CASE FILE: -" has 20 characters, and the line feed makes 21. The dash is the name
    // the command line gives to standard input.
    EXPECT_EQ(r.err.substr(0, 21), "READING CASE FILE: -\n") << r.err;
}

TEST_F(Program_Run, NoArgumentsReadStandardInputAndWriteStandardOutput) {
    for (Form form : {formatted, unformatted}) {
        const std::string path = write_case("piped.cas", structured_case(walled_grid(4, 3)), form);
        Run_Result r = run(dir.path(), {}, path);
        // With no output name the converted file goes to standard output, so the progress messages
        // must stay on standard error or they would mix with it.
        if (form == formatted) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out.substr(0, 3), "(0 ");
            EXPECT_EQ(r.err.substr(0, 21), "READING CASE FILE: -\n");
        } else {
            // Standard input is always read as text: a binary case is not one.
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_NE(r.err.find("- IS NOT A VALID CASE OR GRID FILE.\n"), std::string::npos)
                << r.err;
        }
    }
}

TEST_F(Program_Run, DataNameIsDerivedGivenOrMissing) {
    Case_Grid g = walled_grid(4, 3);
    write_case("in.cas", structured_case(g), formatted);
    // A decoy for the second row: the bare name exists, so the error about "run7.dat" shows that
    // the extension is added without first trying the name as given.
    ASSERT_TRUE(write_bytes(dir.file("run7"), "a file without the extension\n"));
    struct Case {
        std::vector<std::string> arguments;
        const char *data;
    };
    // A -d without a name takes the case name with its extension exchanged, so "in.cas" leads to
    // "in.dat". A given name follows the rules of add_default_extension, and "other.data" stays as
    // it is. None of the resulting files exists, so each run ends at the data file, on channel 11.
    for (const Case &c : {Case{{"in.cas", "out", "-d"}, "in.dat"},
                          Case{{"-d", "run7", "in.cas", "out"}, "run7.dat"},
                          Case{{"-d", "RUN7", "in.cas", "out"}, "RUN7.DAT"},
                          Case{{"-d", "other.data", "in", "out"}, "other.data"}}) {
        Run_Result r = run(dir.path(), c.arguments);
        EXPECT_EQ(r.status, 1);
        const std::string tail = open_error_lines(c.data, 11, "FORMATTED", 2) +
                                 "ERROR OPENING INPUT DATA FILE:  " + c.data + "\n";
        ASSERT_GE(r.err.size(), tail.size()) << r.err;
        EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail) << r.err;
        // The case file is readable, but a missing data file stops the run before any output is
        // written.
        EXPECT_FALSE(exists(dir.file("out.cas")));
    }
}

TEST_F(Program_Run, LoneDataOptionWithStandardInputPrintsTheUsage) {
    Case_Grid g = walled_grid(4, 3);
    const std::string path = write_case("in.cas", structured_case(g), formatted);
    // The parser accepts a lone -d, as its row "lone d" shows, so the refusal comes later, when
    // there is no input file name to derive a data name from. Only the end of the error text is
    // compared, which allows for messages before it.
    Run_Result r = run(dir.path(), {"-d"}, path);
    EXPECT_EQ(r.status, 1);
    ASSERT_GE(r.err.size(), usage_text.size());
    EXPECT_EQ(r.err.substr(r.err.size() - usage_text.size()), usage_text);
    EXPECT_EQ(r.out, "");
}

TEST_F(Program_Run, FormattedAndUnformattedTwinsConvertAlike) {
    Case_Grid g;
    g.ni = 6;
    g.nj = 5;
    for (int j = 1; j <= 5; ++j)
        for (int i = 1; i <= 6; ++i) {
            const bool edge = i == 1 || j == 1 || i == 6 || j == 5;
            // Codes are stored with i running fastest. The tests on i come first, so corners
            // belong to the side columns: row 1 is 7 2 2 2 2 6, and an inner row is 7 4 4 4 4 6.
            g.codes.push_back(!edge ? 4 : i == 1 ? 7 : i == 6 ? 6 : 2);
            // Only the cells with code 2 get number 1, so row 1 has the numbers 0 1 1 1 1 0 and
            // the inner rows are all zero.
            g.numbers.push_back(edge && i != 1 && i != 6 ? 1 : 0);
        }
    write_case("twin_text.cas", structured_case(g), formatted);
    write_case("twin_binary.cas", structured_case(g), unformatted);
    Run_Result a = run(dir.path(), {"twin_text.cas", "from_text"});
    Run_Result b = run(dir.path(), {"twin_binary.cas", "from_binary"});
    EXPECT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(b.status, 0) << b.err;
    const std::string text = read_file(dir.file("from_text.cas"));
    // Two empty texts would compare equal, so this keeps the comparison below from passing when no
    // output was produced.
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text, read_file(dir.file("from_binary.cas")));
}

// Both '\\' and '/' end the part of a name searched for an extension, and
// a blank inside a name is kept: "runs.v2/my case" opens "runs.v2/my case.cas".
TEST_F(Program_Run, NamesWithDirectoriesAndBlanksGetTheirExtension) {
    // The dot in the folder name is the trap: a search over the whole name would take it for an
    // extension and leave "my case" without one.
    ASSERT_EQ(::mkdir(dir.file("runs.v2").c_str(), 0755), 0);
    Case_Grid g = walled_grid(4, 3);
    write_case("runs.v2/my case.cas", structured_case(g), unformatted);
    Run_Result r = run(dir.path(), {"runs.v2/my case", "out"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string first = "READING CASE FILE: runs.v2/my case.cas\n";
    EXPECT_EQ(r.err.substr(0, first.size()), first) << r.err;
    EXPECT_TRUE(exists(dir.file("out.cas")));
}

// A directory named like the case is not taken for it.
TEST_F(Program_Run, DirectoryOfTheSameNameIsNotTheCaseFile) {
    ASSERT_EQ(::mkdir(dir.file("channel").c_str(), 0755), 0);
    Case_Grid g = walled_grid(4, 3);
    write_case("channel.cas", structured_case(g), formatted);
    Run_Result r = run(dir.path(), {"channel", "out"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string first = "READING CASE FILE: channel.cas\n";
    EXPECT_EQ(r.err.substr(0, first.size()), first) << r.err;
}

TEST_F(Program_Run, ReadErrorStillWritesTheOutputButEndsWithStatusOne) {
    Case_Grid g = walled_grid(4, 3);
    Case_Description d = structured_case(g);
    // Leaves the file without its closing section, so the reader runs into the end of the file,
    // reported as IOSTAT -1, after the section with ID 10. What was read until then is still
    // converted, so an existing output file does not by itself mean success; the status has to be
    // looked at.
    d.end_of_file = false;
    write_case("noend.cas", d, formatted);
    Run_Result r = run(dir.path(), {"noend.cas", "noend_out"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("ERROR READING CASE FILE (IOSTAT =     -1).\n"
                         "SECTION ID=    10, LABEL=\"CELL TYPES\"\n"
                         "ABORTING READ.\n"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(exists(dir.file("noend_out.cas")));
}

TEST_F(Program_Run, WarningsAloneKeepStatusZero) {
    Case_Grid g;
    g.ni = 4;
    g.nj = 3;
    // Three rows of four cells, i running fastest: 2 2 2 2, then 12 4 4 2, then 2 2 2 2. Each cell
    // with code 2 carries the number 80, which the first expected warning names.
    g.codes = {2, 2, 2, 2, 12, 4, 4, 2, 2, 2, 2, 2};
    g.numbers = {80, 80, 80, 80, 0, 0, 0, 80, 80, 80, 80, 80};
    write_case("warn.cas", structured_case(g), unformatted);
    Run_Result r = run(dir.path(), {"warn.cas", "warn_out"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(" (*)-WARNING: ZONE NUMBER  80 TOO LARGE.\n"), std::string::npos);
    EXPECT_NE(r.err.find("CELL CONVERTED TO A WALL WZ\n"), std::string::npos);
}

TEST_F(Program_Run, TruncatedUnformattedFilesNeverCrash) {
    Case_Grid g = walled_grid(5, 4);
    const std::string bytes = render(structured_case(g), unformatted);
    // The length stays below the full size, because the complete file would convert and end with
    // status 0. The first cut is the empty file. Since 37 leaves a remainder of 1 when divided by
    // 4, successive cuts fall at every offset within a four-byte word.
    for (std::size_t n = 0; n < bytes.size(); n += 37) {
        ASSERT_TRUE(write_bytes(dir.file("cut.cas"), bytes.substr(0, n)));
        Run_Result r = run(dir.path(), {"cut.cas", "cut_out"});
        EXPECT_EQ(r.status, 1) << n << "\n" << r.err;
        EXPECT_FALSE(r.err.empty());
    }
}
