// The launcher's discovery on real install trees in a temporary directory.
#include "kvlaunch/tests/cli_fixture.h"

using namespace kvlaunch_cli;

namespace {

// Release 4.5 is written as a plain file, not as a probe, so picking it over 5.0 could not produce
// the probe report read below. Inside 5.0 the 3d directory holds revisions 5025 and 502, and the
// launcher must take 5025.
TEST_F(Cli, ReleaseVersionAndRevisionChoice) {
    korvel_tree();
    write_file(root + "/korvel4.5/ntx86/dynamic/kv450.exe");
    Result r = launch("korvel", {"3d", "-i", "run.jou"});
    ASSERT_EQ(r.status, 0) << r.out;
    Probe p = probed(r.out);
    EXPECT_EQ(before_probe(r.out), "") << r.out;
    EXPECT_EQ(p.value("KORVEL_PROD_DIR"), root + "/korvel5.0");
    // GLIMPATH: ., the product's, the client's (none) and the front end's lib.
    EXPECT_EQ(p.list("GLIMPATH"), (std::vector<std::string>{".", root + "/korvel5.0/lib", "/lib",
                                                            root + "/vexil2.1/lib"}));
    // The word 3d is used up as the version choice and so is absent here; -i and its value pass to
    // the product unchanged and in order.
    EXPECT_EQ(p.args, (std::vector<std::string>{root + "/korvel5.0/ntx86/3d/kv5025s.exe", "-i",
                                                "run.jou"}));
}

// Both 4.x executables are probes, so argument 0 tells which release was started. Named korvel4,
// the launcher takes the higher of 4.5 and 4.3. Named korvel, it takes the release asked for and
// changes the product name because that release begins with 4.
TEST_F(Cli, KorvelSwitchesToKorvel4) {
    korvel_tree();
    install_probe(root + "/korvel4.5/ntx86/dynamic/kv450.exe");
    install_probe(root + "/korvel4.3/ntx86/dynamic/kv430.exe");
    Result named4 = launch("korvel4", {});
    ASSERT_EQ(named4.status, 0) << named4.out;
    EXPECT_EQ(probed(named4.out).value("KORVEL_PROD"), "korvel4") << named4.out;
    EXPECT_EQ(probed(named4.out).args.at(0), root + "/korvel4.5/ntx86/dynamic/kv450.exe");
    Result switched = launch("korvel", {"-r4.3"});
    ASSERT_EQ(switched.status, 0) << switched.out;
    EXPECT_EQ(probed(switched.out).value("KORVEL_PROD"), "korvel4") << switched.out;
    EXPECT_EQ(probed(switched.out).args.at(0), root + "/korvel4.3/ntx86/dynamic/kv430.exe");
    // Only 4.x installed: the best release begins with 4 and korvel becomes korvel4.
    fs::remove_all(root + "/korvel5.0");
    // The order matters: this launch has to follow the removal of korvel5.0, since otherwise 5.0
    // would be the best release and the name would stay korvel.
    Result only4 = launch("korvel", {});
    ASSERT_EQ(only4.status, 0) << only4.out;
    EXPECT_EQ(probed(only4.out).value("KORVEL_PROD"), "korvel4");
    EXPECT_EQ(probed(only4.out).value("KORVEL_PROD_DIR"), root + "/korvel4.5");
}

TEST_F(Cli, Listings) {
    korvel_tree();
    // Together with the 5.0 of the tree these give six numbered releases. The directory korvel.old
    // has no release number after the name and must stay out of the list. Names are compared as a
    // multiset, so their order is free but a duplicate would fail.
    for (const char *r :
         {"korvel5.1", "korvel5.2", "korvel5.3", "korvel5.4", "korvel5.5", "korvel.old"})
        fs::create_directories(root + "/" + r);
    Result releases = launch("korvel", {"-r"});
    EXPECT_EQ(releases.status, 0);
    std::string heading = "The releases available in " + root + " are:\n\n";
    EXPECT_EQ(listed(releases.out, heading),
              (std::multiset<std::string>{"5.0", "5.1", "5.2", "5.3", "5.4", "5.5"}));
    // A seventh release makes the list wrap. The body must then hold exactly one line break with
    // twelve spaces before it, which fits six names followed by two spaces each, and it must end
    // in a space, not in a line break.
    fs::create_directories(root + "/korvel5.6");
    Result seven = launch("korvel", {"-r"});
    // This relies on the output starting with the heading, which the six-release listing has just
    // shown for the same root; substr throws if the output is shorter than the heading.
    std::string body = seven.out.substr(heading.size());
    ASSERT_EQ(std::count(body.begin(), body.end(), '\n'), 1) << seven.out;
    // The assertion on the line break count has to come first: without a line break find returns
    // npos, and the end iterator computed from it would be invalid.
    EXPECT_EQ(std::count(body.begin(), body.begin() + static_cast<long>(body.find('\n')), ' '), 12);
    EXPECT_EQ(body.back(), ' ');

    // A listing shows 2ddp although that directory holds no executable the launcher can start. The
    // version chooser applies a stricter rule and leaves it out.
    Result versions = launch("korvel", {"-r5.0", "-v"});
    EXPECT_EQ(versions.status, 0);
    EXPECT_EQ(
        listed(versions.out, "The versions available in " + root + "/korvel5.0/ntx86 are:\n\n"),
        (std::multiset<std::string>{"3d", "2d", "2ddp"}));
    Result revisions = launch("korvel", {"-r5.0", "3d", "-e"});
    EXPECT_EQ(revisions.status, 0);
    EXPECT_EQ(
        listed(revisions.out, "The releases available in " + root + "/korvel5.0/ntx86/3d are:\n\n"),
        (std::multiset<std::string>{"5025", "502"}));
}

// Without a version the launcher prints the usage line and the versions it could start, then ends
// with 1. The plain file notes.txt is no version directory, and 2ddp is left out because it has no
// executable to run.
TEST_F(Cli, VersionChooserListsRunnableVersions) {
    korvel_tree();
    write_file(root + "/korvel5.0/ntx86/notes.txt");
    Result r = launch("korvel", {});
    EXPECT_EQ(r.status, 1);
    std::string head = "Usage: korvel [version] [-help] [options]\nVersions:\n";
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    ASSERT_EQ(r.out.rfind(head, 0), 0u) << r.out;
    std::string rest = r.out.substr(head.size());
    EXPECT_TRUE(rest == "3d\n2d\n" || rest == "2d\n3d\n") << rest;
}

TEST_F(Cli, LinkFilesAndSymbolicLinks) {
    korvel_tree();
    // The target in a link file is the first word of its second line, and the words after it are
    // ignored. It is resolved from the directory that holds the link: ../vexil3.0 inside korvel5.0
    // becomes vexil3.0 below the root.
    fs::create_directories(root + "/vexil3.0/ntx86");
    install_probe(root + "/vexil3.0/ntx86/qx3001.exe");
    fs::create_directories(root + "/client4.2");
    // A link file chooses vexil 3.0; a symbolic link chooses client 4.2.
    write_file(root + "/korvel5.0/vexil", "#link\n../vexil3.0 the current front end\n");
    fs::create_symlink("../client4.2", root + "/korvel5.0/client");
    Result r = launch("korvel", {"-serv", "3d"});
    ASSERT_EQ(r.status, 0) << r.out;
    Probe p = probed(r.out);
    EXPECT_EQ(p.list("GLIMPATH"),
              (std::vector<std::string>{".", root + "/korvel5.0/lib", root + "/client4.2/lib",
                                        root + "/vexil3.0/lib"}));
    // With -serv the front end is the program started, and the product command travels as one
    // argument. The release found by search is written into it, so 3d alone becomes "3d -r5.0 "
    // with a space at the end.
    EXPECT_EQ(p.args, (std::vector<std::string>{root + "/vexil3.0/ntx86/qx3001.exe", "-f", "kv",
                                                "(korvel \"3d -r5.0 \")"}));
    // A file without the marker is no link; being named vexil it is a vexil
    // release without number in the product home.
    write_file(root + "/korvel5.0/vexil", "link\n../vexil3.0\n");
    Result plain = launch("korvel", {"3d"});
    ASSERT_EQ(plain.status, 0) << plain.out;
    EXPECT_EQ(probed(plain.out).list("GLIMPATH").at(3), root + "/korvel5.0/vexil/lib");
    // Without it, the best vexil below the install root.
    fs::remove(root + "/korvel5.0/vexil");
    // Both vexil2.1 and vexil3.0 now lie below the root, and the higher one must win.
    Result below_root = launch("korvel", {"3d"});
    ASSERT_EQ(below_root.status, 0) << below_root.out;
    EXPECT_EQ(probed(below_root.out).list("GLIMPATH").at(3), root + "/vexil3.0/lib");
}

// The two link files name each other and the client link names itself, so following links without
// a limit would never end. The launch must still succeed, with the unresolved names standing in
// the path as they are.
TEST_F(Cli, LinkLoopDoesNotHang) {
    korvel_tree();
    write_file(root + "/korvel5.0/vexil", "#link\nloop\n");
    write_file(root + "/korvel5.0/loop", "#link\nvexil\n");
    fs::create_symlink("client", root + "/korvel5.0/client"); // a symbolic link to itself
    Result r = launch("korvel", {"3d"});
    ASSERT_EQ(r.status, 0) << r.out;
    // No link version: the link file counts as a vexil release without number.
    EXPECT_EQ(
        probed(r.out).list("GLIMPATH"),
        (std::vector<std::string>{".", root + "/korvel5.0/lib", root + "/korvel5.0/client/lib",
                                  root + "/korvel5.0/vexil/lib"}));
}

// The three contents are an empty target line, no second line, and a marker without even a line
// break. Each counts as a link with nothing to follow, and the front end is then looked for
// directly below the root, not in korvel5.0 as for a file without the marker.
TEST_F(Cli, LinkFileWithoutTargetGivesTheFrontEndWithoutNumber) {
    korvel_tree();
    for (const char *content : {"#link\n\n", "#link\n", "#link"}) {
        write_file(root + "/korvel5.0/vexil", content);
        Result r = launch("korvel", {"3d"});
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(probed(r.out).list("GLIMPATH").at(3), root + "/vexil/lib") << content;
    }
}

// A version containing a slash, or a lone dot, names the directory to search and bypasses the
// release tree. A slash and the file name are appended even when the version already ends in a
// slash, hence the doubled slash in the second case. The dot case needs the launch to run in the
// root, where kv7100s.exe lies.
TEST_F(Cli, VersionWithASlashIsTheExecutableDirectory) {
    korvel_tree();
    install_probe(root + "/mybuild/kv7001s.exe");
    install_probe(root + "/kv7100s.exe");
    struct Case {
        std::string version;
        int status;
        std::string expected; // the executable, or the whole output
    } cases[] = {
        {root + "/mybuild", 0, root + "/mybuild/kv7001s.exe"},
        {root + "/mybuild/", 0, root + "/mybuild//kv7001s.exe"},
        // The directory "./" joined with the name, as for every directory.
        {".", 0, ".//kv7100s.exe"},
        // A backslash or a colon is part of a name on Linux.
        {"my\\build", 254, "Cannot read directory: " + root + "/korvel5.0/ntx86/my\\build\n"},
        {"C:mybuild", 254, "Cannot read directory: " + root + "/korvel5.0/ntx86/C:mybuild\n"},
    };
    for (const auto &c : cases) {
        Result r = launch("korvel", {c.version});
        ASSERT_EQ(r.status, c.status) << c.version << r.out;
        // The status decides how the expected text is read: as argument 0 of the started probe on
        // success, otherwise as the complete output.
        if (c.status == 0)
            EXPECT_EQ(probed(r.out).args.at(0), c.expected) << c.version;
        else
            EXPECT_EQ(r.out, c.expected) << c.version;
    }
}

TEST_F(Cli, VexilEnabled) {
    korvel_tree();
    install_probe(root + "/korvel5.0/ntx86/3d/kv6000.exe");
    // The setting stays in the fixture's environment for both launches below. It overrides -serv:
    // the product is started directly, and kv6000.exe is taken, not the kv5025s.exe beside it,
    // because only names without the s fit a run without the front end.
    env["VEXIL_ENABLED"] = "0";
    Result off = launch("korvel", {"-serv", "3d"});
    ASSERT_EQ(off.status, 0) << off.out;
    // No front end: no GLIMPATH, no front-end arguments, no s in the name.
    EXPECT_EQ(probed(off.out).env.count("GLIMPATH"), 0u);
    EXPECT_EQ(probed(off.out).args,
              (std::vector<std::string>{root + "/korvel5.0/ntx86/3d/kv6000.exe"}));
    // With the front end disabled, a missing version gives the usage line alone, without the list
    // of versions.
    Result none = launch("korvel", {});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "Usage: korvel [version] [-help] [options]\n");
}

// The options -env and -cnf=hosts are consumed by the launcher and do not reach the command line
// at the end, while -i run.jou does. The comparison is exact, so it fixes the order of the
// variables too: HOSTS_FILE, added while reading the arguments, stands before GLIMPATH.
TEST_F(Cli, EnvironmentBlockAndExecutable) {
    korvel_tree();
    env["HOME"] = "/home/someone";
    Result r = launch("korvel", {"3d", "-env", "-cnf=hosts", "-i", "run.jou"});
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string l = root + "/ntbin/ntx86";
    EXPECT_EQ(before_probe(r.out),
              "KORVEL_INC=" + root + "\nKORVEL_ARCH=ntx86\nHOSTS_FILE=hosts\n" +
                  "GLIMPATH=.:" + root + "/korvel5.0/lib:/lib:" + root + "/vexil2.1/lib\n" +
                  "USER_LOCAL=u:\n" + "KORVEL_HELP=" + root + "/korvel5.0/nthelp/main.hlp\n" +
                  "PATH=" + l + ":/usr/bin:/bin:" + l + "/opengl\n" + "KORVEL_PROD=korvel\n" +
                  "KORVEL_PROD_DIR=" + root + "/korvel5.0\n" + "\nExecutable:\n" + root +
                  "/korvel5.0/ntx86/3d/kv5025s.exe -i run.jou\n");
}

// The launcher finds its install root from its own location. Started by bare name in the directory
// /, it has to search PATH and get past the entry that does not exist; started by a relative name,
// it has to resolve that against the working directory.
TEST_F(Cli, OwnPathFromPathLookupAndRelativeNames) {
    korvel_tree();
    std::string link = install("korvel");
    env["PATH"] = "/nonexistent:" + root + "/ntbin/ntx86:/usr/bin";
    Result by_path = run(link, "korvel", {"3d"}, env, "/");
    ASSERT_EQ(by_path.status, 0) << by_path.out;
    EXPECT_EQ(probed(by_path.out).value("KORVEL_PROD_DIR"), root + "/korvel5.0");
    Result relative = run(link, "./ntbin/ntx86/korvel", {"3d"}, env, root);
    ASSERT_EQ(relative.status, 0) << relative.out;
    EXPECT_EQ(probed(relative.out).value("KORVEL_PROD_DIR"), root + "/korvel5.0");
    // A copy under another directory layout: bin instead of ntbin.
    fs::create_directories(root + "/other/bin");
    fs::copy_file(bin_dir() + "/kvlaunch", root + "/other/bin/trellon.exe");
    install_probe(root + "/other/trellon2.0/ntx86/3d/tl20s.exe");
    // The root is the parent of bin here, and the product name is the file name without .exe, so
    // other/trellon2.0 is searched, not the main tree.
    Result copy =
        run(root + "/other/bin/trellon.exe", root + "/other/bin/trellon.exe", {"3d"}, env, "/");
    ASSERT_EQ(copy.status, 0) << copy.out;
    EXPECT_EQ(probed(copy.out).args.at(0), root + "/other/trellon2.0/ntx86/3d/tl20s.exe");
}

// Listings and a started product end with 0, anything that prints a usage text with 1, and a
// release, directory or executable that cannot be found with 254.
TEST_F(Cli, ExitStatuses) {
    korvel_tree();
    struct Case {
        std::string product;
        std::vector<std::string> args;
        int status;
        std::string out; // exact output, or empty for "not compared"
    } cases[] = {
        {"korvel", {"-r"}, 0, ""},
        {"korvel", {"3d"}, 0, ""},
        {"korvel", {"-help"}, 1, ""},
        {"korvel",
         {"3d", "-o"},
         1,
         "Missing value after -o.\nUsage: korvel [version] [-help] [options]\n"},
        {"vedra", {"job"}, 1, "Usage: vedra [version] [-help] [options]\n"},
        {"korvel", {"-r9.9", "3d"}, 254, "Cannot read directory: " + root + "/korvel9.9\n"},
        {"korvel",
         {"2ddp"},
         254,
         "Cannot find an executable for kv in " + root + "/korvel5.0/ntx86/2ddp.\n"},
        {"tesra", {"3d"}, 254, "Cannot find a product release for tesra.\n"},
    };
    for (const auto &c : cases) {
        Result r = launch(c.product, c.args);
        EXPECT_EQ(r.status, c.status)
            << c.product << " " << ::testing::PrintToString(c.args) << r.out;
        if (!c.out.empty()) {
            EXPECT_EQ(r.out, c.out);
        }
    }
}

TEST_F(Cli, WindowedClientWritesTheCollectedMessages) {
    korvel_tree();
    Result r = launch("korvel", {"-client", "c1", "-v"}, "kvlaunchw");
    EXPECT_EQ(r.status, 0);
    std::string heading = "The versions available in " + root + "/korvel5.0/ntx86 are:\n\n";
    // Guards the two steps below: back needs a non-empty string, and the size is reduced by one to
    // drop the final line break before the list is compared.
    ASSERT_GT(r.out.size(), 1u);
    EXPECT_EQ(r.out.back(), '\n');
    EXPECT_EQ(listed(r.out.substr(0, r.out.size() - 1), heading),
              (std::multiset<std::string>{"3d", "2d", "2ddp"}));
}

// The full usage text must reach the captured output and the status must stay 1. Only its
// beginning is searched for, so text around it does not matter.
TEST_F(Cli, WindowedShowsTheMessagesAtExit) {
    korvel_tree();
    Result r = launch("korvel", {"-help"}, "kvlaunchw");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Usage: korvel [version] [options]\noptions:\n"), std::string::npos)
        << r.out;
}

} // namespace
