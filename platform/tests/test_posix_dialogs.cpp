// The desktop dialogs of the POSIX backend: the argument vectors and list
// lines given to zenity, and how its end is read, with a stand-in zenity
// that writes down what it was given.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/posix/posix_dialogs.h"
#include "platform/tests/desktop_session.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Every character that markup, a shell or an option parser would take as
// its own.
const std::string tricky = "-n \"quoted\" 'single' & <b>bold</b> $HOME `id` \\n\nsecond line";

// Builds text in which every line, the last too, has its line end. lines(2) is
// "VARIABLE_0=value\nVARIABLE_1=value\n", so the count equals the number of line ends, and
// lines(0) is empty.
std::string lines(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += "VARIABLE_" + std::to_string(i) + "=value\n";
    return text;
}

// Each option and its value form a single argument, as in --title=korvel, so a text that starts
// with -n cannot pass for an option. The two length cases fix the limit for OK boxes: 23 line ends
// still go into --text, while 24 move the text to the input of a --text-info window. Yes/No boxes
// keep --question at 30 lines.
TEST(ZenityArguments, MessageBoxesPassEveryTextWhole) {
    struct Case {
        const char *name;
        Message_Box box;
        // The expected result: the arguments after the program name, and the text for standard
        // input, which is empty unless the text window is used.
        Zenity_Call call;
    } const cases[] = {
        {"information",
         {"korvel", tricky, Message_Buttons::ok, Message_Icon::information},
         {{"--info", "--title=korvel", "--text=" + tricky, "--no-markup",
           "--icon-name=dialog-information", "--ok-label=OK"},
          ""}},
        {"plain",
         {"System Information", "Computer Name:   vm\n", Message_Buttons::ok, Message_Icon::none},
         {{"--info", "--title=System Information", "--text=Computer Name:   vm\n", "--no-markup",
           "--icon-name=", "--ok-label=OK"},
          ""}},
        {"question",
         {tricky, "Modify environment?", Message_Buttons::yes_no, Message_Icon::none},
         {{"--question", "--title=" + tricky, "--text=Modify environment?", "--no-markup",
           "--icon-name=", "--ok-label=Yes", "--cancel-label=No"},
          ""}},
        // The last line may lack its line end: 24 lines still fit.
        {"long enough",
         {"korvel", lines(23) + "last", Message_Buttons::ok, Message_Icon::information},
         {{"--info", "--title=korvel", "--text=" + lines(23) + "last", "--no-markup",
           "--icon-name=dialog-information", "--ok-label=OK"},
          ""}},
        {"too long",
         {"korvel", lines(24), Message_Buttons::ok, Message_Icon::information},
         {{"--text-info", "--title=korvel", "--width=640", "--height=480", "--ok-label=OK",
           "--cancel-label=Close"},
          lines(24)}},
        {"a long question keeps its buttons",
         {"Korvel Inc. Environment", lines(30), Message_Buttons::yes_no, Message_Icon::none},
         {{"--question", "--title=Korvel Inc. Environment", "--text=" + lines(30), "--no-markup",
           "--icon-name=", "--ok-label=Yes", "--cancel-label=No"},
          ""}},
    };
    for (const Case &c : cases) {
        // Names the case in any failure message, since all cases share the same two checks.
        SCOPED_TRACE(c.name);
        const Zenity_Call call = zenity_message_call(c.box);
        EXPECT_EQ(call.arguments, c.call.arguments);
        EXPECT_EQ(call.input, c.call.input);
    }
}

TEST(ZenityArguments, VersionsAreListLinesNotArguments) {
    // The item --title=x would act as an option if it stood among the arguments; on standard input
    // it is just a row. The preselected 2d appears nowhere in the call, so it has to be applied
    // later, by versions_selection.
    const Versions_Dialog dialog{"KORVEL Version", {"--title=x", "2d", "3d\nrm", "a&b <c>"}, "2d"};
    const Zenity_Call call = zenity_versions_call(dialog);
    EXPECT_EQ(call.arguments,
              (std::vector<std::string>{"--list", "--editable", "--title=KORVEL Version",
                                        "--text=Versions", "--column=Versions", "--hide-header",
                                        "--ok-label=Run", "--cancel-label=Exit"}));
    // An item over two lines cannot be one row; it is left out.
    EXPECT_EQ(call.input, "--title=x\n2d\na&b <c>\n");
}

// The output loses its line end: "3d\n" gives "3d". Text that is in no row is returned as typed,
// because the list is editable. If nothing is left, the preselected item is the answer, and with
// no preselection the result is empty.
TEST(ZenityArguments, TheSelectionIsTheLineWrittenOrThePreselectedRow) {
    const Versions_Dialog dialog{"KORVEL Version", {"2d", "3d"}, "2d"};
    EXPECT_EQ(versions_selection(dialog, "3d\n"), "3d");
    EXPECT_EQ(versions_selection(dialog, "typed by hand\n"), "typed by hand");
    EXPECT_EQ(versions_selection(dialog, ""), "2d");
    EXPECT_EQ(versions_selection(dialog, "\n"), "2d");
    EXPECT_EQ(versions_selection(Versions_Dialog{"KORVEL Version", {}, ""}, ""), "");
}

// Five characters become entities: & < > and both quotes. The backslash is doubled as well, so a
// path such as c:\n keeps its backslash and its n instead of gaining a line break.
TEST(ZenityArguments, MarkupTextShowsAsWritten) {
    EXPECT_EQ(zenity_markup_text("Versions"), "Versions");
    EXPECT_EQ(zenity_markup_text("a&b <i>\"x\" 'y'</i> c:\\n"),
              "a&amp;b &lt;i&gt;&quot;x&quot; &apos;y&apos;&lt;/i&gt; c:\\\\n");
}

// A stand-in zenity: writes its arguments (each ended by a zero byte) and its
// standard input into files, then writes FAKE_OUT and FAKE_ERR and ends with
// FAKE_STATUS.
struct Fake_Zenity : ::testing::Test {
    // folder holds everything a test makes, programs is the directory put on PATH, and log
    // receives the arguments. The standard input goes to log with .in added.
    std::string folder, programs, log;

    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the pattern must be a writable
        // string, and afterwards it holds the real name.
        std::string pattern = ::testing::TempDir() + "zenity-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        programs = folder + "/bin";
        log = folder + "/args";
        fs::create_directories(programs);
        // cat is called by its full path because the sessions' PATH does not lead to the system's
        // programs. The zero byte is a sure separator, as no argument can contain one, while line
        // breaks do occur in the texts. Both files are opened with a plain >, so each run replaces
        // what the run before it wrote.
        write(programs + "/zenity", "#!/bin/sh\n"
                                    "printf '%s\\0' \"$@\" > \"$FAKE_LOG\"\n"
                                    "/bin/cat > \"$FAKE_LOG.in\"\n"
                                    "printf '%s' \"$FAKE_OUT\"\n"
                                    "printf '%s' \"$FAKE_ERR\" >&2\n"
                                    "exit \"$FAKE_STATUS\"\n");
        fs::permissions(programs + "/zenity", fs::perms::owner_all);
    }
    void TearDown() override { fs::remove_all(folder); }

    static void write(const std::string &path, const std::string &text) {
        // The stream is a temporary, so the file is written out and closed when the statement
        // ends. That matters for the script, which could not be run while still open for writing.
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string read(const std::string &path) { return desktop_test::read_text(path); }

    // A session with these variables and the stand-in's answer.
    Desktop_Session session(std::vector<std::string> vars, int status = 0,
                            const std::string &output = "", const std::string &errors = "") {
        // vars is taken by value, so these additions do not touch the caller's list. They must all
        // be made before the pointers are collected below, since growing the vector can move its
        // strings.
        vars.push_back("FAKE_LOG=" + log);
        vars.push_back("FAKE_STATUS=" + std::to_string(status));
        vars.push_back("FAKE_OUT=" + output);
        vars.push_back("FAKE_ERR=" + errors);
        std::vector<char *> env;
        for (std::string &v : vars)
            env.push_back(v.data());
        // An environment array is ended by a null pointer, not by a count.
        env.push_back(nullptr);
        return Desktop_Session(env.data());
    }
    // Splits the log at its zero bytes: "a\0b\0" gives "a" and "b", and an empty argument stays as
    // an empty string. It relies on the last argument being ended too, as the script's printf
    // does.
    std::vector<std::string> arguments_given() const {
        std::vector<std::string> args;
        const std::string text = read(log);
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find('\0', start);
            args.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return args;
    }
};

// Status 1 has two meanings, and the error text tells them apart: an ordinary GTK message still
// counts as declined, while a display that cannot be opened means not_shown. Statuses 5 and 255
// are not_shown as well, so a dialog that never appeared is not mistaken for the answer No.
TEST_F(Fake_Zenity, TheStatusDecidesTheAnswerAndFailuresLeaveTheDialogUnshown) {
    struct Case {
        const char *name;
        int status;
        const char *errors;
        Dialog_Outcome outcome;
    } const cases[] = {
        {"OK", 0, "", Dialog_Outcome::accepted},
        {"Cancel or closed", 1, "Gtk-Message: mapped without a transient parent\n",
         Dialog_Outcome::declined},
        {"display unreachable", 1, "Gtk-WARNING **: cannot open display: :99\n",
         Dialog_Outcome::not_shown},
        {"unknown option", 255, "This option is not available.\n", Dialog_Outcome::not_shown},
        {"timeout", 5, "", Dialog_Outcome::not_shown},
    };
    const Message_Box box{"Korvel Inc. Environment", tricky, Message_Buttons::yes_no,
                          Message_Icon::none};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Dialog_Result r =
            session({"DISPLAY=:0", "PATH=" + programs}, c.status, "", c.errors).message_box(box);
        EXPECT_EQ(r.outcome, c.outcome);
    }
    // The texts arrive whole, as their own arguments, with no input.
    EXPECT_EQ(arguments_given(), zenity_message_call(box).arguments);
    EXPECT_EQ(read(log + ".in"), "");
}

TEST_F(Fake_Zenity, TheListIsFedOnStandardInputAndTheChoiceRead) {
    // WAYLAND_DISPLAY alone counts as a session, and the item -2d reaches the list as a row in
    // spite of its dash.
    const Versions_Dialog dialog{"KORVEL Version", {"-2d", "3d", "a&b"}, "-2d"};
    const Dialog_Result r = session({"WAYLAND_DISPLAY=wayland-0", "PATH=" + programs}, 0, "3d\n")
                                .versions_dialog(dialog);
    EXPECT_EQ(r.outcome, Dialog_Outcome::accepted);
    // The output is kept raw, line end included; removing it is left to versions_selection.
    EXPECT_EQ(r.output, "3d\n");
    EXPECT_EQ(arguments_given(), zenity_versions_call(dialog).arguments);
    EXPECT_EQ(read(log + ".in"), "-2d\n3d\na&b\n");

    // A long message is the text window's input.
    const Message_Box box{"korvel", lines(40), Message_Buttons::ok, Message_Icon::information};
    EXPECT_EQ(session({"DISPLAY=:0", "PATH=" + programs}).message_box(box).outcome,
              Dialog_Outcome::accepted);
    EXPECT_EQ(read(log + ".in"), lines(40));
}

TEST_F(Fake_Zenity, NoSessionOrNoZenityLeavesTheDialogUnshown) {
    const Message_Box box{"System Information", "text", Message_Buttons::ok, Message_Icon::none};
    // This directory exists but holds no zenity, which sets it apart from having no PATH at all.
    fs::create_directories(folder + "/empty");
    struct Case {
        const char *name;
        std::vector<std::string> vars;
    } const cases[] = {
        {"no session", {"PATH=" + programs}},
        {"empty DISPLAY", {"DISPLAY=", "WAYLAND_DISPLAY=", "PATH=" + programs}},
        {"no zenity on PATH", {"DISPLAY=:0", "PATH=" + folder + "/empty"}},
        {"no PATH", {"DISPLAY=:0"}},
        // An empty PATH element is not the current directory here.
        {"zenity only in the current directory", {"DISPLAY=:0", "PATH=:" + folder + "/empty"}},
    };
    const fs::path cwd = fs::current_path();
    fs::current_path(programs);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(session(c.vars).message_box(box).outcome, Dialog_Outcome::not_shown);
    }
    fs::current_path(cwd);
    // The script creates the log first, and the fixture's folder is new for each test, so a
    // missing log shows that no case ran it.
    EXPECT_FALSE(fs::exists(log)) << "zenity was started";
}

// Adds nothing to its base; it only gives these tests their own suite name. x() and folder are
// inherited.
struct Zenity_Desktop : desktop_test::Desktop_Test {};

// The caption is the window's title to the letter; the body shows the same
// pixels as zenity's own rendering of the text written as markup entities.
TEST_F(Zenity_Desktop, TextsShowAsWritten) {
    const std::string caption = "-t \"A&B\" <x> 'q' \\n";
    std::vector<std::string> env = x().environment();
    std::vector<char *> envp = desktop_test::pointers(env);
    const Desktop_Session session(envp.data());
    Dialog_Result result;
    // message_box returns only when the dialog ends, so it runs in its own thread while this one
    // finds, photographs and closes the window. result must not be read before the join.
    std::thread shown([&] {
        result = session.message_box({caption, tricky, Message_Buttons::ok, Message_Icon::none});
    });
    // The argument is a pattern, as ^reference$ below shows, so a plain part of the caption is
    // searched for and the whole caption is compared afterwards.
    const std::string id = x().wait_for_window("A&B");
    EXPECT_EQ(x().window_name(id), caption);
    const std::string ours = folder + "/ours.png", reference = folder + "/reference.png";
    EXPECT_EQ(x().tool({"import", "-window", id, ours}).status, 0);
    // Return presses OK and ends the dialog; the join below waits for that.
    EXPECT_TRUE(x().press(id, {"Return"}));
    shown.join();
    EXPECT_EQ(result.outcome, Dialog_Outcome::accepted);

    // zenity reads --text as markup unless told otherwise.
    std::vector<std::string> argv = {
        "zenity",       "--info",       "--title=reference", "--text=" + zenity_markup_text(tricky),
        "--icon-name=", "--ok-label=OK"};
    std::thread drawn([&] { desktop_test::run_tool(argv, env); });
    const std::string ref = x().wait_for_window("^reference$");
    EXPECT_EQ(x().tool({"import", "-window", ref, reference}).status, 0);
    EXPECT_TRUE(x().press(ref, {"Return"}));
    drawn.join();
    // AE counts the differing pixels and null: drops the difference picture. compare ends with 0
    // only when the pictures are alike.
    const desktop_test::Tool_Result differ =
        x().tool({"compare", "-metric", "AE", ours, reference, "null:"});
    EXPECT_EQ(differ.status, 0) << "the dialog does not show the text as written";
}

} // namespace
