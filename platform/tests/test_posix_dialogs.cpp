// The desktop dialogs of the POSIX backend: the argument vectors and list
// lines given to zenity, and how its end is read, with a stand-in zenity
// that writes down what it was given.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <thread>

#include "platform/posix/posix_dialogs.h"
#include "platform/tests/desktop_session.h"
#include "testing/files.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Every character that markup, a shell or an option parser would take as
// its own.
const std::string tricky = "-n \"quoted\" 'single' & <b>bold</b> $HOME `id` \\n\nsecond line";

// An unbroken word of that many characters (two bytes each).
std::string word(std::size_t characters) {
    // The limits tried below count characters, not bytes. word(80) is 80 characters in 160 bytes
    // and must still pass as an ordinary message, so a limit measured in bytes would fail that
    // case.
    std::string text;
    for (std::size_t i = 0; i < characters; ++i)
        text += "\xC3\xA9";
    return text;
}

// Every line carries its own line end, the last one too. lines(24) therefore holds 24 line ends,
// while lines(23) + "last" holds 23 and is still 24 lines on the screen; the message box cases use
// the two as the sides of the limit.
std::string lines(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += "VARIABLE_" + std::to_string(i) + "=value\n";
    return text;
}

// It is valid UTF-8 itself, three bytes for one character, so expected texts can be put together
// with it and display_text is expected to give exactly these bytes.
const std::string fffd = "\xEF\xBF\xBD"; // U+FFFD, the replacement character

// A wrong sequence becomes one replacement for each longest piece that could still have begun a
// character. In the mixed case F1 80 80, E1 80 and C2 give one each, then comes b, the lone 80
// gives one, then c, and 80 BF gives two before d.
TEST(DisplayText, BytesThatAreNotUtf8BecomeReplacementCharacters) {
    // Two spellings in the table matter. A hex escape takes in every hex digit after it, so the
    // literal with 80 is split before the b. The text with a zero byte needs its length given, or
    // the string would end at the a.
    struct Case {
        std::string bytes, shown;
    } const cases[] = {
        {"", ""},
        {"plain ASCII\n\ttext", "plain ASCII\n\ttext"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF",
         "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF"},
        {"\xFF", fffd},
        {"a\x80"
         "b",
         "a" + fffd + "b"},
        // Overlong forms, surrogates and code points beyond U+10FFFF: each
        // byte on its own.
        {"\xC0\xAF", fffd + fffd},
        {"\xE0\x80\x80", fffd + fffd + fffd},
        {"\xED\xA0\x80", fffd + fffd + fffd},
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
        // A character cut short is one replacement, at the end or before
        // the next character.
        {"\xE2\x82", fffd},
        {"\xE2\x82x", fffd + "x"},
        {"\xF0\x9F\x98!", fffd + "!"},
        // Unicode's own example of the maximal parts.
        {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         "a" + fffd + fffd + fffd + "b" + fffd + "c" + fffd + fffd + "d"},
        // A zero byte would cut an argument short.
        {std::string("a\0b", 3), "a" + fffd + "b"},
    };
    // The comparison is on whole strings with their lengths, so what follows an inner zero byte is
    // checked as well.
    for (const Case &c : cases)
        EXPECT_EQ(display_text(c.bytes), c.shown) << c.bytes;
}

// Space, tab, line feed and carriage return all end a word: "ghij\r\nk" gives 4, and would give 5
// if the carriage return counted. In the last line the first word is 2 characters in 4 bytes, and
// the replacement character counts as 1, not 3.
TEST(DisplayText, TheLongestWordIsCountedInCharacters) {
    EXPECT_EQ(longest_word(""), 0u);
    EXPECT_EQ(longest_word("  \n"), 0u);
    EXPECT_EQ(longest_word("a bc\tdef\nghij\r\nk"), 4u);
    EXPECT_EQ(longest_word("\xC3\xA9\xC3\xA9 " + fffd), 2u);
}

// An OK message is an --info box with its text as an argument until it has 24 line ends or a word
// of more than 80 characters; then it is a --text-info window fed on standard input. A yes/no
// question stays a --question however many lines it has, and only a word that is too long moves it
// to the text window, with Yes and No as the labels of its buttons.
TEST(ZenityArguments, MessageBoxesPassEveryTextWhole) {
    struct Case {
        const char *name;
        Message_Box box;
        // The full call expected. The message is either in the --text argument, with input empty,
        // or in input, with no --text argument.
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
        // A word too long to wrap: the window of fixed width, which scrolls.
        {"a word that still wraps",
         {"korvel", "root " + word(80), Message_Buttons::ok, Message_Icon::none},
         {{"--info", "--title=korvel", "--text=root " + word(80), "--no-markup",
           "--icon-name=", "--ok-label=OK"},
          ""}},
        {"a word too long to wrap",
         {"korvel", "root " + word(81) + "\n", Message_Buttons::ok, Message_Icon::information},
         {{"--text-info", "--title=korvel", "--width=640", "--height=480", "--ok-label=OK",
           "--cancel-label=Close"},
          "root " + word(81) + "\n"}},
        {"a question with a word too long to wrap",
         {"Korvel Inc. Environment", word(300) + "?", Message_Buttons::yes_no, Message_Icon::none},
         {{"--text-info", "--title=Korvel Inc. Environment", "--width=640", "--height=480",
           "--ok-label=Yes", "--cancel-label=No"},
          word(300) + "?"}},
        // Texts that are not UTF-8 are shown with replacement characters.
        {"bytes that are not UTF-8",
         {"k\xFE", "bad \xFF byte", Message_Buttons::ok, Message_Icon::none},
         {{"--info", "--title=k" + fffd, "--text=bad " + fffd + " byte", "--no-markup",
           "--icon-name=", "--ok-label=OK"},
          ""}},
        {"a long text that is not UTF-8",
         {"korvel", "PATH=/bad\xFF/bin\n" + lines(40), Message_Buttons::ok, Message_Icon::none},
         {{"--text-info", "--title=korvel", "--width=640", "--height=480", "--ok-label=OK",
           "--cancel-label=Close"},
          "PATH=/bad" + fffd + "/bin\n" + lines(40)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Zenity_Call call = zenity_message_call(c.box);
        // The whole vector is compared, so the order of the options counts too. A new option in
        // zenity_message_call has to be added to the cases above at the same place.
        EXPECT_EQ(call.arguments, c.call.arguments);
        EXPECT_EQ(call.input, c.call.input);
    }
}

TEST(ZenityArguments, VersionsAreListLinesNotArguments) {
    // The first name looks like an option, and the last has characters that markup would take;
    // both must reach the list unchanged. The preselected "2d" shows up neither in the arguments
    // nor in the order of the rows, as only versions_selection uses it.
    const Versions_Dialog dialog{"KORVEL Version", {"--title=x", "2d", "3d\nrm", "a&b <c>"}, "2d"};
    const Zenity_Call call = zenity_versions_call(dialog);
    EXPECT_EQ(call.arguments,
              (std::vector<std::string>{"--list", "--editable", "--title=KORVEL Version",
                                        "--text=Versions", "--column=Versions", "--hide-header",
                                        "--ok-label=Run", "--cancel-label=Exit"}));
    // An item over two lines cannot be one row; it is left out.
    EXPECT_EQ(call.input, "--title=x\n2d\na&b <c>\n");
}

// A version whose name is not UTF-8 is shown with a replacement character
// and, chosen, run by its own name.
TEST(ZenityArguments, VersionsThatAreNotUtf8AreShownReplacedAndRunAsTheyAre) {
    // The two bad names differ in one byte but look the same once replaced, so the row that comes
    // back cannot tell them apart.
    const Versions_Dialog dialog{"KORVEL\xFF Version", {"2d", "bad\xFFname", "bad\xFEname"}, "2d"};
    const Zenity_Call call = zenity_versions_call(dialog);
    // The title is the third argument, after --list and --editable.
    EXPECT_EQ(call.arguments.at(2), "--title=KORVEL" + fffd + " Version");
    EXPECT_EQ(call.input, "2d\nbad" + fffd + "name\nbad" + fffd + "name\n");
    // The line is matched against the names as shown and answered with the name as stored. Of two
    // names that look alike the first in the list wins, here the one with FF.
    EXPECT_EQ(versions_selection(dialog, "bad" + fffd + "name\n"), "bad\xFFname");
    EXPECT_EQ(versions_selection(dialog, "2d\n"), "2d");
    // Text that matches no row was typed into the editable list, and it is handed back as it came,
    // without its line end.
    EXPECT_EQ(versions_selection(dialog, "typed" + fffd + "\n"), "typed" + fffd);
}

TEST(ZenityArguments, TheSelectionIsTheLineWrittenOrThePreselectedRow) {
    const Versions_Dialog dialog{"KORVEL Version", {"2d", "3d"}, "2d"};
    EXPECT_EQ(versions_selection(dialog, "3d\n"), "3d");
    EXPECT_EQ(versions_selection(dialog, "typed by hand\n"), "typed by hand");
    // Accepting the dialog without touching a row may write nothing or only a line end. Both mean
    // the preselected version, and with no versions and no preselection the answer is empty.
    EXPECT_EQ(versions_selection(dialog, ""), "2d");
    EXPECT_EQ(versions_selection(dialog, "\n"), "2d");
    EXPECT_EQ(versions_selection(Versions_Dialog{"KORVEL Version", {}, ""}, ""), "");
}

TEST(ZenityArguments, MarkupTextShowsAsWritten) {
    EXPECT_EQ(zenity_markup_text("Versions"), "Versions");
    // Besides the five markup characters the backslash is doubled. The text holds a backslash and
    // the letter n, not a line end, and it must not turn into one when zenity reads the markup.
    EXPECT_EQ(zenity_markup_text("a&b <i>\"x\" 'y'</i> c:\\n"),
              "a&amp;b &lt;i&gt;&quot;x&quot; &apos;y&apos;&lt;/i&gt; c:\\\\n");
}

// A stand-in zenity: writes its arguments (each ended by a zero byte) and its
// standard input into files, then writes FAKE_OUT and FAKE_ERR and ends with
// FAKE_STATUS.
struct Fake_Zenity : ::testing::Test {
    std::unique_ptr<kv_test::Scratch_Folder> scratch;
    // The folder programs is what the tests put on PATH. The script writes its arguments to log
    // and its standard input to the same path with ".in" added.
    std::string folder, programs, log;

    void SetUp() override {
        scratch = std::make_unique<kv_test::Scratch_Folder>("zenity");
        ASSERT_FALSE(scratch->path().empty());
        folder = scratch->path();
        programs = folder + "/bin";
        log = folder + "/args";
        fs::create_directories(programs);
        write(programs + "/zenity", "#!/bin/sh\n"
                                    "printf '%s\\0' \"$@\" > \"$FAKE_LOG\"\n"
                                    "/bin/cat > \"$FAKE_LOG.in\"\n"
                                    "printf '%s' \"$FAKE_OUT\"\n"
                                    "printf '%s' \"$FAKE_ERR\" >&2\n"
                                    "exit \"$FAKE_STATUS\"\n");
        // Without the execute permission the script could not be started as a program from PATH.
        fs::permissions(programs + "/zenity", fs::perms::owner_all);
    }
    void TearDown() override { scratch.reset(); }

    static void write(const std::string &path, const std::string &text) {
        kv_test::write_file(path, text);
    }
    static std::string read(const std::string &path) { return desktop_test::read_text(path); }

    // A session with these variables and the stand-in's answer.
    Desktop_Session session(std::vector<std::string> vars, int status = 0,
                            const std::string &output = "", const std::string &errors = "") {
        // vars is this function's own copy, so the caller's list is not changed. The script needs
        // all four variables, even when the test expects it never to start.
        vars.push_back("FAKE_LOG=" + log);
        vars.push_back("FAKE_STATUS=" + std::to_string(status));
        vars.push_back("FAKE_OUT=" + output);
        vars.push_back("FAKE_ERR=" + errors);
        // The pointers are taken only after the last push_back: a growing vector moves its
        // strings, and pointers taken earlier could be left dangling.
        std::vector<char *> env;
        for (std::string &v : vars)
            env.push_back(v.data());
        // An environment block ends with a null pointer, as environ does.
        env.push_back(nullptr);
        return Desktop_Session(env.data());
    }
    std::vector<std::string> arguments_given() const {
        std::vector<std::string> args;
        const std::string text = read(log);
        std::size_t start = 0;
        // Every argument, the last one too, must end with a zero byte. For "a", zero, "b", zero
        // the size is 4: a ends at 1, b starts at 2 and ends at 3, and start becomes 4, which
        // stops the loop. Empty arguments are kept, and a log that does not exist gives an empty
        // list.
        while (start < text.size()) {
            const std::size_t end = text.find('\0', start);
            args.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return args;
    }
};

// Status 1 has two meanings, told apart by standard error: a message about a display that cannot
// be opened means nobody saw the dialog, while other toolkit chatter leaves it a plain refusal.
// Statuses other than 0 and 1 count as not shown.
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
    // A question carries its text in the arguments, so its input must be empty and must also end,
    // or cat in the script would wait for more.
    EXPECT_EQ(read(log + ".in"), "");
}

TEST_F(Fake_Zenity, TheListIsFedOnStandardInputAndTheChoiceRead) {
    // The first version begins with a dash, which would be read as an option if it were passed as
    // an argument.
    const Versions_Dialog dialog{"KORVEL Version", {"-2d", "3d", "a&b"}, "-2d"};
    // WAYLAND_DISPLAY alone, without DISPLAY, is enough for a session.
    const Dialog_Result r = session({"WAYLAND_DISPLAY=wayland-0", "PATH=" + programs}, 0, "3d\n")
                                .versions_dialog(dialog);
    EXPECT_EQ(r.outcome, Dialog_Outcome::accepted);
    // The output is kept raw, with its line end; taking that off is the work of
    // versions_selection.
    EXPECT_EQ(r.output, "3d\n");
    EXPECT_EQ(arguments_given(), zenity_versions_call(dialog).arguments);
    EXPECT_EQ(read(log + ".in"), "-2d\n3d\na&b\n");

    // A long message is the text window's input.
    const Message_Box box{"korvel", lines(40), Message_Buttons::ok, Message_Icon::information};
    EXPECT_EQ(session({"DISPLAY=:0", "PATH=" + programs}).message_box(box).outcome,
              Dialog_Outcome::accepted);
    // 40 line ends are over the limit, so the text travels on standard input. The file now holds
    // this second call and no longer the list of versions.
    EXPECT_EQ(read(log + ".in"), lines(40));
}

TEST_F(Fake_Zenity, NoSessionOrNoZenityLeavesTheDialogUnshown) {
    const Message_Box box{"System Information", "text", Message_Buttons::ok, Message_Icon::none};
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
    // The checks in the loop do not end the test, so this line is reached even after a failure;
    // otherwise later tests would run inside a scratch folder that is removed.
    fs::current_path(cwd);
    // Writing the log is the first thing the script does, so a missing log proves that none of the
    // cases started it, which the outcome alone would not show.
    EXPECT_FALSE(fs::exists(log)) << "zenity was started";
}

// The fixture's own name makes a suite of its own, whose tests share the one X server started in
// SetUpTestSuite.
struct Zenity_Desktop : desktop_test::Desktop_Test {};

// The caption is the window's title to the letter; the body shows the same
// pixels as zenity's own rendering of the text written as markup entities.
TEST_F(Zenity_Desktop, TextsShowAsWritten) {
    // The backslash and n at the end are two characters, which must not become a line end in the
    // title.
    const std::string caption = "-t \"A&B\" <x> 'q' \\n";
    std::vector<std::string> env = x().environment();
    std::vector<char *> envp = desktop_test::pointers(env);
    const Desktop_Session session(envp.data());
    Dialog_Result result;
    // message_box returns only when the dialog is answered, so it runs on a second thread while
    // this one finds the window and presses the key. result may be read only after the join.
    std::thread shown([&] {
        result = session.message_box({caption, tricky, Message_Buttons::ok, Message_Icon::none});
    });
    // The title is searched as a regular expression, in which the backslash of the caption would
    // have a meaning of its own. A plain part of it finds the window, and the next line compares
    // the whole title.
    const std::string id = x().wait_for_window("A&B");
    EXPECT_EQ(x().window_name(id), caption);
    const std::string ours = folder + "/ours.png", reference = folder + "/reference.png";
    // The picture has to be taken before Return closes the window.
    EXPECT_EQ(x().tool({"import", "-window", id, ours}).status, 0);
    EXPECT_TRUE(x().press(id, {"Return"}));
    shown.join();
    EXPECT_EQ(result.outcome, Dialog_Outcome::accepted);

    // zenity reads --text as markup unless told otherwise.
    std::vector<std::string> argv = {
        "zenity",       "--info",       "--title=reference", "--text=" + zenity_markup_text(tricky),
        "--icon-name=", "--ok-label=OK"};
    // The reference has the same empty icon and the same button label as our dialog, so that the
    // text is what can make the pixels differ. It is sent as markup with entities, where ours uses
    // --no-markup.
    std::thread drawn([&] { desktop_test::run_tool(argv, env); });
    const std::string ref = x().wait_for_window("^reference$");
    EXPECT_EQ(x().tool({"import", "-window", ref, reference}).status, 0);
    EXPECT_TRUE(x().press(ref, {"Return"}));
    drawn.join();
    // The AE metric counts the pixels that differ, and compare ends with status 0 only when the
    // two pictures are alike. "null:" throws away the picture of the differences.
    const desktop_test::Tool_Result differ =
        x().tool({"compare", "-metric", "AE", ours, reference, "null:"});
    EXPECT_EQ(differ.status, 0) << "the dialog does not show the text as written";
}

// A message with a word of 300 characters, and one of 40 lines with bytes
// that are not UTF-8: the box fits the screen, and its text, copied from it,
// is the whole message with replacement characters.
TEST_F(Zenity_Desktop, LongWordsAndTextsThatAreNotUtf8FitTheScreenWhole) {
    // Asked before any dialog is opened, since copied_text has no way to read the clipboard
    // without this program.
    if (desktop_test::clipboard_reader().empty())
        GTEST_SKIP() << "dialog texts not read back: the X11 headers (libx11-dev) are missing";
    std::string forty, forty_shown;
    for (int i = 1; i <= 40; ++i) {
        forty +=
            "LINE_" + std::to_string(i) + "=caf\xC3\xA9 \xFF\xFE" + (i % 7 ? "" : "\x80") + "\n";
        forty_shown += "LINE_" + std::to_string(i) + "=caf\xC3\xA9 " + fffd + fffd +
                       (i % 7 ? "" : fffd) + "\n";
    }
    // The path has no blank, so it is one word of 5 + 300 + 6 = 311 characters, well over the
    // limit of 80.
    const std::string root = "/opt/" + std::string(300, 'k') + "/ntbin";
    struct Case {
        const char *name;
        Message_Box box;
        std::string shown;
        // Return presses the accepting button, and Escape closes the question as a refusal, so
        // both answers of the text window are tried.
        std::vector<std::string> keys;
        Dialog_Outcome outcome;
    } const cases[] = {
        {"a word of 300 characters",
         {"Long word", "Cannot read directory: " + root + "\n", Message_Buttons::ok,
          Message_Icon::information},
         "Cannot read directory: " + root + "\n",
         {"Return"},
         Dialog_Outcome::accepted},
        {"40 lines that are not UTF-8",
         {"Forty lines", forty, Message_Buttons::ok, Message_Icon::information},
         forty_shown,
         {"Return"},
         Dialog_Outcome::accepted},
        {"a question with a word of 300 characters",
         {"Long question", "Modify " + root + "?", Message_Buttons::yes_no, Message_Icon::none},
         "Modify " + root + "?",
         {"Escape"},
         Dialog_Outcome::declined},
    };
    std::vector<std::string> env = x().environment();
    std::vector<char *> envp = desktop_test::pointers(env);
    const Desktop_Session session(envp.data());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Dialog_Result result;
        std::thread shown([&] { result = session.message_box(c.box); });
        // The captions are plain letters and spaces, so they can stand in the pattern as they are.
        // They all differ, so a window of the case before that is still closing cannot be taken
        // for this one.
        const std::string id = x().wait_for_window("^" + c.box.caption + "$");
        if (!id.empty()) {
            const std::optional<desktop_test::Geometry> g = x().geometry(id);
            ASSERT_TRUE(g.has_value());
            EXPECT_TRUE(g->fits_the_screen())
                << g->width << "x" << g->height << " at " << g->x << "," << g->y;
            // All three messages go to the text window, whose text can be selected and copied. The
            // point (100, 100) has to lie inside its text area, because the click there gives it
            // the keyboard before Ctrl+A.
            EXPECT_EQ(x().copied_text(id, 100, 100).value_or("<nothing copied>"), c.shown);
            EXPECT_TRUE(x().press(id, c.keys));
        }
        shown.join();
        // Checked only after the join: a fatal assertion returns from the test, and destroying a
        // std::thread that is still joinable ends the whole test program.
        ASSERT_FALSE(id.empty()) << "no dialog";
        EXPECT_EQ(result.outcome, c.outcome);
    }
}

} // namespace
