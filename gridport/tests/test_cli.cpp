// The gridport command line: option parsing, the usage text, opening the
// input and output, the summary line and the exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "gridport/driver.h"
#include "gridport/formats.h"
#include "gridport/tests/gridport_test_support.h"
#include "korvel_version.h"

using namespace gridport;

using gp_test::Run_Result;
using gp_test::Scratch;

namespace {

// ---- parsing, in process ----

// parse_command_line over the arguments after the program name.
int parse_arguments(const std::vector<std::string> &args, Run_Options &options) {
    // The program name fills argv[0], as it does in main, so the first real argument sits at index
    // 1. The pointers borrow from the strings in args and stay valid because args belongs to the
    // caller for the whole call.
    std::vector<const char *> argv = {"gridport"};
    for (const std::string &a : args)
        argv.push_back(a.c_str());
    // The raw return value is passed on: the tests below expect 1 for a command line that may run,
    // 0 for a syntax error, and COMMAND_LINE_HELP or COMMAND_LINE_VERSION when the usage or the
    // version is asked for.
    return parse_command_line(static_cast<int>(argv.size()), argv.data(), options);
}

// One command line and the whole set of options it must leave behind. The cases fill the fields by
// position, and four bools stand side by side, so swapping or inserting a field here still
// compiles while it shifts the meaning of the rows below.
struct Parse_Case {
    std::vector<std::string> args;
    // Row of the reader table, counted from 0 in the order of the usage text. A leading part of a
    // name takes the first row it fits: -tP gives 3, while -tpa has to go on to row 8.
    int reader_index;
    // Row of the writer table: 1 when there is no -o, and 0 for a bare -o, because an empty name
    // fits the first row.
    int writer_index;
    // One of the codes 0, 1, 2, 4 and 8 that a -z, -g or -n word selects, or U when no such word
    // was given. -noc also leaves U, since it switches the couplings and not the zoning.
    int zoning_method;
    int dimension;
    // couplings is the one flag of the four that starts out true; -noc and -nocouples clear it.
    bool surface, verbose, couplings, merge;
    // Stays 1e-8 unless a number can be read straight after -m. A number's leading part counts, so
    // -m1e-3x gives 1e-3 and -mabc keeps 1e-8, but merging is switched on in both. -m0 is a real
    // tolerance of 0 and not a request for the default.
    double tolerance;
    // An empty string stands for an argument that was not given. An empty first argument still
    // takes the input's place, which is why {"", "b"} puts b in output and not in input.
    std::string input, output;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to live in the namespace
// of Parse_Case. Without it a failing case would be shown as raw bytes instead of its command
// line.
void PrintTo(const Parse_Case &c, std::ostream *os) {
    for (const std::string &a : c.args)
        *os << a << ' ';
}

class Parse : public ::testing::TestWithParam<Parse_Case> {};

// Compares the full set of options for each row, so an option that also disturbs a setting it has
// nothing to do with is caught, and so are the defaults of the options a row leaves out.
TEST_P(Parse, SetsTheOptions) {
    const Parse_Case &c = GetParam();
    Run_Options o;
    // Stops the test here on a failed parse, because the options compared below mean nothing
    // unless the whole line was accepted.
    ASSERT_EQ(parse_arguments(c.args, o), 1);
    EXPECT_EQ(o.reader_index, c.reader_index);
    EXPECT_EQ(o.writer_index, c.writer_index);
    EXPECT_EQ(o.zoning_method, c.zoning_method);
    EXPECT_EQ(o.dimension, c.dimension);
    EXPECT_EQ(o.surface, c.surface);
    EXPECT_EQ(o.verbose, c.verbose);
    EXPECT_EQ(o.couplings, c.couplings);
    EXPECT_EQ(o.merge_nodes, c.merge);
    EXPECT_DOUBLE_EQ(o.merge_tolerance, c.tolerance);
    EXPECT_EQ(o.input_path, c.input);
    EXPECT_EQ(o.output_path, c.output);
}

// A short name that keeps the rows below readable. The parser leaves this value in place; the
// method a format uses by default shows up later, in the verbose runs of Zoning_Default.
constexpr int U = ZONING_UNSPECIFIED;

// Besides the plain spellings, the rows fix how loosely words are read. Format, writer and zoning
// words may be cut short and ignore case, and an empty word takes the first row, so -z gives 0.
// For -d the digit counts and the text after it is dropped, as in 2x. A repeated option overrides
// the earlier one: -d3extra -d2 -d3 ends at 3.
INSTANTIATE_TEST_SUITE_P(
    Options, Parse,
    ::testing::Values(
        // reader abbreviations, in row order
        Parse_Case{{"-tansys"}, 0, 1, U, 3, false, false, true, false, 1e-8, "", ""},
        Parse_Case{{"-tAN"}, 0, 1, U, 3, false, false, true, false, 1e-8, "", ""},
        Parse_Case{{"-tP"}, 3, 1, U, 3, false, false, true, false, 1e-8, "", ""},
        Parse_Case{{"-t"}, 0, 1, U, 3, false, false, true, false, 1e-8, "", ""},
        Parse_Case{{"-tpa"}, 8, 1, U, 3, false, false, true, false, 1e-8, "", ""},
        Parse_Case{{"-tPLOT3D"}, 9, 1, U, 3, false, false, true, false, 1e-8, "", ""},
        Parse_Case{{"-tPLOT3DF"}, 10, 1, U, 3, false, false, true, false, 1e-8, "", ""},
        Parse_Case{{"-ttecplot"}, 15, 1, U, 3, false, false, true, false, 1e-8, "", ""},
        // writer rows
        Parse_Case{{"-tSTL", "-oV"}, 13, 0, U, 3, false, false, true, false, 1e-8, "", ""},
        Parse_Case{{"-tSTL", "-o"}, 13, 0, U, 3, false, false, true, false, 1e-8, "", ""},
        Parse_Case{{"-tSTL", "-otrel"}, 13, 1, U, 3, false, false, true, false, 1e-8, "", ""},
        // zoning words
        Parse_Case{{"-tK", "-zp"}, 14, 1, 4, 3, false, false, true, false, 1e-8, "", ""},
        Parse_Case{{"-tK", "-z"}, 14, 1, 0, 3, false, false, true, false, 1e-8, "", ""},
        Parse_Case{{"-tK", "-zGroup"}, 14, 1, 1, 3, false, false, true, false, 1e-8, "", ""},
        Parse_Case{{"-tK", "-zi"}, 14, 1, 2, 3, false, false, true, false, 1e-8, "", ""},
        Parse_Case{{"-tK", "-zTEMP"}, 14, 1, 8, 3, false, false, true, false, 1e-8, "", ""},
        Parse_Case{{"-tK", "-g"}, 14, 1, 1, 3, false, false, true, false, 1e-8, "", ""},
        Parse_Case{{"-tK", "-gr"}, 14, 1, 1, 3, false, false, true, false, 1e-8, "", ""},
        Parse_Case{{"-tK", "-groupi"}, 14, 1, 2, 3, false, false, true, false, 1e-8, "", ""},
        Parse_Case{{"-tK", "-groupid"}, 14, 1, 2, 3, false, false, true, false, 1e-8, "", ""},
        Parse_Case{{"-tK", "-no"}, 14, 1, 0, 3, false, false, true, false, 1e-8, "", ""},
        Parse_Case{{"-tK", "-noc"}, 14, 1, U, 3, false, false, false, false, 1e-8, "", ""},
        Parse_Case{{"-tK", "-nocouples"}, 14, 1, U, 3, false, false, false, false, 1e-8, "", ""},
        // dimension, surface, verbose
        Parse_Case{{"-d", "3", "-tSTL", "in.stl"},
                   13,
                   1,
                   U,
                   3,
                   false,
                   false,
                   true,
                   false,
                   1e-8,
                   "in.stl",
                   ""},
        Parse_Case{{"-d", "2x", "-tSTL"}, 13, 1, U, 2, false, false, true, false, 1e-8, "", ""},
        Parse_Case{{"-d2", "-tSTL"}, 13, 1, U, 2, false, false, true, false, 1e-8, "", ""},
        Parse_Case{{"-d3extra", "-d2", "-d3", "-tSTL"},
                   13,
                   1,
                   U,
                   3,
                   false,
                   false,
                   true,
                   false,
                   1e-8,
                   "",
                   ""},
        Parse_Case{{"-surface", "-tSTL"}, 13, 1, U, 3, true, false, true, false, 1e-8, "", ""},
        Parse_Case{
            {"-sx", "-verbose", "-tSTL"}, 13, 1, U, 3, true, true, true, false, 1e-8, "", ""},
        Parse_Case{{"-v", "-tSTL"}, 13, 1, U, 3, false, true, true, false, 1e-8, "", ""},
        // merging
        Parse_Case{{"-m", "-tSTL"}, 13, 1, U, 3, false, false, true, true, 1e-8, "", ""},
        Parse_Case{{"-m0.5", "-tSTL"}, 13, 1, U, 3, false, false, true, true, 0.5, "", ""},
        Parse_Case{{"-m1e-3x", "-tSTL"}, 13, 1, U, 3, false, false, true, true, 1e-3, "", ""},
        Parse_Case{{"-mabc", "-tSTL"}, 13, 1, U, 3, false, false, true, true, 1e-8, "", ""},
        Parse_Case{{"-m0", "-tSTL"}, 13, 1, U, 3, false, false, true, true, 0.0, "", ""},
        // positional arguments
        Parse_Case{{"-tSTL", "a"}, 13, 1, U, 3, false, false, true, false, 1e-8, "a", ""},
        Parse_Case{{"-tSTL", "a", "b"}, 13, 1, U, 3, false, false, true, false, 1e-8, "a", "b"},
        Parse_Case{{"-tSTL", "a", "-v"}, 13, 1, U, 3, false, true, true, false, 1e-8, "a", ""},
        Parse_Case{{"-tSTL", "", "b"}, 13, 1, U, 3, false, false, true, false, 1e-8, "", "b"}),
    [](const auto &info) { return gp_test::case_name(info.index, info.param.args); });

// Arguments that are syntax errors.
class Syntax_Error : public ::testing::TestWithParam<std::vector<std::string>> {};

// The result must be exactly 0. The request codes for --help and --version are also different from
// 1, so checking for "not 1" would let an answered request pass as a syntax error.
TEST_P(Syntax_Error, IsRejectedByTheParser) {
    Run_Options o;
    EXPECT_EQ(parse_arguments(GetParam(), o), 0);
}

// Sends the same arguments through the whole program. The usage text belongs on standard error
// here and standard output stays empty, so a caller that pipes the mesh onward gets no stray text;
// --help is the case that writes to standard output.
TEST_P(Syntax_Error, PrintsTheUsageTextAndFails) {
    Run_Result r = gp_test::run_gridport(GetParam());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, gp_test::usage_text());
    EXPECT_EQ(r.out, "");
}

// Four rows turn on what follows the first positional argument. The accepted lines in this file
// have at most one argument after it, such as {"-tSTL", "a", "-v"}; here two or more follow. That
// is why {"a", "b", "-tANSYS"} fails although its option is valid, and why {"a", "--version", "b",
// "c"} fails before the version is asked for. The option letter itself is case sensitive, as
// -Groupname shows, although the format words are not.
INSTANTIATE_TEST_SUITE_P(
    Arguments, Syntax_Error,
    ::testing::Values(
        std::vector<std::string>{"-x"}, std::vector<std::string>{"-"},
        std::vector<std::string>{"-tANSYS", "-d"}, std::vector<std::string>{"-tANSYS", "-d", "4"},
        std::vector<std::string>{"-tANSYS", "-d4"}, std::vector<std::string>{"-tFOO"},
        std::vector<std::string>{"-tANSYSX"}, std::vector<std::string>{"-tANSYS", "-oX"},
        std::vector<std::string>{"-tANSYS", "-zPRESSURES"},
        std::vector<std::string>{"-tANSYS", "-gx"},
        std::vector<std::string>{"-tANSYS", "-groupnamex"},
        std::vector<std::string>{"-tANSYS", "-Groupname"},
        std::vector<std::string>{"-tANSYS", "-nx"},
        std::vector<std::string>{"-tANSYS", "a", "b", "c"},
        std::vector<std::string>{"a", "-tANSYS", "b", "c"},
        std::vector<std::string>{"-x", "-tANSYS"}, std::vector<std::string>{"a", "b", "-tANSYS"},
        // Only the exact words --help and --version ask for the usage or
        // the version, and only where they are reached.
        std::vector<std::string>{"--helpx"}, std::vector<std::string>{"-help"},
        std::vector<std::string>{"--Version"}, std::vector<std::string>{"--"},
        std::vector<std::string>{"-x", "--help"},
        std::vector<std::string>{"a", "--version", "b", "c"}),
    [](const auto &info) { return gp_test::case_name(info.index, info.param); });

// A lone input name is valid syntax, so this run fails just for want of -t. The explanation is
// printed first and the complete usage text, with its own error line, follows it.
TEST(Usage, WithoutReadFormatExplainsAndPrintsUsage) {
    Run_Result r = gp_test::run_gridport({"in.ans"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("\nUnspecified input file format. Please specify the format\n"
                                 "using the -tFORMAT argument.\n") +
                         gp_test::usage_text());
}

// The command line -q has two faults, an unknown option and no format. Comparing the whole of
// standard error proves that the explanation about the format is left out when the syntax is bad.
TEST(Usage, BadSyntaxBeforeMissingFormatWins) {
    Run_Result r = gp_test::run_gridport({"-q"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, gp_test::usage_text());
}

// ---- --help and --version ----

struct Request_Case {
    std::vector<std::string> args;
    // The code the parser must return. The test below takes a value other than COMMAND_LINE_HELP
    // to mean the version, so a third kind of request would need its own expected output there.
    int request;
};

void PrintTo(const Request_Case &c, std::ostream *os) {
    for (const std::string &a : c.args)
        *os << a << ' ';
}

// Its parameterized tests are registered as Words/Request, so the plain tests of the Request suite
// further down, which run on the default fixture, can share the name without a clash.
class Request : public ::testing::TestWithParam<Request_Case> {};

// The usage text as --help writes it: without its error line.
std::string help_text() {
    // Builds the expected text from the same usage text the error cases use, so the two cannot
    // drift apart.
    const std::string usage = gp_test::usage_text();
    const std::string error_line = "\nError: bad syntax. Usage:\n";
    // Cuts by length alone: the error line has 27 characters, so 27 are dropped and "Usage:\n" is
    // put back in front. The usage text must begin with exactly that line; if its wording changes,
    // error_line has to change with it or the cut lands in the wrong place.
    return "Usage:\n" + usage.substr(error_line.size());
}

// Checks a request at two levels: the parser returns its code, and the program then answers it
// with status 0. No input is opened, so {"-tANSYS", "in.ans", "--help"} works without such a file.
TEST_P(Request, EndsTheParseAndIsAnswered) {
    const Request_Case &c = GetParam();
    Run_Options o;
    EXPECT_EQ(parse_arguments(c.args, o), c.request);
    Run_Result r = gp_test::run_gridport(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // The answer is what was asked for and so goes to standard output, with nothing on standard
    // error. The whole output is compared, including the single line end after the version.
    EXPECT_EQ(r.out, c.request == COMMAND_LINE_HELP
                         ? help_text()
                         : std::string("gridport ") + korvel::version + "\n");
}

// The first request reached decides: {"--version", "--help"} gives the version. The unknown
// options -x and -q after a request would be syntax errors anywhere before it.
INSTANTIATE_TEST_SUITE_P(
    Words, Request,
    ::testing::Values(Request_Case{{"--help"}, COMMAND_LINE_HELP},
                      Request_Case{{"--version"}, COMMAND_LINE_VERSION},
                      // Whatever follows is not looked at; what comes before
                      // is parsed as usual.
                      Request_Case{{"--help", "-x", "a", "b", "c"}, COMMAND_LINE_HELP},
                      Request_Case{{"--version", "--help"}, COMMAND_LINE_VERSION},
                      Request_Case{{"-tANSYS", "in.ans", "--help"}, COMMAND_LINE_HELP},
                      Request_Case{{"-d", "3", "-v", "--version", "-q"}, COMMAND_LINE_VERSION}),
    [](const auto &info) { return gp_test::case_name(info.index, info.param.args); });

TEST(Request, VersionIsTheProjectVersion) {
    // Three numbers, as the build's project version has them.
    const std::string version = korvel::version;
    // Digits and dots alone are allowed, so a suffix such as -rc1 would fail. An empty string
    // passes this line and is caught by the count of dots below.
    EXPECT_EQ(version.find_first_not_of("0123456789."), std::string::npos) << version;
    EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 2) << version;
}

// A request whose answer is lost must not report success. Output is usually buffered, so the error
// may appear no earlier than the flush at the end, and the program has to check for it before it
// chooses its status.
TEST(Request, AnswerThatCannotBeWrittenIsAFailure) {
    Scratch s;
    // The shell is used for its redirection: /dev/full accepts being opened but fails writes with
    // "no space left", while the messages go to a scratch file. The quotes keep paths with blanks
    // in one piece.
    const std::string command =
        "'" + gp_test::bin_dir() + "/gridport' --help >/dev/full 2>'" + s.file("err") + "'";
    const int status = std::system(command.c_str());
    // std::system returns a wait status and not an exit code. WEXITSTATUS has a meaning only after
    // a normal exit, so a run killed by a signal must stop the test here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(gp_test::read_file(s.file("err")),
              "Error: couldn't write standard output: No space left on device.\n");
}

// ---- zoning defaults and names ----

struct Zoning_Case {
    std::vector<std::string> args;
    // The method's name as the verbose run prints it after "Zoning method: ". It is also what
    // PrintTo shows for a failing case.
    const char *line;
};

void PrintTo(const Zoning_Case &c, std::ostream *os) {
    *os << c.line;
}

class Zoning_Default : public ::testing::TestWithParam<Zoning_Case> {};

// Reads the method from the first line of a verbose run. The input is deliberately missing: the
// method is printed before the input is opened, so the run ends right there and standard error can
// be compared in full, with no mesh needed for the formats.
TEST_P(Zoning_Default, VerboseRunNamesTheMethod) {
    Scratch s;
    std::vector<std::string> args = GetParam().args;
    args.push_back("-v");
    // Added last, after -v, so that the options of the row all come before the positional
    // argument.
    args.push_back(s.file("missing"));
    Run_Result r = gp_test::run_gridport(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("\n Zoning method: ") + GetParam().line +
                         "\n\n Error: couldn't open input file '" + s.file("missing") + "'.\n");
}

// The rows without a zoning word show that the default depends on the format. The others show that
// a word on the command line beats that default in both directions: a format with no zoning of its
// own can be given temperatures, and one that zones by groups can have zoning turned off.
INSTANTIATE_TEST_SUITE_P(
    Rows, Zoning_Default,
    ::testing::Values(Zoning_Case{{"-tANSYS"}, "zone by groups"},
                      Zoning_Case{{"-tNASTRAN"}, "zone by property IDs"},
                      Zoning_Case{{"-tSTL"}, "no zoning"},
                      Zoning_Case{{"-tPATRAN"}, "zone by groups"},
                      Zoning_Case{{"-tPLOT3DB"}, "no zoning"},
                      Zoning_Case{{"-tSTL", "-zTEMPERATURE"}, "zone by temperatures"},
                      Zoning_Case{{"-tANSYS", "-zPRESSURE"}, "zone by pressures"},
                      Zoning_Case{{"-tNASTRAN", "-groupname"}, "zone by groups"},
                      Zoning_Case{{"-tANSYS", "-nogroups"}, "no zoning"}),
    [](const auto &info) { return gp_test::case_name(info.index, info.param.args); });

// The named codes are 0 and the single bits 1, 2, 4 and 8. They are not combined: 3 has the bits
// of groups and property IDs, yet it is "unspecified", as is 255. EXPECT_STREQ is needed because
// the function returns C strings, and EXPECT_EQ would compare their addresses.
TEST(Zoning, NamesOfEveryMethod) {
    EXPECT_STREQ(zoning_method_name(0), "no zoning");
    EXPECT_STREQ(zoning_method_name(1), "zone by groups");
    EXPECT_STREQ(zoning_method_name(2), "zone by property IDs");
    EXPECT_STREQ(zoning_method_name(4), "zone by pressures");
    EXPECT_STREQ(zoning_method_name(8), "zone by temperatures");
    EXPECT_STREQ(zoning_method_name(3), "unspecified");
    EXPECT_STREQ(zoning_method_name(255), "unspecified");
}

// The summary names the coupled face sets only when there are any.
TEST(Summary, CountsAndCoupledFaceSets) {
    Run_Options o;
    // Chosen before the model is built from the options, because the summary below has to count a
    // group; the whole run with -nogroups further down ends with 0 groups from the same archive
    // that otherwise gives 2.
    o.zoning_method = ZONING_GROUP;
    Mesh_Model m(o);
    // Takes the model by reference, so a later call sees what was added since the last one.
    // GoogleTest allows one capture of standard error at a time, hence the capture is opened and
    // closed within the call and must not be used inside another one.
    auto summary = [&m] {
        testing::internal::CaptureStderr();
        write_summary(stderr, m);
        return testing::internal::GetCapturedStderr();
    };
    EXPECT_EQ(summary(), "\nRead 0 nodes, 0 elements, 0 groups.\n");
    ASSERT_EQ(m.Add_Node(1, 0, 0, 0), 1);
    ASSERT_EQ(m.Add_Node(2, 1, 0, 0), 1);
    // The triangle names node 1 twice since just two nodes exist. The summary needs an element to
    // count, not a usable shape.
    int tri[3] = {1, 2, 1};
    // Takes whatever Add_Element may write about this triangle off the stream and drops it. The
    // capture has to end before summary() starts its own.
    testing::internal::CaptureStderr();
    ASSERT_EQ(m.Add_Element(7, KIND_TRI, tri), 1);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(m.Add_Group(4, "wall"), 1);
    EXPECT_EQ(summary(), "\nRead 2 nodes, 1 elements, 1 groups.\n");
    // Both couplings refer to element 7 itself, which is enough because the summary counts sets
    // and not the faces in these arrays: two calls that succeed give "2 coupled face sets".
    int child_elements[2] = {7, 7};
    int child_faces[2] = {0, 1};
    ASSERT_EQ(m.Add_Face_Couple(COUPLE_NONCONFORMAL, 7, 2, 2, child_elements, child_faces), 1);
    ASSERT_EQ(m.Add_Face_Couple(COUPLE_PAIR, 7, 0, 1, child_elements, child_faces), 1);
    EXPECT_EQ(summary(), "\nRead 2 nodes, 1 elements, 1 groups, 2 coupled face sets.\n");
}

bool starts_with(const std::string &text, const std::string &prefix) {
    // compare() clamps the length to the end of text, so a text shorter than the prefix is unequal
    // and does not throw. An empty prefix matches everything.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// ---- the format tables, through what they drive ----

// A -t option, the format it chooses (named in the run's first line), the
// extension tried after the input name and the zoning method of a run
// whose command line names none.
struct Format_Case {
    const char *option, *format, *extension, *zoning;
};

void PrintTo(const Format_Case &c, std::ostream *os) {
    *os << c.option;
}

// The distinct extensions of the 16 formats. There are 14, because .neu and .unf each serve two
// formats. A new format's extension has to be added here too, or the second half of Reader_Choice
// will not notice when another format tries it.
const char *const every_extension[] = {".ans", ".geo", ".VDNEUT", ".neu", ".hma", ".unv", ".nas",
                                       ".oiv", ".unf", ".fnf",    ".16",  ".stl", ".ktl", ".tec"};

class Reader_Choice : public ::testing::TestWithParam<Format_Case> {};

// Only the chosen format's extension is tried: with the files of every
// other extension beside it, the name alone cannot be opened.
TEST_P(Reader_Choice, ChoosesTheFormatItsExtensionAndItsZoning) {
    // Proves the extension from both sides: with mesh plus that extension present the bare name
    // opens, and with that file gone and the other 13 extensions present it does not.
    const Format_Case &c = GetParam();
    Scratch s;
    // An empty file is enough, since what matters is that it opens. What the readers make of it
    // differs, so the run's status is not checked and the start of standard error alone is
    // compared.
    gp_test::write_file(s.file(std::string("mesh") + c.extension), "");
    // Runs in the scratch folder, so the relative name mesh is looked up among the files made
    // here. The second argument is the file given as standard input.
    Run_Result r =
        gp_test::run_gridport({c.option, "-v", "mesh", "out.cas"}, "/dev/null", s.path());
    // The line naming the two formats appears after the input has been opened; a run with a
    // missing input lacks it. Finding it therefore shows both that the format was chosen and that
    // its extension was tried.
    const std::string start = std::string("\n Zoning method: ") + c.zoning + "\n\n" + c.format +
                              " file to TRELLON file\n";
    EXPECT_TRUE(starts_with(r.err, start)) << r.err;

    // The removal must succeed, or the next run would still find the right file and the test would
    // blame the format table.
    ASSERT_EQ(std::remove(s.file(std::string("mesh") + c.extension).c_str()), 0);
    for (const char *other : every_extension)
        if (std::string(other) != c.extension)
            gp_test::write_file(s.file("mesh" + std::string(other)), "");
    r = gp_test::run_gridport({c.option, "mesh", "out.cas"}, "/dev/null", s.path());
    EXPECT_EQ(r.status, 1);
    // The message quotes the name as it was typed, without the extension that was also tried. The
    // run is made without -v this time, so this is the whole of standard error.
    EXPECT_EQ(r.err, "\n Error: couldn't open input file 'mesh'.\n");
}

// Formats that share an extension are told apart by the format name in the run's first line:
// PLOT3DB and PLOT3DF both open mesh.unf.
INSTANTIATE_TEST_SUITE_P(Formats, Reader_Choice,
                         ::testing::Values(
                             // every format by its whole name, in the order of the usage text
                             Format_Case{"-tANSYS", "ANSYS", ".ans", "zone by groups"},
                             Format_Case{"-tCFX", "CFX", ".geo", "zone by groups"},
                             Format_Case{"-tVEDRA7", "VEDRA7", ".VDNEUT", "zone by groups"},
                             Format_Case{"-tPELVAN", "PELVAN", ".neu", "zone by groups"},
                             Format_Case{"-tHYPER", "HYPER", ".hma", "zone by groups"},
                             Format_Case{"-tIDEAS", "IDEAS", ".unv", "zone by groups"},
                             Format_Case{"-tNASTRAN", "NASTRAN", ".nas", "zone by property IDs"},
                             Format_Case{"-tOIV", "OIV", ".oiv", "zone by groups"},
                             Format_Case{"-tPATRAN", "PATRAN", ".neu", "zone by groups"},
                             Format_Case{"-tPLOT3DB", "PLOT3DB", ".unf", "no zoning"},
                             Format_Case{"-tPLOT3DF", "PLOT3DF", ".unf", "no zoning"},
                             Format_Case{"-tPROE", "PROE", ".fnf", "no zoning"},
                             Format_Case{"-tSTAR16", "STAR16", ".16", "zone by groups"},
                             Format_Case{"-tSTL", "STL", ".stl", "no zoning"},
                             Format_Case{"-tKTL", "KTL", ".ktl", "zone by groups"},
                             Format_Case{"-tTECPLOT", "TECPLOT", ".tec", "no zoning"},
                             // a leading part of a name, in any case: the first row it matches
                             Format_Case{"-t", "ANSYS", ".ans", "zone by groups"},
                             Format_Case{"-tansys", "ANSYS", ".ans", "zone by groups"},
                             Format_Case{"-tP", "PELVAN", ".neu", "zone by groups"},
                             Format_Case{"-tpa", "PATRAN", ".neu", "zone by groups"},
                             Format_Case{"-tPLOT3D", "PLOT3DB", ".unf", "no zoning"},
                             Format_Case{"-tN", "NASTRAN", ".nas", "zone by property IDs"}),
                         [](const auto &info) {
                             // The braces make a list of one argument out of the option, the form
                             // case_name takes for the other suites' command lines.
                             return gp_test::case_name(info.index, {info.param.option});
                         });

// -o chooses the writer by a leading part of its name, the first row it
// matches; TRELLON when there is no -o. Each writer converts a mesh.
TEST(Writer_Choice, ChoosesTheWriterThatConverts) {
    // The option is a list so that the case without -o can be an empty one, which adds nothing to
    // the command line instead of an empty argument.
    struct Case {
        std::vector<std::string> option;
        const char *writer;
    };
    for (const Case &c :
         {Case{{"-o"}, "VEDRA7"}, Case{{"-oV"}, "VEDRA7"}, Case{{"-oVEDRA7"}, "VEDRA7"},
          Case{{"-otrel"}, "TRELLON"}, Case{{"-oTRELLON"}, "TRELLON"}, Case{{}, "TRELLON"}}) {
        // A new folder for each round, so an out file left by the previous writer cannot satisfy
        // the check that this one wrote something.
        Scratch s;
        gp_test::write_file(s.file("mesh.ans"), gp_test::one_hex_archive());
        std::vector<std::string> args = {"-tANSYS"};
        args.insert(args.end(), c.option.begin(), c.option.end());
        // The names go last because, as the Syntax_Error rows show, the first positional argument
        // may be followed by no more than one argument.
        args.insert(args.end(), {"mesh", "out"});
        Run_Result r = gp_test::run_gridport(args, "/dev/null", s.path());
        EXPECT_EQ(r.status, 0) << c.writer << r.err;
        EXPECT_TRUE(starts_with(r.err, std::string("\nANSYS file to ") + c.writer + " file\n"))
            << r.err;
        EXPECT_FALSE(gp_test::read_file(s.file("out")).empty()) << c.writer;
    }
}

// ---- opening the input ----

const std::string summary_one_hex = "\nANSYS file to TRELLON file\n"
                                    "\nRead 8 nodes, 1 elements, 1 groups.\n"
                                    "       1 hex elements\n"
                                    "\n";

// With mesh.ans alone in the folder, the eight nodes in the summary can come from nowhere else.
// The start of standard error is compared because later steps may add lines of their own.
TEST(Input, DefaultExtensionIsTriedWhenTheNameDoesNotExist) {
    Scratch s;
    gp_test::write_file(s.file("mesh.ans"), gp_test::one_hex_archive());
    Run_Result r = gp_test::run_gridport({"-tANSYS", "mesh", "out.cas"}, "/dev/null", s.path());
    EXPECT_TRUE(starts_with(r.err, summary_one_hex)) << r.err;
}

// The two files differ in size so that the summary tells which one was read: 1 node for the name
// as given, 8 for the name with the extension.
TEST(Input, NameAsGivenWinsOverTheDefaultExtension) {
    Scratch s;
    gp_test::write_file(s.file("mesh"), "N,1,0,0,0\n");
    gp_test::write_file(s.file("mesh.ans"), gp_test::one_hex_archive());
    Run_Result r = gp_test::run_gridport({"-tANSYS", "mesh", "out.cas"}, "/dev/null", s.path());
    EXPECT_TRUE(starts_with(r.err, "\nANSYS file to TRELLON file\n\nRead 1 nodes, 0 elements, "
                                   "0 groups.\n"))
        << r.err;
}

// The error quotes mesh and not mesh.ans, although both were tried, and standard output stays
// empty.
TEST(Input, MissingFileIsNamedAsGiven) {
    Scratch s;
    Run_Result r = gp_test::run_gridport({"-tANSYS", "mesh"}, "/dev/null", s.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "\n Error: couldn't open input file 'mesh'.\n");
    EXPECT_EQ(r.out, "");
}

// On Linux a folder can be opened for reading and fails at the first read, so a successful open is
// not proof of an input file. The folder has to be passed over for the default extension to get
// its turn.
TEST(Input, DirectoryIsNotAnInputFile) {
    Scratch s;
    ASSERT_EQ(::mkdir(s.file("mesh").c_str(), 0755), 0);
    gp_test::write_file(s.file("mesh.ans"), gp_test::one_hex_archive());
    Run_Result r = gp_test::run_gridport({"-tANSYS", "mesh", "out.cas"}, "/dev/null", s.path());
    EXPECT_TRUE(starts_with(r.err, summary_one_hex)) << r.err;
}

TEST(Input, StandardInputWithoutPositionalArguments) {
    Scratch s;
    gp_test::write_file(s.file("in"), gp_test::one_hex_archive());
    Run_Result r = gp_test::run_gridport({"-tANSYS"}, s.file("in"));
    EXPECT_TRUE(starts_with(r.err, summary_one_hex)) << r.err;
}

// The decoy under the cut name holds one node and the real file eight, so a fixed-size buffer for
// the path would show up as "Read 1 nodes". Folder and file name have 120 and 200 characters, each
// within the usual limit of 255 for one path component, while the path is at least 321 long.
TEST(Input, LongPathIsNotCut) {
    Scratch s;
    // A folder and a file name long enough that the path passes 255
    // characters; the path cut at 255 characters names another file.
    std::string folder = s.file(std::string(120, 'd'));
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    std::string full = folder + "/" + std::string(200, 'f');
    ASSERT_GT(full.size(), 255u);
    std::string cut = full.substr(0, 255);
    // The cut must fall inside the file name, or the decoy would not be a file in the folder. That
    // holds while the scratch path before the 120 letters, slash included, is shorter than 134
    // characters.
    ASSERT_GT(cut.size(), folder.size() + 1);
    gp_test::write_file(cut, "N,1,0,0,0\n");
    gp_test::write_file(full, gp_test::one_hex_archive());
    Run_Result r = gp_test::run_gridport({"-tANSYS", full, s.file("out.cas")});
    EXPECT_TRUE(starts_with(r.err, summary_one_hex)) << r.err;
}

// A plain blocking open of a pipe waits until someone opens the other end, so a run that did that
// would hang here. It has to return, read nothing, and fail as it does for an empty mesh, leaving
// no output file.
TEST(Input, NamedPipeWithoutWriterReadsAsEmpty) {
    Scratch s;
    ASSERT_EQ(::mkfifo(s.file("mesh.ans").c_str(), 0600), 0);
    Run_Result r = gp_test::run_gridport({"-tANSYS", s.file("mesh.ans"), s.file("out.cas")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(starts_with(r.err, "\nANSYS file to TRELLON file\n\nRead 0 nodes, 0 elements, "
                                   "0 groups.\n"))
        << r.err;
    EXPECT_FALSE(gp_test::exists(s.file("out.cas")));
}

// A tolerance of 1e6 is far larger than the cell, so its corners merge and no element is left. The
// tolerance is printed in short form, 1e+06. The run has to stop there instead of writing an empty
// mesh.
TEST(Merge, ToleranceThatCollapsesEveryCellFailsAndWritesNothing) {
    Scratch s;
    gp_test::write_file(s.file("mesh.ans"), gp_test::one_hex_archive());
    Run_Result r =
        gp_test::run_gridport({"-m1e6", "-tANSYS", s.file("mesh.ans"), s.file("out.cas")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(
        r.err.find("Error: every element collapsed when nodes were merged (tolerance 1e+06).\n"),
        std::string::npos)
        << r.err;
    EXPECT_FALSE(gp_test::exists(s.file("out.cas")));
}

// ---- reading failures and the summary ----

TEST(Run, SummaryIsWrittenWhenTheReaderFails) {
    Scratch s;
    // The third line fails as an element with just two nodes. The two nodes before it were already
    // stored, so the summary says "Read 2 nodes" in spite of the failure, and the final error line
    // comes after it.
    gp_test::write_file(s.file("bad.ans"), "N,1,0,0,0\nN,2,1,0,0\nEN,1,1,2\n");
    Run_Result r = gp_test::run_gridport({"-tANSYS", s.file("bad.ans"), s.file("out.cas")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "\nANSYS file to TRELLON file\n"
                     "Error at line 3: Unrecognized element type.\n"
                     "\nRead 2 nodes, 0 elements, 0 groups.\n"
                     "Error: couldn't filter input file.\n");
}

// A file holding nothing but a comment is read without an error; the failure comes from the check
// that follows. The blank line after the summary marks the difference: it is printed when the
// reader succeeds and is absent in the two reader failures tested around this one.
TEST(Run, EmptyMeshFailsInTheCheck) {
    Scratch s;
    gp_test::write_file(s.file("empty.ans"), "/COM, nothing here\n");
    Run_Result r = gp_test::run_gridport({"-tANSYS", s.file("empty.ans"), s.file("out.cas")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "\nANSYS file to TRELLON file\n"
                     "\nRead 0 nodes, 0 elements, 0 groups.\n"
                     "\n"
                     "Error: no nodes read from input.\n"
                     "Error: couldn't filter input file.\n");
}

// The negative id is rejected when the node is added, so the summary counts 0 nodes and the
// message carries no line number, unlike the one for an unrecognized element.
TEST(Run, NegativeNodeIdIsAnError) {
    Scratch s;
    gp_test::write_file(s.file("neg.ans"), "N,-5,0,0,0\n");
    Run_Result r = gp_test::run_gridport({"-tANSYS", s.file("neg.ans"), s.file("out.cas")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "\nANSYS file to TRELLON file\n"
                     "Error: negative node id -5.\n"
                     "\nRead 0 nodes, 0 elements, 0 groups.\n"
                     "Error: couldn't filter input file.\n");
}

TEST(Run, UnreadableInputIsReported) {
    // A read error (here: the input is a directory given as standard input)
    // is not mistaken for an empty file.
    Scratch s;
    // The scratch folder itself is given as standard input: the shell or the test can open it, but
    // reading it fails. Two pieces of the message are looked for, since the system's own text may
    // stand between them.
    Run_Result r = gp_test::run_gridport({"-tANSYS"}, s.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Error: couldn't read input file 'standard input'"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Error: couldn't filter input file.\n"), std::string::npos);
}

// ---- output safety ----

TEST(Output, FailedRunKeepsTheOldOutputFile) {
    // The input fails in the reader after an output name was given. The old content must survive,
    // and the folder must list just the two files made here, so a temporary file left behind also
    // fails the test.
    Scratch s;
    gp_test::write_file(s.file("bad.ans"), "EN,1,1,2\n");
    gp_test::write_file(s.file("out.cas"), "OLD CONTENT\n");
    Run_Result r = gp_test::run_gridport({"-tANSYS", s.file("bad.ans"), s.file("out.cas")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(gp_test::read_file(s.file("out.cas")), "OLD CONTENT\n");
    EXPECT_EQ(s.entries(), (std::vector<std::string>{"bad.ans", "out.cas"}));
}

TEST(Output, FolderThatCannotBeWrittenIsReported) {
    Scratch s;
    gp_test::write_file(s.file("in.ans"), gp_test::one_hex_archive());
    std::string target = s.file("no-such-folder/out.cas");
    Run_Result r = gp_test::run_gridport({"-tANSYS", s.file("in.ans"), target});
    EXPECT_EQ(r.status, 1);
    // Nothing else is on standard error, not even the line naming the two formats. The output is
    // thus opened before the conversion is announced, and a bad target costs no time reading a
    // mesh.
    EXPECT_EQ(r.err, "\n Error: couldn't open Trellon file '" + target + "'.\n");
}

// Opening a pipe for writing waits for a reader when the open blocks, so the run must use a way
// that fails at once. The pipe belongs to the user and must still be in the folder afterwards.
TEST(Output, NamedPipeWithoutReaderGetsTheOpenMessage) {
    Scratch s;
    gp_test::write_file(s.file("in.ans"), gp_test::one_hex_archive());
    const std::string target = s.file("out.cas");
    ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
    Run_Result r = gp_test::run_gridport({"-tANSYS", s.file("in.ans"), target});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "\n Error: couldn't open Trellon file '" + target + "'.\n");
    EXPECT_EQ(s.entries(), (std::vector<std::string>{"in.ans", "out.cas"}));
}

// The output is reached through a link whose target does not exist yet. Writing a new file and
// renaming it over the link would succeed but destroy the link, so the run has to resolve the link
// first and create the file at its end.
TEST(Output, DanglingLinkMakesTheFileItNames) {
    Scratch s;
    gp_test::write_file(s.file("in.ans"), gp_test::one_hex_archive());
    ASSERT_EQ(::mkdir(s.file("real").c_str(), 0755), 0);
    // The target is relative and is resolved from the folder that holds the link, not from the
    // folder the test runs in.
    ASSERT_EQ(::symlink("real/made.cas", s.file("out.cas").c_str()), 0);
    Run_Result r = gp_test::run_gridport({"-tANSYS", s.file("in.ans"), s.file("out.cas")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(starts_with(gp_test::read_file(s.file("real/made.cas")),
                            "(0 \"ANSYS to Trellon Filtered File\")\n"));
    struct stat info;
    // lstat describes the link itself, where stat would follow it to the new file and say nothing
    // about whether the link is still there.
    ASSERT_EQ(::lstat(s.file("out.cas").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
}

TEST(Output, LongOutputPathIsNotCut) {
    Scratch s;
    gp_test::write_file(s.file("in.ans"), gp_test::one_hex_archive());
    gp_test::write_file(s.file("bad.ans"), "EN,1,1,2\n");
    std::string folder = s.file(std::string(120, 'd'));
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    std::string full = folder + "/" + std::string(200, 'o');
    std::string cut = full.substr(0, 255);
    // The same bound as for the long input path: the cut name must reach past the folder, or the
    // check that it does not exist would prove nothing.
    ASSERT_GT(cut.size(), folder.size() + 1);
    // A failed run opens the full name (no open error) and leaves nothing behind.
    Run_Result failed = gp_test::run_gridport({"-tANSYS", s.file("bad.ans"), full});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err.find("couldn't open Trellon file"), std::string::npos) << failed.err;
    // The folder holds nothing else, so an empty listing shows that neither the full name, the cut
    // name nor a temporary file was left by the failed run.
    EXPECT_TRUE(gp_test::folder_entries(folder).empty());
    // A successful run writes the file under its full name only.
    Run_Result done = gp_test::run_gridport({"-tANSYS", s.file("in.ans"), full});
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(gp_test::folder_entries(folder), (std::vector<std::string>{std::string(200, 'o')}));
    EXPECT_FALSE(gp_test::exists(cut));
}

// Opening /dev/full and putting text into it may both look successful, since the text can wait in
// a buffer. The loss has to be found when the output is finished, so finish_output must return 0
// and print the system's reason.
TEST(Output, WriteErrorIsAFailure) {
    Run_Options o;
    o.output_path = "/dev/full";
    fileio::Output_File out;
    ASSERT_TRUE(out.open("/dev/full"));
    out.put("some text that cannot be written\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(finish_output(out, o), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Error: couldn't write output file '/dev/full': No space left on device.\n");
}

// The counterpart of the failure above: finish_output returns 1, prints nothing, and the text can
// then be read under the final name. The file is read after the finish because nothing promises
// that the text is there earlier.
TEST(Output, SuccessfulOutputIsCommitted) {
    Scratch s;
    Run_Options o;
    o.output_path = s.file("out.cas");
    fileio::Output_File out;
    ASSERT_TRUE(out.open(o.output_path));
    out.put("text\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(finish_output(out, o), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(gp_test::read_file(o.output_path), "text\n");
}

// The same full device through the whole program: the write error must reach the exit status and
// be followed by the general failure line.
TEST(Output, FullDeviceRunEndsWithFailure) {
    Scratch s;
    gp_test::write_file(s.file("in.ans"), gp_test::one_hex_archive());
    Run_Result r = gp_test::run_gridport({"-tANSYS", s.file("in.ans"), "/dev/full"});
    EXPECT_EQ(r.status, 1);
    const std::string tail = "Error: couldn't write output file '/dev/full': No space left on "
                             "device.\nError: couldn't filter input file.\n";
    // Needed before the subtraction below: with a shorter text the unsigned difference would wrap
    // round to a huge position and substr would throw instead of reporting a failed check.
    ASSERT_GE(r.err.size(), tail.size()) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail) << r.err;
}

// With no names given, the mesh goes to standard output and the summary to standard error. Any
// message that slipped into standard output would damage the mesh for the program reading it.
TEST(Output, StandardOutputWithoutPositionalArguments) {
    Scratch s;
    gp_test::write_file(s.file("in"), gp_test::one_hex_archive());
    Run_Result r = gp_test::run_gridport({"-tANSYS"}, s.file("in"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(starts_with(r.out, "(0 \"ANSYS to Trellon Filtered File\")\n")) << r.out;
    EXPECT_TRUE(starts_with(r.err, summary_one_hex)) << r.err;
}

// Read together with FailedRunKeepsTheOldOutputFile: the old content gives way only after a
// successful run, and again no extra file stays in the folder.
TEST(Output, SuccessfulRunReplacesTheOldFile) {
    Scratch s;
    gp_test::write_file(s.file("in.ans"), gp_test::one_hex_archive());
    gp_test::write_file(s.file("out.cas"), "OLD CONTENT\n");
    Run_Result r = gp_test::run_gridport({"-tANSYS", s.file("in.ans"), s.file("out.cas")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(starts_with(gp_test::read_file(s.file("out.cas")),
                            "(0 \"ANSYS to Trellon Filtered File\")\n"));
    EXPECT_EQ(s.entries(), (std::vector<std::string>{"in.ans", "out.cas"}));
}

// Both writers are built: -oVEDRA7 writes the VEDRA neutral file, and only
// the named file is left.
TEST(Output, VedraWriterReplacesTheNamedFile) {
    Scratch s;
    gp_test::write_file(s.file("in.ans"), gp_test::one_hex_archive());
    gp_test::write_file(s.file("o"), "old\n");
    Run_Result r = gp_test::run_gridport({"-tANSYS", "-oVEDRA7", s.file("in.ans"), s.file("o")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(starts_with(r.err, "\nANSYS file to VEDRA7 file\n")) << r.err;
    EXPECT_TRUE(starts_with(gp_test::read_file(s.file("o")),
                            "** VEDRA NEUTRAL FILE\nANSYS to VEDRA7\nVERSION    7.00\n"));
    EXPECT_EQ(s.entries(), (std::vector<std::string>{"in.ans", "o"}));
}

// ---- whole runs: the summary and the check, character for character ----

struct Whole_Run_Case {
    // Becomes part of the test's name, so it may hold letters, digits and underscores but no
    // blanks or other signs, and it must be unique among the cases.
    const char *name;
    std::vector<std::string> options;
    std::string archive;
    int status;
    std::string err;
    // When true, err is compared with the start of the output alone. It is false by default, so a
    // case that leaves it out gets the strict comparison, where an extra line is a failure.
    bool err_is_prefix = false; // the later steps' progress lines follow
};

void PrintTo(const Whole_Run_Case &c, std::ostream *os) {
    *os << c.name;
}

// Ten nodes, a hexahedron and a wedge (a hexahedron written with repeated
// corners); a group of nodes and an element, and a group of nodes.
const std::string hex_and_wedge = "N,1,0,0,0\nN,2,1,0,0\nN,3,1,1,0\nN,4,0,1,0\nN,5,0,0,1\n"
                                  "N,6,1,0,1\nN,7,1,1,1\nN,8,0,1,1\nN,9,2,0,0\nN,11,2,0,1\n"
                                  "EN,1,1,2,3,4,5,6,7,8\nEN,2,2,9,3,3,6,11,7,7\n"
                                  "NSEL,S,NODE,,1,4\nESEL,A,ELEM,,2\nCM,MIXED,NODE\n"
                                  "NSEL,S,NODE,,5,8\nCM,TOP,NODE\n";

// The same cells in block form: the wedge is written as a six-node element
// whose second and fifth nodes are the same, so it is stored as a pyramid.
const std::string blocks = "NBLOCK,6,SOLID\n(3i9,6e21.13e3)\n"
                           "1 0 0 0 0 0\n2 0 0 1 0 0\n3 0 0 1 1 0\n4 0 0 0 1 0\n"
                           "5 0 0 0 0 1\n6 0 0 1 0 1\n7 0 0 1 1 1\n8 0 0 0 1 1\n"
                           "N,R5.3,LOC,-1,\n"
                           "EBLOCK,19,SOLID\n(19i9)\n"
                           "1 1 1 1 0 0 0 0 8 0 1 1 2 3 4 5 6 7 8\n"
                           "1 1 1 1 0 0 0 0 6 0 2 1 2 3 5 2 7\n"
                           "-1\n"
                           "ESEL,S,ELEM,,1,2\nCM,BODY,ELEM\n";

class Whole_Run : public ::testing::TestWithParam<Whole_Run_Case> {};

// Runs the archive with the options put before the two file names. Besides the text it ties the
// output file to the status: out.cas must exist after status 0 and must not exist after a failure.
TEST_P(Whole_Run, PrintsTheSummaryAndTheCheck) {
    const Whole_Run_Case &c = GetParam();
    Scratch s;
    gp_test::write_file(s.file("in.ans"), c.archive);
    std::vector<std::string> args = c.options;
    args.push_back(s.file("in.ans"));
    args.push_back(s.file("out.cas"));
    Run_Result r = gp_test::run_gridport(args);
    EXPECT_EQ(r.status, c.status);
    // The lengths of the two texts need no guard here: substr from position 0 just returns less
    // when the output is short, and the comparison then fails.
    if (c.err_is_prefix)
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << r.err;
    else
        EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(gp_test::exists(s.file("out.cas")), c.status == 0);
}

// The numbers follow from the archives. Nodes 1 to 9 and 11 make 10. The first group holds nodes 1
// to 4 and element 2, hence 4 nodes of 5 items. Nodes 5, 6, 7, 8 and 11 have z = 1, hence 5 nodes
// with a non-zero z-coordinate. With -surface or -d 2 the two solid cells do not count as valid
// elements, so those runs fail. In the last case the group command is still reported although
// -nogroups leaves 0 groups.
INSTANTIATE_TEST_SUITE_P(
    Cases, Whole_Run,
    ::testing::Values(
        Whole_Run_Case{"volume_drops_mixed_group",
                       {"-tANSYS"},
                       hex_and_wedge,
                       0,
                       "\nANSYS file to TRELLON file\n"
                       "\nRead 10 nodes, 2 elements, 2 groups.\n"
                       "       1 wedge elements\n"
                       "       1 hex elements\n"
                       "\n"
                       "Warning: ignoring group group-0 which contains both nodes (4) and "
                       "elements (1).\n"},
        Whole_Run_Case{"surface_ignores_the_nodes_and_finds_no_surface",
                       {"-surface", "-tANSYS"},
                       hex_and_wedge,
                       1,
                       "\nANSYS file to TRELLON file\n"
                       "\nRead 10 nodes, 2 elements, 2 groups.\n"
                       "       1 wedge elements\n"
                       "       1 hex elements\n"
                       "\n"
                       "Warning: ignoring 4 nodes of 5 group items in group group-0.\n"
                       "Error: no valid elements read from input.\n"
                       "Error: couldn't filter input file.\n"},
        Whole_Run_Case{"two_dimensions_warns_of_the_z_coordinates",
                       {"-d", "2", "-tANSYS"},
                       hex_and_wedge,
                       1,
                       "\nANSYS file to TRELLON file\n"
                       "\nRead 10 nodes, 2 elements, 2 groups.\n"
                       "Warning: Mesh contains 5 nodes with non-zero z-coordinate.\n"
                       "       1 wedge elements\n"
                       "       1 hex elements\n"
                       "\n"
                       "Warning: ignoring group group-0 which contains both nodes (4) and "
                       "elements (1).\n"
                       "Error: no valid elements read from input.\n"
                       "Error: couldn't filter input file.\n"},
        Whole_Run_Case{"no_groups_without_zoning",
                       {"-tANSYS", "-nogroups"},
                       hex_and_wedge,
                       0,
                       "\nANSYS file to TRELLON file\n"
                       "\nRead 10 nodes, 2 elements, 0 groups.\n"
                       "       1 wedge elements\n"
                       "       1 hex elements\n"
                       "\n"},
        Whole_Run_Case{"blocks_with_a_collapsed_wedge",
                       {"-tANSYS"},
                       blocks,
                       0,
                       "\nANSYS file to TRELLON file\n"
                       "\nRead 8 nodes, 2 elements, 1 groups.\n"
                       "       1 pyramid elements\n"
                       "       1 hex elements\n"
                       "\n"},
        Whole_Run_Case{"blocks_verbose_reports_the_conversion",
                       {"-tANSYS", "-nogroups", "-v"},
                       blocks,
                       0,
                       "\n Zoning method: no zoning\n"
                       "\nANSYS file to TRELLON file\n"
                       "Warning: converting degenerate wedge 2 to pyramid.\n"
                       "\nGroup command: \"ESEL\"\n adding elements [1,2] by 1 to group 0"
                       "\nRead 8 nodes, 2 elements, 0 groups.\n"
                       "       1 pyramid elements\n"
                       "       1 hex elements\n"
                       "\n",
                       true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
