// The real launcher below an install root with a blank in its name
// (".../Korvel Inc"): the product starts with exactly its arguments, alone,
// behind a -pre command and behind the MPI start program of a node launch;
// a quoted path that cannot start still ends with status 255; and an
// argument holding a line end stays one argument.
#include "kvlaunch/tests/cli_fixture.h"

using namespace kvlaunch_cli;

namespace {

class Blank_Root_Cli : public Cli {
  protected:
    void SetUp() override {
        Cli::SetUp();
        outer = root;
        root += "/Korvel Inc";
        fs::create_directories(root + "/ntbin/ntx86");
        install_probe(exe());
    }
    void TearDown() override {
        root = outer;
        Cli::TearDown();
    }
    std::string exe() const { return root + "/korvel5.0/ntx86/3d/kv5025s.exe"; }
    // The stand-in of a debugger or an MPI start program, which runs the
    // rest of its arguments (after -np N), installed at path.
    std::string stand_in(const std::string &path) {
        fs::create_directories(fs::path(path).parent_path());
        fs::create_symlink(bin_dir() + "/kvlaunch_prefix", path);
        return path;
    }
    std::string outer;
};

TEST_F(Blank_Root_Cli, TheProductStartsWithExactlyItsArguments) {
    const std::vector<std::string> expected = {exe(), "-x", "a b", "c"};
    const Result alone = launch("korvel", {"3d", "-wait", "-x", "\"a b\"", "c"});
    ASSERT_EQ(alone.status, 0) << alone.out;
    EXPECT_EQ(probed(alone.out).args, expected) << alone.out;
    EXPECT_EQ(before_probe(alone.out), "");

    // A debugger command that runs the program it is given.
    const std::string debugger = stand_in(outer + "/debugger");
    const Result behind = launch("korvel", {"3d", "-wait", "-pre", debugger, "-x", "\"a b\"", "c"});
    ASSERT_EQ(behind.status, 0) << behind.out;
    EXPECT_EQ(probed(behind.out).args, expected) << behind.out;
}

TEST_F(Blank_Root_Cli, TheNodeLaunchStartsTheMpiProgramInTheLaunchersDirectory) {
    // An mpirun that runs the node executable.
    stand_in(root + "/ntbin/ntx86/mpirun");
    const std::string node = root + "/korvel5.0/ntx86/3d_node/kv_smpi5025.exe";
    install_probe(node);
    const Result r = launch("korvel", {"3d", "-r5.0", "-psmpi", "-node", "-t2", "-wait", "x y"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(probed(r.out).args, (std::vector<std::string>{node, "x", "y", "node"})) << r.out;
}

TEST_F(Blank_Root_Cli, AQuotedPathThatCannotStartEndsWith255) {
    const std::string missing = root + "/korvel5.0/ntx86/3d/kv99s.exe";
    const Result r = launch("korvel", {"3d", "-e99"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out,
              "Unable to execute " + missing + " \"" + missing + "\"\nNo such file or directory\n");
}

TEST_F(Blank_Root_Cli, AnArgumentWithALineEndStaysOneArgument) {
    const Result r = launch("korvel", {"3d", "-wait", "a\nb", "c"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("probe argv[1]=a\nb\nprobe argv[2]=c\n"), std::string::npos) << r.out;
}

} // namespace
