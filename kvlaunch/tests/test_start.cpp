// Starting the product against the fake machine: the command line, the
// start-up information of both builds, -env, the start failure, the child's
// id for KORVEL_CHILD, waiting with its exit status, the timing report and
// the Versions dialog.
#include <gtest/gtest.h>

#include <algorithm>

#include "kvlaunch/tests/launch_fixture.h"

using platform::Fake_Platform;
using platform::Show_Mode;
using namespace kvlaunch_test;

namespace {

// The same directory as in the fixture, so that the paths expected below match the tree that
// install_products lays out.
const std::string root = fake_root;
// What "3d" resolves to for korvel. Most tests here compare against this exact text, so a change
// to the fixture's korvel tree shows up in many of them at once.
const std::string exe = root + "\\korvel5.0\\ntx86\\3d\\kv5025s.exe";

// ---------------------------------------------------------------- command line

TEST(Start, CommandLines) {
    // Each row gives the arguments and what must reach process creation. The application name is
    // the executable when the product is started directly, and empty when a prefix or debugger
    // comes first, because then the program to run has to be taken from the command line. With
    // QX_DEBUG "dbg -q", the arguments "3d -debug -x" become "dbg -q", the executable and "-x":
    // the version and -debug are used up, the unknown option is passed on. With both -pre and
    // -debug only the prefix is used.
    struct Case {
        const char *name;
        std::string product;
        std::vector<std::string> args;
        const char *qx_debug; // null: unset
        std::string application;
        std::string command_line;
        std::string korvel_log; // empty: not set
    } cases[] = {
        {"plain", "korvel", {"3d"}, nullptr, exe, exe, ""},
        {"prefix", "korvel", {"3d", "-pre", "D"}, nullptr, "", "D " + exe, ""},
        {"debug", "korvel", {"3d", "-debug", "-x"}, "dbg -q", "", "dbg -q " + exe + " -x", ""},
        {"prefix before debugger",
         "korvel",
         {"3d", "-debug", "-pre", "D"},
         "dbg",
         "",
         "D " + exe,
         ""},
        {"-i passed", "korvel", {"3d", "-i", "run.jou"}, nullptr, exe, exe + " -i run.jou", ""},
        {"-i of korvel4",
         "korvel4",
         {"-i", "run.jou", "-g"},
         nullptr,
         root + "\\korvel4.5\\ntx86\\dynamic\\kv450.exe",
         root + "\\korvel4.5\\ntx86\\dynamic\\kv450.exe -g",
         "run.jou"},
        {"-i of blokra",
         "blokra",
         {"-i", "b.jou"},
         nullptr,
         root + "\\blokra2.0\\ntx86\\std\\bfc20.exe",
         root + "\\blokra2.0\\ntx86\\std\\bfc20.exe",
         "b.jou"},
    };
    // Every row gets a fresh fake, so variables and recorded starts of one row cannot reach the
    // next.
    for (const auto &c : cases) {
        Fake_Platform fake;
        install_products(fake, c.product);
        if (c.qx_debug) fake.put_env("QX_DEBUG", c.qx_debug);
        Run_Result r = run(fake, c.args);
        // A failed ASSERT leaves the whole test, so later rows do not run. The size check that
        // follows it guards the access to started[0].
        ASSERT_EQ(r.status, 0) << c.name << r.out;
        ASSERT_EQ(fake.started.size(), 1u) << c.name;
        EXPECT_EQ(fake.started[0].application_name, c.application) << c.name;
        EXPECT_EQ(fake.started[0].command_line, c.command_line) << c.name;
        // The launcher sets the variable in its own environment, which is read back after the run.
        // For korvel the -i pair stays on the command line and the variable is unset; for korvel4
        // and blokra the pair is taken off and the file name ends up here.
        EXPECT_EQ(fake.get_env("KORVEL_LOG").value_or(""), c.korvel_log) << c.name;
    }
}

// Without the variable, -debug costs only a note: the application name is filled in again, exactly
// as in a plain start.
TEST(Start, DebugWithoutADebuggerStartsTheProductDirectly) {
    Fake_Platform fake;
    install_products(fake, "korvel");
    Run_Result r = run(fake, {"3d", "-debug"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "QX_DEBUG is not set: starting without a debugger.\n");
    ASSERT_EQ(fake.started.size(), 1u);
    EXPECT_EQ(fake.started[0].application_name, exe);
    EXPECT_EQ(fake.started[0].command_line, exe);
}

// ---------------------------------------------------------------- start-up information

TEST(Start, StartupInformation) {
    // The field own is the show mode the launcher itself was started with; handles, show and mode
    // are what the child must get. Client options such as -qx and -host give the child the
    // standard handles and a hidden window in both builds, whatever own says, but not in the row
    // that adds -pre and -debug. Otherwise the console build sets nothing, and the windowed build
    // hands on its own mode, except that hidden and -g both turn into minimized.
    struct Case {
        const char *name;
        kvlaunch::Build build;
        std::vector<std::string> args;
        Show_Mode own;
        bool handles, show;
        Show_Mode mode;
    } cases[] = {
        {"console",
         kvlaunch::Build::console,
         {"3d"},
         Show_Mode::normal,
         false,
         false,
         Show_Mode::normal},
        {"console client",
         kvlaunch::Build::console,
         {"3d", "-qx", "x"},
         Show_Mode::normal,
         true,
         true,
         Show_Mode::hidden},
        {"console client debug",
         kvlaunch::Build::console,
         {"3d", "-host", "-pre", "D", "-debug"},
         Show_Mode::normal,
         false,
         false,
         Show_Mode::normal},
        {"windowed client",
         kvlaunch::Build::windowed,
         {"3d", "-host"},
         Show_Mode::minimized,
         true,
         true,
         Show_Mode::hidden},
        {"windowed normal",
         kvlaunch::Build::windowed,
         {"3d"},
         Show_Mode::normal,
         false,
         true,
         Show_Mode::normal},
        {"windowed from a minimized shortcut",
         kvlaunch::Build::windowed,
         {"3d"},
         Show_Mode::minimized,
         false,
         true,
         Show_Mode::minimized},
        {"windowed started hidden",
         kvlaunch::Build::windowed,
         {"3d"},
         Show_Mode::hidden,
         false,
         true,
         Show_Mode::minimized},
        {"windowed -g",
         kvlaunch::Build::windowed,
         {"3d", "-g"},
         Show_Mode::normal,
         false,
         true,
         Show_Mode::minimized},
    };
    for (const auto &c : cases) {
        Fake_Platform fake;
        install_products(fake, "korvel");
        fake.show_mode = c.own;
        Run_Result r = run(fake, c.args, c.build);
        ASSERT_EQ(fake.started.size(), 1u) << c.name << r.out;
        const platform::Startup_Info &s = fake.started[0].startup;
        EXPECT_EQ(s.use_std_handles, c.handles) << c.name;
        EXPECT_EQ(s.use_show_mode, c.show) << c.name;
        // Where no show mode is used, the mode in the row is only a filler and is not compared.
        if (c.show) {
            EXPECT_EQ(s.show_mode, c.mode) << c.name;
        }
    }
}

// Reporting Win32s as the platform is all that switches the start to an explicit environment
// block. Only its first entry is checked, so KORVEL_INC has to stay in front.
TEST(Start, Win32sGivesTheBlockAsTheWholeEnvironment) {
    Fake_Platform fake;
    install_products(fake, "korvel");
    fake.version = platform::Version_Info{platform::Platform_Id::win32s, 3, 1, 0};
    run(fake, {"3d"});
    ASSERT_EQ(fake.started.size(), 1u);
    EXPECT_TRUE(fake.started[0].use_environment_block);
    ASSERT_FALSE(fake.started[0].environment_block.empty());
    EXPECT_EQ(fake.started[0].environment_block[0], "KORVEL_INC=C:\\Korvel.Inc");
}

// ---------------------------------------------------------------- -env

TEST(Start, EnvInTheWindowedBuildShowsABoxBeforeTheStart) {
    Fake_Platform fake;
    install_products(fake, "pelvan");
    // The executable is added by hand so that pelvan has something to start at the path expected
    // in the box.
    fake.add_file(root + "\\pelvan1.0\\ntx86\\pelvan10.exe");
    Run_Result r = run(fake, {"-env"}, kvlaunch::Build::windowed);
    EXPECT_EQ(r.status, 0);
    // One box with what was said so far, the environment and the command
    // line; nothing is left for the end.
    ASSERT_EQ(fake.shown.size(), 1u);
    // rfind with position 0 can only match at the very beginning, so this is a "starts with" test.
    // The note about the X server comes first because it was said before the environment was
    // listed.
    EXPECT_EQ(fake.shown[0].text.rfind("Unable to find Exceed X Server.\nKORVEL_INC=", 0), 0u)
        << fake.shown[0].text;
    // The path is expected with two backslashes before pelvan10.exe although the file was added
    // with one. The Linux test expects the same doubled separator.
    EXPECT_NE(
        fake.shown[0].text.find("\nExecutable:\n" + root + "\\pelvan1.0\\ntx86\\\\pelvan10.exe\n"),
        std::string::npos)
        << fake.shown[0].text;
    EXPECT_EQ(fake.shown[0].caption, "pelvan");
    // Later messages come in a second box at exit.
    Fake_Platform failing;
    install_products(failing, "korvel");
    failing.fail_next_create = true;
    Run_Result f = run(failing, {"3d", "-env"}, kvlaunch::Build::windowed);
    EXPECT_EQ(f.status, 255);
    // The first box is shown before the process is created, so it cannot contain the failure. The
    // failure text is collected afterwards and needs a box of its own.
    ASSERT_EQ(failing.shown.size(), 2u);
    EXPECT_EQ(failing.shown[0].text.rfind("KORVEL_INC=", 0), 0u);
    // The message names the application and then the command line. In a direct start without
    // arguments both are the executable, which is why the path appears twice.
    EXPECT_EQ(failing.shown[1].text, "Unable to execute " + exe + " " + exe +
                                         "\nThe system cannot find the file specified.\n");
}

// ---------------------------------------------------------------- the start

TEST(Start, StartFailureEndsWithStatus255) {
    Fake_Platform fake;
    install_products(fake, "korvel");
    fake.fail_next_create = true;
    fake.put_env("QX_DEBUG", "dbg");
    Run_Result r = run(fake, {"3d", "-debug"});
    EXPECT_EQ(r.status, 255);
    // Behind a debugger the application name is empty, so the message has two spaces after
    // "execute". The system's own text follows on the next line.
    EXPECT_EQ(r.out,
              "Unable to execute  dbg " + exe + "\nThe system cannot find the file specified.\n");
}

TEST(Start, KorvelChildReceivesTheProcessId) {
    Fake_Platform fake;
    install_products(fake, "korvel");
    // Makes "12" a handle the fake can map. KORVEL_CHILD carries the same text, and the id of the
    // child started is stored under it.
    fake.mappings.insert("12");
    fake.put_env("KORVEL_CHILD", "12");
    EXPECT_EQ(run(fake, {"3d"}).status, 0);
    // 1001 is the id that a fresh fake gives to its first child.
    EXPECT_EQ(fake.mapping_values["12"], 1001u);
    // A handle that maps no view stores nothing and the launch goes on.
    Fake_Platform other;
    install_products(other, "korvel");
    other.put_env("KORVEL_CHILD", "99");
    EXPECT_EQ(run(other, {"3d"}).status, 0);
    EXPECT_TRUE(other.mapping_values.empty());
}

// ---------------------------------------------------------------- waiting

TEST(Start, WaitingEndsWithTheChildsStatus) {
    struct Case {
        const char *name;
        std::string product;
        std::vector<std::string> args;
        bool waits;
        int status;
    } cases[] = {
        {"no wait", "korvel", {"3d"}, false, 0},
        {"-wait", "korvel", {"3d", "-wait"}, true, 3},
        {"-o", "korvel", {"3d", "-o", "t.txt"}, true, 3},
        {"row waits", "gridport", {"v1"}, true, 3},
    };
    for (const auto &c : cases) {
        Fake_Platform fake;
        install_products(fake, c.product);
        fake.child_exit_code = 3;
        Run_Result r = run(fake, c.args);
        EXPECT_EQ(r.status, c.status) << c.name << r.out;
        EXPECT_EQ(fake.waited.size(), c.waits ? 1u : 0u) << c.name;
    }
}

TEST(Start, AChildThatCannotBeWaitedForIsAFailure) {
    Fake_Platform fake;
    install_products(fake, "korvel");
    // The directory for the report exists, so the missing file at the end can only come from the
    // failed wait and not from a path that cannot be written.
    fake.add_dir("C:\\work");
    fake.fail_wait = true;
    // The same text serves for a failed wait as for a failed start.
    fake.create_error_text = "The handle is invalid.";
    Run_Result r = run(fake, {"3d", "-o", "t.txt"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "Unable to wait for " + exe + "\nThe handle is invalid.\n");
    EXPECT_EQ(fake.find("C:\\work\\t.txt"), nullptr);
}

TEST(Start, TimingReportHasFourLines) {
    Fake_Platform fake;
    install_products(fake, "korvel");
    fake.add_dir("C:\\work");
    // From 14:06:45, 75 seconds lead to 14:08:00, and the elapsed line shows the same 75.00.
    fake.clock_step = 75; // the end reading comes 75 seconds after the start
    // The two times are added and count ten million units to the second: 12345678 + 20000000 =
    // 32345678 units, or 3.2345678 seconds, printed as 3.23.
    fake.child_times = platform::Process_Times{12345678, 20000000};
    EXPECT_EQ(run(fake, {"3d", "-o", "report.txt"}).status, 0);
    const Fake_Platform::Node *report = fake.find("C:\\work\\report.txt");
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->content, "Start: Tue Apr 13 14:06:45 1999\n"
                               "End:   Tue Apr 13 14:08:00 1999\n"
                               "Elapsed Time: 75.00 sec\n"
                               "CPU Time:     3.23 sec\n");
    Fake_Platform no_times;
    install_products(no_times, "korvel");
    no_times.add_dir("C:\\work");
    // Without times from the system the CPU line says so instead of showing a zero.
    no_times.child_times.reset();
    // The old report is longer than one line on purpose: the comparison of the whole content fails
    // if any of it survives or if the new report is appended.
    no_times.add_file("C:\\work\\report.txt", "old report\nwith more lines\n");
    run(no_times, {"3d", "-o", "report.txt"});
    EXPECT_EQ(no_times.find("C:\\work\\report.txt")->content, "Start: Tue Apr 13 14:06:45 1999\n"
                                                              "End:   Tue Apr 13 14:06:45 1999\n"
                                                              "Elapsed Time: 0.00 sec\n"
                                                              "CPU Time: (unavailable)\n");
}

TEST(Start, WaitWithoutOWritesNoReportAndAnUnwritableReportIsNoError) {
    Fake_Platform fake;
    install_products(fake, "korvel");
    fake.add_dir("C:\\work");
    // Counting the nodes before and after catches a report under any name, not only an expected
    // one.
    std::size_t before = fake.nodes.size();
    EXPECT_EQ(run(fake, {"3d", "-wait"}).status, 0);
    EXPECT_EQ(fake.nodes.size(), before);
    Fake_Platform unwritable;
    install_products(unwritable, "korvel");
    // The directory does not exist, so the report cannot be written. The product has run by then,
    // and the launcher keeps the child's status and says nothing.
    Run_Result r = run(unwritable, {"3d", "-o", "C:\\missing\\report.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

TEST(Start, LocalTimesHaveTwentyFourCharacters) {
    // The fields are year, month, day, weekday from Sunday as 0, hour, minute and second, so 6 is
    // Saturday. The day is padded with a space and the time with zeros, which keeps the length at
    // 24 before the line break. The report relies on that line break.
    EXPECT_EQ(kvlaunch::local_time_text({1999, 4, 3, 6, 4, 5, 9}), "Sat Apr  3 04:05:09 1999\n");
    EXPECT_EQ(kvlaunch::local_time_text({2026, 12, 22, 2, 23, 59, 0}),
              "Tue Dec 22 23:59:00 2026\n");
}

// ---------------------------------------------------------------- the Versions dialog

TEST(Start, VersionsDialogLeavesOutParallelVersionsTheConsoleListShows) {
    Fake_Platform fake;
    install_products(fake, "korvel");
    // If this directory were listed, it would sort before "2d" and also become the selected item,
    // so both checks below would fail.
    fake.add_dir(root + "\\korvel5.0\\ntx86\\0d"); // no executable
    // Queues the answer that the fake dialog gives, here a click on "3d".
    fake.dialog_results.push_back(std::string("3d"));
    Run_Result r = run(fake, {}, kvlaunch::Build::windowed);
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(fake.dialogs.size(), 1u);
    EXPECT_EQ(fake.dialogs[0].caption, "KORVEL Version");
    // The installed tree also has 3d_host and 3d_node. The dialog hides them, and the -v listing
    // further down must still show them.
    EXPECT_EQ(fake.dialogs[0].items, (std::vector<std::string>{"2d", "3d"}));
    EXPECT_EQ(fake.dialogs[0].initial_selection, "2d");
    ASSERT_EQ(fake.started.size(), 1u);
    EXPECT_EQ(fake.started[0].command_line, exe);
    // The console listing of -v shows them.
    Fake_Platform console;
    install_products(console, "korvel");
    Run_Result listing = run(console, {"-v"});
    EXPECT_NE(listing.out.find("3d_host  "), std::string::npos) << listing.out;
    EXPECT_NE(listing.out.find("3d_node  "), std::string::npos) << listing.out;
}

// The order of the Windows list box (as the system's case-blind comparison
// sorts these texts); texts equal but for case by their bytes.
TEST(Start, VersionsAreInTheOrderOfASortedListBox) {
    // Hyphen and apostrophe count only when the texts are otherwise equal: "3d-dp" sorts like
    // "3ddp", after "3da", and "a'b" and "a-b" come straight after "ab". Other punctuation sorts
    // before the digits, and the digits before the letters. "STD", "Std" and "std" differ only in
    // case, so their bytes decide.
    const std::vector<std::string> in_order = {
        "_x",  "10",  "2d",   "3d",      "3d dp", "3d!",   "3d#", "3d$",   "3d%",
        "3d&", "3d(", "3d,",  "3d.par",  "3d;",   "3d@",   "3d[", "3d_dp", "3d{",
        "3d~", "3d+", "3d=",  "3d0",     "3da",   "3d-dp", "9",   "aa",    "ab",
        "a'b", "a-b", "Beta", "dynamic", "STD",   "Std",   "std", "zz"};
    // Starting from the reversed list makes sure the comparison does the work. No two texts may
    // compare as equal, or the result would depend on the sort.
    std::vector<std::string> sorted(in_order.rbegin(), in_order.rend());
    std::sort(sorted.begin(), sorted.end(), kvlaunch::listed_before);
    EXPECT_EQ(sorted, in_order);
    // Every printable character of ASCII between two letters.
    const std::string expected_middles = " !\"#$%&()*,./:;?@[\\]^_`{|}~+<=>0123456789"
                                         "Aa'-BbCcDdEeFfGgHhIiJjKkLlMmNnOoPpQqRrSsTtUuVvWwXxYyZz";
    // Texts from "a b" to "a~b" differ only in the middle character. "a'b" and "a-b" read as "ab",
    // which falls after "aab" and before "aBb"; that is why the two marks stand between the
    // letters a and B in the expected string.
    std::vector<std::string> texts;
    for (char c = ' '; c <= '~'; ++c)
        texts.push_back(std::string("a") + c + "b");
    std::sort(texts.begin(), texts.end(), kvlaunch::listed_before);
    std::string middles;
    for (const std::string &t : texts)
        middles += t[1];
    EXPECT_EQ(middles, expected_middles);
}

// The first item the list shows is the one selected, and the same order is
// given to every form of the dialog.
TEST(Start, VersionsDialogSelectsTheFirstItemInTheOrderShown) {
    Fake_Platform fake;
    install_products(fake, "korvel");
    // Taking out both directory nodes removes the stock versions from the list, so only the four
    // added below can appear.
    fake.nodes.erase(fake.key_of(root + "\\korvel5.0\\ntx86\\2d"));
    fake.nodes.erase(fake.key_of(root + "\\korvel5.0\\ntx86\\3d"));
    for (const char *version : {"Std", "dynamic", "Beta", "_x"})
        fake.add_file(root + "\\korvel5.0\\ntx86\\" + version + "\\kv5025s.exe");
    fake.dialog_results.push_back(std::string("dynamic"));
    ASSERT_EQ(run(fake, {}, kvlaunch::Build::windowed).status, 0);
    ASSERT_EQ(fake.dialogs.size(), 1u);
    // Plain byte order would give Beta, Std, _x, dynamic, so this fails if the dialog sorts
    // without listed_before.
    EXPECT_EQ(fake.dialogs[0].items, (std::vector<std::string>{"_x", "Beta", "dynamic", "Std"}));
    EXPECT_EQ(fake.dialogs[0].initial_selection, "_x");
}

TEST(Start, VersionsDialogExitAndTypedText) {
    Fake_Platform fake;
    install_products(fake, "korvel");
    // No answer is queued, which stands for leaving the dialog with Exit: status 1 and no start.
    Run_Result left = run(fake, {}, kvlaunch::Build::windowed);
    EXPECT_EQ(left.status, 1);
    EXPECT_TRUE(fake.started.empty());
    // A typed text is the version, cut to 126 characters.
    Fake_Platform typed;
    install_products(typed, "korvel");
    // "C:\" and 140 letters make 143 characters. The cut to 126 keeps the three characters and 123
    // letters.
    const std::string dir = "C:\\" + std::string(140, 'v');
    // The executable exists only below the shortened path, so the launch succeeds only if the text
    // is cut at exactly that length.
    typed.add_file(dir.substr(0, 126) + "\\kv7000s.exe");
    typed.dialog_results.push_back(dir);
    Run_Result r = run(typed, {}, kvlaunch::Build::windowed);
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(typed.started.size(), 1u);
    EXPECT_EQ(typed.started[0].command_line, dir.substr(0, 126) + "\\kv7000s.exe");
}

} // namespace
