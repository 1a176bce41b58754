// The product's environment against the fake machine: the PATH text, the
// variables a user keeps or that are always replaced, the data files, HOME,
// terrix's tools and the X server of pelvan.
#include <gtest/gtest.h>

#include "kvlaunch/tests/launch_fixture.h"

using kvlaunch::LaunchRequest;
using platform::Fake_Platform;
using platform::Registry_Type;
using platform::Registry_Value;
using namespace kvlaunch_test;

namespace {

const std::string root = fake_root;
// The expected PATH entries, the opengl and xdll directories and the fallback X databases are all
// spelled out from this launcher directory.
const std::string L = root + "\\ntbin\\ntx86";

// Holds what a run leaves behind, copied so that a test can check it after compose has returned.
// The tests take a status of -1 as the sign that the launcher's steps ran through, and print out
// when it differs.
struct Composed {
    int status = -1;
    LaunchRequest request;
    std::vector<std::string> block;
    std::string out;

    // The last value set for a name, or "<unset>".
    std::string value(const std::string &name) const {
        // Matching name plus "=" at position 0 keeps HOME from picking up HOMEDRIVE=C:. The scan
        // runs to the end because a name can stand in the block twice, and an empty value stays
        // distinct from "<unset>".
        std::string found = "<unset>";
        for (const std::string &text : block)
            if (text.rfind(name + "=", 0) == 0) found = text.substr(name.size() + 1);
        return found;
    }
    // Counts the entries for a name: 0 shows that a variable was left out of the block, and 2 that
    // it was set again, which value() alone would hide.
    int times_set(const std::string &name) const {
        int n = 0;
        for (const std::string &text : block)
            n += text.rfind(name + "=", 0) == 0;
        return n;
    }
};

// Runs the launcher's steps on a prepared machine. The caller owns the fake and must set its
// registry, files and variables beforehand; it can then inspect what was started, shown or changed
// there.
Composed compose(Fake_Platform &fake, const std::vector<std::string> &args) {
    Started s(fake);
    Composed c;
    // The order matters: discover works on the parsed request, and compose_environment needs the
    // plan that discover returns. The request is kept in c, not in a local of the lambda, so its
    // final product arguments can be checked too.
    c.status = s.status_of([&] {
        c.request = kvlaunch::parse_command_line(s.l, args);
        kvlaunch::LaunchPlan plan = kvlaunch::discover(s.l, c.request);
        kvlaunch::compose_environment(s.l, c.request, plan);
    });
    // The block and the output are copied here because s is destroyed on return.
    c.block = s.l.environment_block;
    c.out = s.output();
    return c;
}

// The machine part of the registry with the X server's key.
void exceed_registry(Fake_Platform &fake, const std::string &version) {
    auto &key = fake.registry["hklm\\software\\hummingbird\\exceed\\currentversion"];
    // Version is the one value that differs between callers. The tests expect exceed.exe under
    // HOMEDIR and the log file under UserDir; Other stands for a value that must not affect the
    // result.
    key.values = {Registry_Value{"HOMEDIR", Registry_Type::text, "C:\\Exceed"},
                  Registry_Value{"UserDir", Registry_Type::text, "C:\\Exceed\\user"},
                  Registry_Value{"Version", Registry_Type::text, version},
                  Registry_Value{"Other", Registry_Type::text, "ignored"}};
}

// ---------------------------------------------------------------- PATH

TEST(Environment, PathFromTheLauncherDirectoryAndFromElsewhere) {
    struct Case {
        const char *name;
        std::string cwd;
        // When the current directory is L, compared without regard to case, the leading L is
        // dropped but its semicolon stays, so the value begins with an empty entry. The inherited
        // PATH follows, and L\opengl comes last.
        std::string path;
    } cases[] = {
        {"elsewhere", "C:\\work", "PATH=" + L + ";C:\\WINNT\\system32;C:\\WINNT;" + L + "\\opengl"},
        {"from L", L, "PATH=;C:\\WINNT\\system32;C:\\WINNT;" + L + "\\opengl"},
        {"from L in other case", "c:\\korvel.inc\\NTBIN\\NTX86",
         "PATH=;C:\\WINNT\\system32;C:\\WINNT;" + L + "\\opengl"},
    };
    for (const auto &c : cases) {
        Fake_Platform fake;
        install_products(fake, "korvel");
        fake.current_directory_value = c.cwd;
        Composed e = compose(fake, {"3d"});
        ASSERT_EQ(e.status, -1) << e.out;
        EXPECT_EQ("PATH=" + e.value("PATH"), c.path) << c.name;
        // The new PATH must reach the launcher's own process environment as well as the block; the
        // Win32s test below covers the exception.
        EXPECT_EQ(fake.get_env("PATH"), e.value("PATH")) << c.name;
    }
}

TEST(Environment, TerrixHasAPathOfItsOwnAndItsStartupScript) {
    Fake_Platform fake;
    install_products(fake, "terrix");
    Composed e = compose(fake, {"-g"});
    ASSERT_EQ(e.status, -1) << e.out;
    const std::string t = root + "\\terrix1.0\\ntx86";
    // Neither L nor the inherited PATH appears here. The value opens with a semicolon, so its
    // first entry is empty.
    EXPECT_EQ(e.value("PATH"), ";" + t + "\\bin;" + t + "\\toolswin32");
    EXPECT_EQ(e.value("DEZE_ACN"), t);
    EXPECT_EQ(e.value("TCL_LIBRARY"), t + "\\lib\\tcl8.3");
    EXPECT_EQ(e.value("TK_LIBRARY"), t + "\\lib\\tk8.3");
    EXPECT_EQ(e.value("KORVEL_HELP"), "<unset>");
    EXPECT_EQ(e.value("WIN95"), "<unset>");
    // The user's -g keeps its place in front; the start-up script and then -korvel are appended
    // behind it.
    EXPECT_EQ(e.request.product_args,
              (std::vector<std::string>{"-g", "-f", t + "\\lib\\roreri\\roreri.tcl", "-korvel"}));
    // A start-up file of the user's own replaces the script; -korvel stays.
    Fake_Platform own;
    install_products(own, "terrix");
    own.version = platform::Version_Info{platform::Platform_Id::windows_95, 4, 0, 950};
    Composed f = compose(own, {"-f", "my.tcl"});
    EXPECT_EQ(f.request.product_args, (std::vector<std::string>{"-f", "my.tcl", "-korvel"}));
    EXPECT_EQ(f.value("WIN95"), "YES");
}

TEST(Environment, TerrixWithoutTclOrTkReleaseLeavesTheLibrariesUnset) {
    Fake_Platform fake;
    install_products(fake, "terrix");
    // tcl8.0 goes as well as tcl8.3, so that no other Tcl release is left to pick. A missing
    // release is no error: the status stays -1 and the two variables are simply not set.
    fake.nodes.erase(fake.key_of(root + "\\terrix1.0\\ntx86\\lib\\tcl8.0"));
    fake.nodes.erase(fake.key_of(root + "\\terrix1.0\\ntx86\\lib\\tcl8.3"));
    fake.nodes.erase(fake.key_of(root + "\\terrix1.0\\ntx86\\lib\\tk8.3"));
    Composed e = compose(fake, {});
    ASSERT_EQ(e.status, -1) << e.out;
    EXPECT_EQ(e.value("TCL_LIBRARY"), "<unset>");
    EXPECT_EQ(e.value("TK_LIBRARY"), "<unset>");
}

// ---------------------------------------------------------------- kept and replaced

TEST(Environment, UserValuesAreKeptOrReplacedAsEachVariableSays) {
    Fake_Platform fake;
    install_products(fake, "blokra");
    // Each value carries its variable's name, so a failed check shows at once whether the user's
    // text survived.
    for (const char *name : {"KORVEL_HELP", "HOME", "HOOPS_PICTURE", "GLIMPATH", "BFCLIB",
                             "BFCBUNDLE", "KORVEL_PROD", "KORVEL_PROD_DIR", "TMP"})
        fake.put_env(name, std::string("user-") + name);
    // TEMP is set beside TMP to show that it does not displace a TMP the user already has.
    fake.put_env("TEMP", "C:\\temp");
    Composed e = compose(fake, {});
    ASSERT_EQ(e.status, -1) << e.out;
    for (const char *kept : {"KORVEL_HELP", "HOME", "BFCBUNDLE", "KORVEL_PROD_DIR", "TMP"}) {
        // A kept variable is not copied into the block at all; the user's value just stays in the
        // process environment. Checking both sides catches a launcher that sets the same text
        // again.
        EXPECT_EQ(e.times_set(kept), 0) << kept;
        EXPECT_EQ(fake.get_env(kept), std::string("user-") + kept);
    }
    // Without -driver the picture driver is msw, and the user's own value is overwritten.
    // KORVEL_PROD is replaced too, although KORVEL_PROD_DIR above is kept.
    EXPECT_EQ(e.value("HOOPS_PICTURE"), "msw/win");
    EXPECT_EQ(e.value("KORVEL_PROD"), "blokra");
    // BFCLIB is always set, with the user's library when one is given.
    EXPECT_EQ(e.value("BFCLIB"), "user-BFCLIB");
    // The dependent paths follow the user's library, not the installed one. The file behind
    // BFCDEVTYP is BFCDEVTY, one letter shorter than the variable.
    EXPECT_EQ(e.value("BFCCONFIG"), "user-BFCLIB\\3d.cfg");
    EXPECT_EQ(e.value("BFCDEVTYP"), "user-BFCLIB\\BFCDEVTY");
    EXPECT_EQ(e.value("BFCHELP"), "user-BFCLIB\\BFCHELP");
}

TEST(Environment, DriverTempFrontEndAndProject) {
    Fake_Platform fake;
    install_products(fake, "korvel");
    fake.put_env("TEMP", "C:\\temp");
    fake.put_env("GLIMPATH", "old");
    Composed e = compose(fake, {"3d", "-driver", "opengl", "-project", "wing"});
    ASSERT_EQ(e.status, -1) << e.out;
    EXPECT_EQ(e.value("HOOPS_PICTURE"), "opengl/win");
    // With no TMP from the user, TMP takes the value of TEMP.
    EXPECT_EQ(e.value("TMP"), "C:\\temp");
    // The user's "old" is replaced, not extended. The third entry is a bare \lib with no directory
    // in front of it, and vexil's library closes the list.
    EXPECT_EQ(e.value("GLIMPATH"),
              ".;" + root + "\\korvel5.0\\lib;\\lib;" + root + "\\vexil2.1\\lib");
    EXPECT_EQ(e.value("USER_LOCAL"), "u:");
    EXPECT_EQ(e.value("KORVEL_PROJECT"), "wing");
    EXPECT_EQ(e.value("KORVEL_PROD_DIR"), root + "\\korvel5.0");
    // The order of the block: TMP first, the product's name and home last.
    ASSERT_GE(e.block.size(), 3u);
    // TMP stands at index 2, behind two earlier entries; the size check above guards this access.
    EXPECT_EQ(e.block[2], "TMP=C:\\temp");
    EXPECT_EQ(e.block.back(), "KORVEL_PROD_DIR=" + root + "\\korvel5.0");
}

TEST(Environment, RubaFamilyAndWin32s) {
    Fake_Platform fake;
    install_products(fake, "rubaprep");
    Composed e = compose(fake, {});
    ASSERT_EQ(e.status, -1) << e.out;
    EXPECT_EQ(e.value("RUBANIX"), root + "\\rubanix1.0\\ntx86");
    // Under Win32s the inherited PATH is not used and nothing reaches the
    // process environment.
    Fake_Platform old;
    install_products(old, "korvel");
    old.version = platform::Version_Info{platform::Platform_Id::win32s, 3, 1, 0};
    Composed w = compose(old, {"3d"});
    // The two semicolons in a row mark the empty place where the inherited PATH would stand.
    EXPECT_EQ(w.value("PATH"), L + ";;" + L + "\\opengl");
    // Compared with the GLIMPATH expected in the test above, the vexil library at the end is
    // missing.
    EXPECT_EQ(w.value("GLIMPATH"), ".;" + root + "\\korvel5.0\\lib;\\lib");
    EXPECT_EQ(old.get_env("PATH"), "C:\\WINNT\\system32;C:\\WINNT");
}

// ---------------------------------------------------------------- data files and HOME

TEST(Environment, DataFilesNameTheBestTablorReleaseOr10) {
    Fake_Platform fake;
    install_products(fake, "korvel4");
    Composed e = compose(fake, {});
    ASSERT_EQ(e.status, -1) << e.out;
    const std::string home = root + "\\korvel4.5";
    EXPECT_EQ(e.value("DFLTINS"), home + "\\lib\\DFLTINS");
    EXPECT_EQ(e.value("HELPFILE"), home + "\\lib\\HELPFILE");
    EXPECT_EQ(e.value("THERMODB"), root + "\\tablor2.1\\db\\thermo.db");
    EXPECT_EQ(e.value("TRANSPORTDB"), root + "\\tablor2.1\\db\\transport.db");
    Fake_Platform none;
    install_products(none, "korvel4");
    // The release is taken away node by node, from the program up to its top directory, because
    // each erase removes a single key and leaves the nodes beneath it.
    none.nodes.erase(none.key_of(root + "\\tablor2.1\\ntx86\\std\\pdf21.exe"));
    none.nodes.erase(none.key_of(root + "\\tablor2.1\\ntx86\\std"));
    none.nodes.erase(none.key_of(root + "\\tablor2.1\\ntx86"));
    none.nodes.erase(none.key_of(root + "\\tablor2.1"));
    Composed n = compose(none, {});
    // With release 2.1 gone, the variables are still set and name the tablor1.0 paths.
    EXPECT_EQ(n.value("THERMODB"), root + "\\tablor1.0\\db\\thermo.db");
    EXPECT_EQ(n.value("TRANSPORTDB"), root + "\\tablor1.0\\db\\transport.db");
}

TEST(Environment, HomeFallbacks) {
    struct Case {
        const char *name;
        const char *drive, *path; // HOMEDRIVE, HOMEPATH (null: unset)
        bool profile;             // C:\WINNT\Profiles\user exists
        std::string home;
    } cases[] = {
        {"drive and path", "C:", "\\Users\\me", true, "C:\\Users\\me"},
        {"drive and path missing", "C:", "\\nowhere", true, "C:\\WINNT\\Profiles\\user"},
        {"no drive", nullptr, "\\Users\\me", true, "C:\\WINNT\\Profiles\\user"},
        {"nothing", nullptr, nullptr, false, "C:\\"},
    };
    for (const auto &c : cases) {
        Fake_Platform fake;
        install_products(fake, "korvel");
        if (c.drive) fake.put_env("HOMEDRIVE", c.drive);
        if (c.path) fake.put_env("HOMEPATH", c.path);
        if (c.profile) fake.add_dir("C:\\WINNT\\Profiles\\user");
        Composed e = compose(fake, {"3d"});
        EXPECT_EQ(e.value("HOME"), c.home) << c.name;
    }
    // A user name longer than 63 characters cannot be used.
    Fake_Platform longer;
    install_products(longer, "korvel");
    // 64 characters is one more than the limit. The matching profile directory is added as well,
    // so the length alone can be what sends HOME to C:\.
    longer.user_name_value = std::string(64, 'u');
    longer.add_dir("C:\\WINNT\\Profiles\\" + std::string(64, 'u'));
    EXPECT_EQ(compose(longer, {"3d"}).value("HOME"), "C:\\");
}

// ---------------------------------------------------------------- the X server

struct Exceed_Case {
    const char *name;
    std::string version;
    std::string display;
    std::string path_head; // what comes before the PATH built so far
};

// Version 6.2 gets the LOCALPC display and has Exceed's own directory put in front of xdll. Both
// 5.0 and 7.0 get the computer's name and xdll alone, so the choice is not a plain minimum
// version.
TEST(Environment, ExceedVersionsChooseTheTransport) {
    const Exceed_Case cases[] = {
        {"6.2", "6.2", "LOCALPC:0.0", "C:\\Exceed;" + L + "\\xdll;"},
        {"7.0", "7.0", "MYPC:0.0", L + "\\xdll;"},
        {"5.0", "5.0", "MYPC:0.0", L + "\\xdll;"},
    };
    for (const auto &c : cases) {
        Fake_Platform fake;
        install_products(fake, "pelvan");
        exceed_registry(fake, c.version);
        Composed e = compose(fake, {});
        ASSERT_EQ(e.status, -1) << e.out;
        EXPECT_EQ(e.value("DISPLAY"), c.display) << c.name;
        EXPECT_EQ(e.value("PATH"),
                  c.path_head + L + ";C:\\WINNT\\system32;C:\\WINNT;" + L + "\\opengl")
            << c.name;
        // The server is started once, without arguments: its command line is just the program's
        // path. That start goes with a single sleep of 3000 and a single change of the foreground
        // window.
        ASSERT_EQ(fake.started.size(), 1u) << c.name;
        EXPECT_EQ(fake.started[0].application_name, "C:\\Exceed\\exceed.exe");
        EXPECT_EQ(fake.started[0].command_line, "C:\\Exceed\\exceed.exe");
        EXPECT_EQ(fake.sleeps, std::vector<unsigned>{3000});
        EXPECT_EQ(fake.foreground_set, std::vector<std::uint64_t>{1});
    }
}

TEST(Environment, LocalTransportVariableDecides) {
    Fake_Platform fake;
    install_products(fake, "pelvan");
    exceed_registry(fake, "7.0");
    // The variable outranks the version in both directions: "1" gives 7.0 the local display it
    // would not get by itself, and "0" takes it away from 6.2.
    fake.put_env("KORVEL_LOCALPC_COMM", "1");
    EXPECT_EQ(compose(fake, {}).value("DISPLAY"), "LOCALPC:0.0");
    Fake_Platform off;
    install_products(off, "pelvan");
    exceed_registry(off, "6.2");
    off.put_env("KORVEL_LOCALPC_COMM", "0");
    EXPECT_EQ(compose(off, {}).value("DISPLAY"), "MYPC:0.0");
}

TEST(Environment, StartXServerVariable) {
    struct Case {
        const char *value; // null: unset
        // The number counts as if only its low eight bits were kept: 256 is 0x100 and acts like 0,
        // while 257 is 0x101 and acts like 1. An unset variable means start.
        bool started;
    } cases[] = {{nullptr, true}, {"1", true}, {"0", false}, {"256", false}, {"257", true}};
    for (const auto &c : cases) {
        Fake_Platform fake;
        install_products(fake, "pelvan");
        exceed_registry(fake, "7.0");
        if (c.value) fake.put_env("KORVEL_START_XSERVER", c.value);
        Composed e = compose(fake, {});
        EXPECT_EQ(fake.started.size(), c.started ? 1u : 0u) << (c.value ? c.value : "unset");
        // The wait belongs to the start, so a run that starts no server must not sleep either.
        EXPECT_EQ(fake.sleeps.size(), c.started ? 1u : 0u);
    }
}

TEST(Environment, DisplayNumberFromTheLogFile) {
    // The first address line decides, whatever its case, and a single digit is read after the
    // colon: mypc:12 gives 1, and the later other:5 is ignored. A missing line, colon or digit
    // gives 0.
    struct Case {
        const char *log;
        std::string display;
    } cases[] = {
        {"Exceed started\nPC Address: mypc:3\n", "MYPC:3.0"},
        {"pc address: mypc:12\nPC Address: other:5\n", "MYPC:1.0"},
        {"PC Address: mypc\n", "MYPC:0.0"},
        {"PC Address: mypc:\n", "MYPC:0.0"},
        {"PC Address: mypc:x\n", "MYPC:0.0"},
        {"nothing here\n", "MYPC:0.0"},
    };
    for (const auto &c : cases) {
        Fake_Platform fake;
        install_products(fake, "pelvan");
        exceed_registry(fake, "7.0");
        fake.add_file("C:\\Exceed\\user\\Exceed.log", c.log);
        EXPECT_EQ(compose(fake, {}).value("DISPLAY"), c.display) << c.log;
    }
    Fake_Platform given;
    install_products(given, "pelvan");
    exceed_registry(given, "7.0");
    given.add_file("C:\\Exceed\\user\\Exceed.log", "PC Address: mypc:3\n");
    // The variable outranks the log: 7 is used although the log says 3.
    given.put_env("KORVEL_DISPLAY_NUMBER", "7");
    EXPECT_EQ(compose(given, {}).value("DISPLAY"), "MYPC:7.0");
    Fake_Platform kept;
    install_products(kept, "pelvan");
    exceed_registry(kept, "6.2");
    // Version 6.2 would otherwise give LOCALPC:0.0. A DISPLAY or XKEYSYMDB from the user must stay
    // out of the block entirely.
    kept.put_env("DISPLAY", "host:2.0");
    kept.put_env("XKEYSYMDB", "mine");
    Composed k = compose(kept, {});
    EXPECT_EQ(k.times_set("DISPLAY"), 0);
    EXPECT_EQ(k.times_set("XKEYSYMDB"), 0);
    // The PATH changes whether or not DISPLAY was set.
    EXPECT_EQ(k.value("PATH").rfind("C:\\Exceed;" + L + "\\xdll;", 0), 0u);
}

TEST(Environment, XDatabasesFromExceedTheUserDirectoryOrTheLauncher) {
    Fake_Platform fake;
    install_products(fake, "pelvan");
    exceed_registry(fake, "7.0");
    Composed none = compose(fake, {});
    // With no database in Exceed's directories, the copies in the launcher's xdll directory are
    // named.
    EXPECT_EQ(none.value("XKEYSYMDB"), L + "\\xdll\\XKeysymDB");
    EXPECT_EQ(none.value("XERRORDB"), L + "\\xdll\\XErrorDB");
    EXPECT_EQ(none.value("XLOCALEDIR"), "\\NOLOCALE");

    Fake_Platform found;
    install_products(found, "pelvan");
    exceed_registry(found, "7.0");
    // Files with both spellings, XKeysmDB and XKeysymDB, lie in the user directory; the variable
    // must end up naming the second.
    found.add_file("C:\\Exceed\\user\\XKeysmDB");
    found.add_file("C:\\Exceed\\user\\XKeysymDB");
    found.add_file("C:\\Exceed\\XErrorDB");
    found.add_file("C:\\Exceed\\user\\XErrorDB");
    Composed e = compose(found, {});
    EXPECT_EQ(e.value("XKEYSYMDB"), "C:\\Exceed\\user\\XKeysymDB");
    // Exceed's directory and the user directory each hold an XErrorDB, and the name is set twice.
    // The last entry counts, so the user's file wins.
    EXPECT_EQ(e.times_set("XERRORDB"), 2);
    EXPECT_EQ(e.value("XERRORDB"), "C:\\Exceed\\user\\XErrorDB");
}

TEST(Environment, ExceedFromTheVariables) {
    Fake_Platform fake;
    install_products(fake, "pelvan");
    // No registry key is added here, so the variable is the one source for Exceed's directory.
    fake.put_env("EXCEED", "D:\\X");
    fake.add_file("D:\\X\\XKeysymDB");
    Composed e = compose(fake, {});
    ASSERT_EQ(e.status, -1) << e.out;
    ASSERT_EQ(fake.started.size(), 1u);
    EXPECT_EQ(fake.started[0].application_name, "D:\\X\\exceed.exe");
    EXPECT_EQ(e.value("XKEYSYMDB"), "D:\\X\\XKeysymDB");
    EXPECT_EQ(e.value("DISPLAY"), "MYPC:0.0"); // version 0: no local transport
}

TEST(Environment, NoXServerFound) {
    Fake_Platform fake;
    install_products(fake, "pelvan");
    Composed e = compose(fake, {});
    ASSERT_EQ(e.status, -1) << e.out;
    // A missing X server is reported but does not stop the run, as the status of -1 above shows.
    EXPECT_EQ(e.out, "Unable to find Exceed X Server.\n");
    // The host part is empty here, unlike the MYPC and LOCALPC displays of a found server.
    EXPECT_EQ(e.value("DISPLAY"), ":0.0");
    EXPECT_EQ(e.value("PATH"),
              L + "\\xdll;" + L + ";C:\\WINNT\\system32;C:\\WINNT;" + L + "\\opengl");
    // The fallback to the launcher's xdll databases applies when Exceed was found; here the
    // variable is not set at all, though xdll still enters the PATH.
    EXPECT_EQ(e.value("XKEYSYMDB"), "<unset>");
    EXPECT_TRUE(fake.started.empty());
    EXPECT_EQ(e.value("KORVEL_HELP"), "<unset>");
    EXPECT_EQ(e.value("PELVAN_BITMAP_PATH"), root + "\\pelvan1.0\\bitmaps");
    EXPECT_EQ(e.value("PELVAN_HELP_PATH"), root + "\\pelvan1.0\\help");
}

TEST(Environment, PelvanIniIsCreatedPrivatelyOnce) {
    Fake_Platform fake;
    install_products(fake, "pelvan");
    // HOME is set so that the place of pelvan.ini is known in advance.
    fake.put_env("HOME", "C:\\Users\\me");
    compose(fake, {});
    EXPECT_EQ(fake.private_files.count(fake.key_of("C:\\Users\\me\\pelvan.ini")), 1u);
    // An existing file is left as it is.
    Fake_Platform existing;
    install_products(existing, "pelvan");
    existing.put_env("HOME", "C:\\Users\\me");
    existing.add_file("C:\\Users\\me\\pelvan.ini", "settings");
    compose(existing, {});
    // Both checks are needed: no private file was created, and the old content is still in place.
    EXPECT_TRUE(existing.private_files.empty());
    EXPECT_EQ(existing.find("C:\\Users\\me\\pelvan.ini")->content, "settings");
}

} // namespace
