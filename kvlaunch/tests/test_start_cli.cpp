// The launcher starting real children on Linux: the stand-in product
// receives the arguments and variables, waiting gives the child's status,
// the timing report, a missing executable, the KORVEL_CHILD descriptor, and
// pelvan's settings file and X server key.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <regex>

#include "kvlaunch/tests/cli_fixture.h"

using namespace kvlaunch_cli;

namespace {

// Runs the real launcher against a tree in which the product is a probe that prints the arguments,
// variables and process id it received. Each test changes env, calls launch and takes the output
// apart: before_probe gives what the launcher itself said, probed what the child saw. gridport is
// the usual product because it waits for its child, so the probe's output is complete when launch
// returns.
class Start_Cli : public Cli {
  protected:
    // root and env belong to the base fixture, so its SetUp has to run first. HOME and the
    // registry store are put inside the test's own tree, which keeps pelvan.ini and any keys away
    // from the real user's files.
    void SetUp() override {
        Cli::SetUp();
        fs::create_directories(root + "/home");
        fs::create_directories(root + "/registry");
        env["HOME"] = root + "/home";
        env["KORVEL_REGISTRY"] = root + "/registry";
        install_probe(root + "/gridport1.0/ntx86/v1/gp10.exe");
    }
    std::string exe() const { return root + "/gridport1.0/ntx86/v1/gp10.exe"; }
};

TEST_F(Start_Cli, TheProductReceivesItsArgumentsAndEnvironment) {
    // A value that is already set must reach the product unchanged.
    env["KORVEL_HELP"] = "mine";
    // The quotes are part of the argument given to the launcher. The product must get one
    // argument, two words, without them. The version "v1" is used up and does not appear among the
    // product's arguments.
    Result r = launch("gridport", {"v1", "-tANSYS", "in.ans", "\"two words\"", "-i", "x"});
    ASSERT_EQ(r.status, 0) << r.out;
    Probe p = probed(r.out);
    ASSERT_TRUE(p.ran) << r.out;
    EXPECT_EQ(before_probe(r.out), "");
    EXPECT_EQ(p.args,
              (std::vector<std::string>{exe(), "-tANSYS", "in.ans", "two words", "-i", "x"}));
    // The launcher's own directory goes to the front of PATH and its opengl directory to the end,
    // with the inherited entries between them.
    const std::string l = root + "/ntbin/ntx86";
    const std::map<std::string, std::string> expected = {
        {"PATH", l + ":/usr/bin:/bin:" + l + "/opengl"},
        {"HOME", root + "/home"},
        {"KORVEL_REGISTRY", root + "/registry"},
        {"KORVEL_INC", root},
        {"KORVEL_ARCH", "ntx86"},
        {"KORVEL_HELP", "mine"},
        {"KORVEL_PROD", "gridport"},
        {"KORVEL_PROD_DIR", root + "/gridport1.0"},
    };
    // The whole map is compared, so a variable that the launcher adds by mistake fails the test
    // just like a missing one.
    EXPECT_EQ(p.env, expected);
}

// A child ended by a signal is reported as 128 plus the signal number, so signal 15 gives 143.
// cellport does not wait by itself: the probe's 7 is lost without -wait and returned with it.
TEST_F(Start_Cli, WaitingEndsWithTheChildsStatus) {
    struct Case {
        const char *name;
        std::string product;
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        int status;
    } cases[] = {
        {"gridport waits", "gridport", {"v1"}, {{"PROBE_EXIT", "7"}}, 7},
        {"killed", "gridport", {"v1"}, {{"PROBE_SIGNAL", "15"}}, 128 + 15},
        {"success", "gridport", {"v1"}, {}, 0},
        {"cellport does not wait", "cellport", {"v1"}, {{"PROBE_EXIT", "7"}}, 0},
        {"cellport with -wait", "cellport", {"v1", "-wait"}, {{"PROBE_EXIT", "7"}}, 7},
    };
    install_probe(root + "/cellport1.0/ntx86/v1/cp10.exe");
    for (const auto &c : cases) {
        // The variables of a row are taken back after its launch, otherwise PROBE_EXIT would still
        // be set in the "success" row. insert does not replace a variable that is already set.
        auto saved = env;
        env.insert(c.env.begin(), c.env.end());
        Result r = launch(c.product, c.args);
        env = saved;
        EXPECT_EQ(r.status, c.status) << c.name << r.out;
    }
}

TEST_F(Start_Cli, TimingReportOfAChildThatSleepsOneSecond) {
    env["PROBE_SLEEP_MS"] = "1000";
    Result r = launch("gridport", {"v1", "-o", "timing.txt"});
    ASSERT_EQ(r.status, 0) << r.out;
    // The relative name given to -o is resolved against the launcher's working directory, which is
    // the root of the tree here.
    const std::string report = read_file(root + "/timing.txt");
    // regex_match needs the whole text to fit, so an extra or missing line fails. The day may
    // begin with a space, as in "Apr  3".
    const std::regex form(
        "Start: [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}\n"
        "End:   [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}\n"
        "Elapsed Time: (\\d+\\.\\d\\d) sec\n"
        "CPU Time:     (\\d+\\.\\d\\d) sec\n");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(report, m, form)) << report;
    // The lower bound is the probe's sleep. The upper one is wide so that a busy machine does not
    // fail the test.
    EXPECT_GE(std::stod(m[1].str()), 1.0);
    EXPECT_LT(std::stod(m[1].str()), 30.0);
    // The child mostly sleeps.
    EXPECT_LT(std::stod(m[2].str()), 1.0);
}

TEST_F(Start_Cli, MissingExecutableEndsWith255AndTheSystemsText) {
    // -e99 changes the number in the file name from gp10.exe to gp99.exe, which is not installed.
    // The launcher still tries to start it, and the error text is the system's.
    Result r = launch("gridport", {"v1", "-e99"});
    EXPECT_EQ(r.status, 255);
    const std::string missing = root + "/gridport1.0/ntx86/v1/gp99.exe";
    EXPECT_EQ(r.out,
              "Unable to execute " + missing + " " + missing + "\nNo such file or directory\n");
    // With a prefix the application name is empty, hence the two spaces, and it is the prefix
    // program that cannot be found. The product's executable exists.
    Result prefix = launch("gridport", {"v1", "-pre", root + "/no-debugger"});
    EXPECT_EQ(prefix.status, 255);
    EXPECT_EQ(prefix.out, "Unable to execute  " + root + "/no-debugger " + exe() +
                              "\nNo such file or directory\n");
}

TEST_F(Start_Cli, KorvelChildDescriptorReceivesTheChildsId) {
    install_probe(root + "/cellport1.0/ntx86/v1/cp10.exe");
    const std::string file = root + "/child.id";
    // Eight zero bytes leave room behind the id, so a write that is longer than four bytes can be
    // seen.
    write_file(file, std::string(8, '\0'));
    // Opened without O_CLOEXEC, so the launcher inherits the descriptor under the same number that
    // KORVEL_CHILD names.
    int fd = ::open(file.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    env["KORVEL_CHILD"] = std::to_string(fd);
    // gridport waits, so the probe has written its id when the launcher ends.
    Result r = launch("gridport", {"v1"});
    ::close(fd);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string stored = read_file(file);
    ASSERT_EQ(stored.size(), 8u);
    std::uint32_t id = 0;
    // The id is stored as 32 bits in the machine's own byte order, so it is copied out as raw
    // bytes rather than parsed.
    std::memcpy(&id, stored.data(), sizeof id);
    EXPECT_EQ(static_cast<long>(id), probed(r.out).pid);
    // Only the first four bytes may change.
    EXPECT_EQ(stored.substr(4), std::string(4, '\0'));
}

TEST_F(Start_Cli, PelvanIniIsPrivateAndNeverWrittenThroughALink) {
    install_probe(root + "/pelvan1.0/ntx86/pelvan10.exe");
    Result r = launch("pelvan", {"job"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(before_probe(r.out), "Unable to find Exceed X Server.\n");
    Probe p = probed(r.out);
    // The doubled slash before pelvan10.exe is part of the expected path, and "-id" is put in
    // front of the job name.
    EXPECT_EQ(p.args,
              (std::vector<std::string>{root + "/pelvan1.0/ntx86//pelvan10.exe", "-id", "job"}));
    EXPECT_EQ(p.value("DISPLAY"), ":0.0");
    const std::string ini = root + "/home/pelvan.ini";
    struct stat st;
    // lstat does not follow links, so S_ISREG proves that the file itself stands there. Mode 0600
    // lets only its owner read or write it.
    ASSERT_EQ(::lstat(ini.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);
    // A symbolic link in its place is left alone, and its target is not made.
    fs::remove(ini);
    // The link points to a file that does not exist. Creating the settings file through it would
    // make elsewhere.ini, which the last check would find.
    fs::create_symlink(root + "/elsewhere.ini", ini);
    Result linked = launch("pelvan", {"job"});
    // The launch goes on even though no settings file was made.
    EXPECT_EQ(linked.status, 0) << linked.out;
    EXPECT_FALSE(fs::exists(root + "/elsewhere.ini"));
}

TEST_F(Start_Cli, ExceedKeyInTheMachinePartOfTheRegistryStore) {
    install_probe(root + "/pelvan1.0/ntx86/pelvan10.exe");
    const std::string x = root + "/exceed";
    fs::create_directories(x);
    write_file(x + "/XKeysymDB");
    // The store keeps one file per key, below directories named after the key's path. A heading
    // line is followed by one value per line: type, name and text, separated by tabs.
    write_file(root + "/registry/HKEY_LOCAL_MACHINE/Software/Hummingbird/Exceed/CurrentVersion.reg",
               "KORVEL REGISTRY 1\ntext\tHomeDir\t" + x + "\ntext\tVersion\t6.2\n");
    env["KORVEL_START_XSERVER"] = "0";
    Result r = launch("pelvan", {"job"});
    ASSERT_EQ(r.status, 0) << r.out;
    Probe p = probed(r.out);
    // The home directory is found through the key, so the note about the missing X server must not
    // appear.
    EXPECT_EQ(before_probe(r.out), "");
    EXPECT_EQ(p.value("DISPLAY"), "LOCALPC:0.0");
    EXPECT_EQ(p.value("XKEYSYMDB"), x + "/XKeysymDB");
    const std::string l = root + "/ntbin/ntx86";
    // The X server's directory comes first, then the launcher's xdll directory, and after that the
    // same order as for other products. Because the child searches from the left, this order
    // decides whose libraries it finds.
    EXPECT_EQ(p.value("PATH"), x + ":" + l + "/xdll:" + l + ":/usr/bin:/bin:" + l + "/opengl");
    EXPECT_EQ(p.value("XLOCALEDIR"), "/NOLOCALE");
}

} // namespace
