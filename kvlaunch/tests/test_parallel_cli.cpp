// Parallel runs of the real launcher on Linux: the host process receives its
// expression as one argument, a node launch starts real MPI ranks through a
// link named mpirun in the launcher's directory, nmpi and vmpi are run with
// a stand-in mpirun that records its command line, and the group files are
// never written through a file planted at their names.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <regex>
#include <sstream>

#include "kvlaunch/tests/cli_fixture.h"

using namespace kvlaunch_cli;

namespace {

// The computer name the launcher uses without COMPUTERNAME, in lower case.
std::string local_computer() {
    char name[HOST_NAME_MAX + 1] = {};
    gethostname(name, sizeof name - 1);
    std::string text = name;
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

class Parallel_Cli : public Cli {
  protected:
    void SetUp() override {
        Cli::SetUp();
        fs::create_directories(root + "/tmp");
        write_file(root + "/hosts", "localhost node2 node3 node4 node5\n");
        env["TEMP"] = root + "/tmp";
        env["HOME"] = root;
    }
    std::string node_dir() const { return root + "/korvel5.0/ntx86/3d_node"; }
    std::string launcher_dir() const { return root + "/ntbin/ntx86"; }
    // A stand-in mpirun in the launcher's directory that writes its
    // arguments, one a line, to mpirun.txt.
    void stand_in_mpirun() {
        write_file(launcher_dir() + "/mpirun",
                   "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >\"" + root +
                       "/mpirun.txt\"\n");
        fs::permissions(launcher_dir() + "/mpirun", fs::perms::owner_all);
    }
    std::vector<std::string> lines(const std::string &path) {
        std::vector<std::string> out;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }
};

TEST_F(Parallel_Cli, HostProcessReceivesItsExpressionAsOneArgument) {
    install_probe(root + "/korvel5.0/ntx86/3d_host/kv5025.exe");
    Result r = launch("korvel", {"3d", "-r5.0", "-pvmpi", "-host", "-t2", "-cnf=hosts"});
    ASSERT_EQ(r.status, 0) << r.out;
    Probe p = probed(r.out);
    ASSERT_TRUE(p.ran) << r.out;
    // The install share of this computer in the form of a network path.
    const std::string share = "//" + local_computer() + "/korvel.inc";
    EXPECT_EQ(p.args,
              (std::vector<std::string>{
                  root + "/korvel5.0/ntx86/3d_host/kv5025.exe", "host",
                  "(list (tlsetvar (QUOTE parallel/function) \"korvel 3d -r5.0 -pvmpi -node -t2\") "
                  "(tlsetvar (QUOTE parallel/rhost) \"\") (tlsetvar (QUOTE parallel/ruser) \"\") "
                  "(tlsetvar (QUOTE parallel/nprocs_string) \"2\") (tlsetvar (QUOTE "
                  "parallel/auto-spawn?) #t) (tlsetvar (QUOTE parallel/trace-level) 0) (tlsetvar "
                  "(QUOTE parallel/hostsfile) \"hosts\") (tlsetvar (QUOTE parallel/path) \"" +
                      share + "\"))"}));
    EXPECT_EQ(p.value("KORVEL_SHARED_DIR"), share);
}

TEST_F(Parallel_Cli, NodeLaunchStartsFourRealMpiRanks) {
    const std::string mpirun = KV_MPIRUN;
    const std::string program = bin_dir() + "/kvlaunch_mpi_probe";
    if (mpirun.empty() || !fs::exists(program))
        GTEST_SKIP() << "mpirun is not installed or mpicxx cannot build an MPI program: no real "
                        "MPI node launch is tested";
    fs::create_directories(node_dir());
    fs::create_symlink(program, node_dir() + "/kv_smpi5025.exe");
    fs::create_symlink(mpirun, launcher_dir() + "/mpirun");
    // Four ranks even on a machine with fewer cores; Open MPI refuses to run
    // as root without the other two. The launcher never sets these itself.
    // The topology library's GL probe would connect to any X display it finds
    // (a desktop test's Xvfb) and take the ranks down when that server ends.
    const std::string mpi_env = "HWLOC_COMPONENTS=-gl OMPI_MCA_rmaps_base_oversubscribe=1 "
                                "OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1";
    env["HWLOC_COMPONENTS"] = "-gl";
    env["OMPI_MCA_rmaps_base_oversubscribe"] = "1";
    env["OMPI_ALLOW_RUN_AS_ROOT"] = "1";
    env["OMPI_ALLOW_RUN_AS_ROOT_CONFIRM"] = "1";
    // A machine whose MPI cannot start four ranks at all (a container
    // without shared memory, say) is not a fault of the launcher.
    const std::string direct = root + "/direct.txt";
    const std::string command = "env " + mpi_env + " timeout 120 '" + mpirun + "' -np 4 '" +
                                program + "' direct > '" + direct + "' 2>&1";
    if (std::system(command.c_str()) != 0)
        GTEST_SKIP() << "this machine's mpirun cannot start four ranks, no real MPI node launch "
                        "is tested:\n"
                     << read_file(direct);
    Result r = launch("korvel", {"3d", "-r5.0", "-psmpi", "-node", "-t4"});
    ASSERT_EQ(r.status, 0) << r.out;
    std::set<std::string> ranks;
    const std::regex line("mpi rank (\\d+) of 4 args: node");
    std::istringstream in(r.out);
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (std::regex_match(text, m, line)) ranks.insert(m[1].str());
    }
    EXPECT_EQ(ranks, (std::set<std::string>{"0", "1", "2", "3"})) << r.out;
}

// The build's check of the MPI compiler wrapper, run through cmake in
// script mode with stand-in compilers: the MPI stand-in node program is
// built only where a small MPI program compiles and links.
TEST_F(Parallel_Cli, TheMpiStandInIsBuiltOnlyWhereAnMpiProgramBuilds) {
    const auto compiler = [&](const std::string &name, const std::string &body) {
        write_file(root + "/" + name, "#!/bin/sh\n" + body);
        fs::permissions(root + "/" + name, fs::perms::owner_all);
        return root + "/" + name;
    };
    struct Case {
        const char *name;
        std::string compiler;
        std::string answer;
    } const cases[] = {
        {"the MPI programs without the MPI headers",
         compiler("no-headers", "echo \"$3:1:10: fatal error: mpi.h: No such file or "
                                "directory\" >&2\necho 'compilation terminated.' >&2\nexit 1\n"),
         "does not build: fatal error: mpi.h: No such file or directory"},
        {"a wrapper that succeeds without a program", compiler("silent", "exit 0\n"),
         "does not build: the compile ended with status 0"},
        {"a wrapper that builds", compiler("builds", ": > \"$2\"\n"), "builds"},
    };
    const std::string check = std::string(KV_SOURCE_DIR) + "/mpi_check.cmake";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = root + "/check-" + fs::path(c.compiler).filename().string();
        const Result r =
            run(KV_CMAKE_COMMAND, "cmake",
                {"-DKV_MPICXX=" + c.compiler, "-DFOLDER=" + folder, "-P", check}, env, root);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.answer + "\n");
    }
    // The machine's own wrapper, where the build found it working.
    if (std::string(KV_MPIRUN).empty()) return;
    const Result real =
        run(KV_CMAKE_COMMAND, "cmake",
            {"-DKV_MPICXX=mpicxx", "-DFOLDER=" + root + "/check-real", "-P", check}, env, root);
    EXPECT_EQ(real.out, "builds\n");
}

TEST_F(Parallel_Cli, NmpiStartsTheStandInWithTheGroupFile) {
    stand_in_mpirun();
    install_probe(node_dir() + "/kv_nmpi5025.exe");
    Result r = launch("korvel", {"3d", "-r5.0", "-pnmpi", "-node", "-t3", "-cnf=hosts", "-g"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(lines(root + "/mpirun.txt"), (std::vector<std::string>{"-f", "fnmpi___.pg"}));
    EXPECT_EQ(read_file(root + "/fnmpi___.pg"), local_computer() + " " + node_dir() +
                                                    "/kv_nmpi5025.exe   -g node\n"
                                                    "node2 c:\\temp\\kv_nmpi5025.exe\n"
                                                    "node3 c:\\temp\\kv_nmpi5025.exe\n");
    // "localhost" is not the computer's name: the warnings on standard error.
    EXPECT_NE(r.out.find("\n Warning: First hostname in hostfile must be the local computer name"),
              std::string::npos)
        << r.out;
}

TEST_F(Parallel_Cli, VmpiPassesTheGroupFileToTheNodeExecutable) {
    install_probe(node_dir() + "/kv_vmpi5025.exe");
    env["KORVEL_SHARED_DIR"] = "/shared";
    env["COMPUTERNAME"] = "localhost";
    Result r = launch("korvel", {"3d", "-r5.0", "-pvmpi", "-node", "-t4", "-cnf=hosts"});
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string group_file = root + "/tmp/fvmpi___.pg";
    EXPECT_EQ(probed(r.out).args, (std::vector<std::string>{node_dir() + "/kv_vmpi5025.exe", "node",
                                                            "-p4pg", group_file}));
    const std::string exe = "/shared/korvel5.0/ntx86/3d_node/kv_vmpi5025.exe";
    EXPECT_EQ(read_file(group_file),
              "local 0\nnode2 1 " + exe + "\nnode3 1 " + exe + "\nnode4 1 " + exe + "\n");
    struct stat st;
    ASSERT_EQ(::lstat(group_file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// Whatever is planted at the name of a group file is replaced by the new
// file; the file a link leads to stays as it was.
TEST_F(Parallel_Cli, GroupFilesAreNeverWrittenThroughAPlantedFile) {
    enum class Plant { symbolic_link, dangling_link, hard_link, named_pipe };
    const struct {
        const char *name;
        Plant plant;
    } plants[] = {{"symbolic link", Plant::symbolic_link},
                  {"dangling symbolic link", Plant::dangling_link},
                  {"hard link", Plant::hard_link},
                  {"named pipe", Plant::named_pipe}};
    stand_in_mpirun();
    install_probe(node_dir() + "/kv_nmpi5025.exe");
    install_probe(node_dir() + "/kv_vmpi5025.exe");
    env["KORVEL_SHARED_DIR"] = "/shared";
    const std::string victim = root + "/victim.txt";
    for (const char *communicator : {"nmpi", "vmpi"}) {
        const std::string group_file =
            std::string(communicator) == "nmpi" ? root + "/fnmpi___.pg" : root + "/tmp/fvmpi___.pg";
        for (const auto &p : plants) {
            const std::string what = std::string(communicator) + ", " + p.name;
            fs::remove(group_file);
            fs::remove(victim);
            write_file(victim, "precious\n");
            switch (p.plant) {
            case Plant::symbolic_link:
                fs::create_symlink(victim, group_file);
                break;
            case Plant::dangling_link:
                fs::remove(victim);
                fs::create_symlink(victim, group_file);
                break;
            case Plant::hard_link:
                fs::create_hard_link(victim, group_file);
                break;
            case Plant::named_pipe:
                ASSERT_EQ(::mkfifo(group_file.c_str(), 0600), 0);
                break;
            }
            Result r = launch("korvel", {"3d", "-r5.0", std::string("-p") + communicator, "-node",
                                         "-t2", "-cnf=hosts"});
            EXPECT_EQ(r.status, 0) << what << "\n" << r.out;
            if (p.plant == Plant::dangling_link) {
                EXPECT_FALSE(fs::exists(victim)) << what;
            } else if (p.plant != Plant::named_pipe) {
                EXPECT_EQ(read_file(victim), "precious\n") << what;
            }
            struct stat st;
            ASSERT_EQ(::lstat(group_file.c_str(), &st), 0) << what;
            EXPECT_TRUE(S_ISREG(st.st_mode)) << what;
            EXPECT_EQ(st.st_nlink, 1u) << what;
            EXPECT_NE(read_file(group_file), "") << what;
        }
    }
}

TEST_F(Parallel_Cli, DirectoryAtTheGroupFilesNameEndsWithStatus2) {
    stand_in_mpirun();
    install_probe(node_dir() + "/kv_nmpi5025.exe");
    fs::create_directories(root + "/fnmpi___.pg");
    Result r = launch("korvel", {"3d", "-r5.0", "-pnmpi", "-node", "-t2", "-cnf=hosts"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("\n Error: Cannot create nmpi process group file"), std::string::npos)
        << r.out;
    EXPECT_FALSE(fs::exists(root + "/mpirun.txt"));
    // Nothing but the directory is left behind.
    std::set<std::string> names;
    for (const auto &e : fs::directory_iterator(root))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"fnmpi___.pg", "hosts", "korvel5.0", "ntbin", "tmp"}));
}

} // namespace
