// The real programs on real install trees in a temporary directory.  The
// launcher is installed as a symbolic link named after the product, as on a
// Linux machine.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string bin_dir() {
    const char *dir = std::getenv("KV_BIN_DIR");
    return dir ? dir : KV_BIN_DIR;
}

struct Result {
    int status = -1;
    std::string out;
};

// Runs program (started under the name argv0) with exactly the environment
// given, in the directory cwd; standard output and error are captured.
Result run(const std::string &program, const std::string &argv0,
           const std::vector<std::string> &args, const std::map<std::string, std::string> &env,
           const std::string &cwd) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        if (chdir(cwd.c_str()) != 0) _exit(120);
        std::vector<std::string> texts;
        for (const auto &[k, v] : env)
            texts.push_back(k + "=" + v);
        std::vector<char *> envp;
        for (auto &t : texts)
            envp.push_back(t.data());
        envp.push_back(nullptr);
        std::vector<std::string> all = {argv0};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (auto &a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(121);
    }
    close(fds[1]);
    Result r;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        r.out.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

void write_file(const fs::path &p, const std::string &content = "") {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << content;
}

// The entries of a listing after its heading, whatever the order.
std::multiset<std::string> listed(const std::string &out, const std::string &heading) {
    std::multiset<std::string> names;
    if (out.rfind(heading, 0) != 0) return {{"<no heading>"}};
    std::string body = out.substr(heading.size());
    std::size_t i = 0;
    while (i < body.size()) {
        std::size_t end = body.find("  ", i);
        if (end == std::string::npos) return {{"<bad layout>"}};
        std::string name = body.substr(i, end - i);
        if (!name.empty() && name[0] == '\n') name.erase(0, 1);
        names.insert(name);
        i = end + 2;
    }
    return names;
}

class kvlaunch_Cli : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/kvlaunch_cli_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = fs::canonical(pattern).string();
        fs::create_directories(root + "/ntbin/ntx86");
        env = {{"PATH", "/usr/bin:/bin"}};
    }
    void TearDown() override { fs::remove_all(root); }

    // Installs the launcher (console or windowed) under a product's name.
    std::string install(const std::string &product, const std::string &program = "kvlaunch") {
        std::string link = root + "/ntbin/ntx86/" + product;
        fs::remove(link);
        fs::create_symlink(bin_dir() + "/" + program, link);
        return link;
    }

    Result launch(const std::string &product, const std::vector<std::string> &args,
                  const std::string &program = "kvlaunch") {
        std::string path = install(product, program);
        return run(path, path, args, env, root);
    }

    // korvel 5.0 with versions 3d (two revisions) and 2d, and vexil 2.1.
    void korvel_tree() {
        write_file(root + "/korvel5.0/ntx86/3d/kv5025s.exe");
        write_file(root + "/korvel5.0/ntx86/3d/kv502s.exe");
        write_file(root + "/korvel5.0/ntx86/2d/kv5024s.exe");
        fs::create_directories(root + "/korvel5.0/ntx86/2ddp");
        write_file(root + "/vexil2.1/ntx86/qx2105.exe");
    }

    std::string plan_value(const std::string &out, const std::string &label) {
        std::string key = "  " + label;
        key.resize(26, ' ');
        if (out.find("\n  " + label + "\n") != std::string::npos) return "";
        std::size_t at = out.find("\n" + key);
        if (at == std::string::npos) return "<missing " + label + ">";
        std::size_t start = at + 1 + key.size();
        return out.substr(start, out.find('\n', start) - start);
    }

    std::string root;
    std::map<std::string, std::string> env;
};

TEST_F(kvlaunch_Cli, ReleaseVersionAndRevisionChoice) {
    korvel_tree();
    write_file(root + "/korvel4.5/ntx86/dynamic/kv450.exe");
    Result r = launch("korvel", {"3d", "-i", "run.jou"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.rfind("Launch plan for korvel:\n", 0), 0u) << r.out;
    EXPECT_EQ(plan_value(r.out, "release"), "5.0");
    EXPECT_EQ(plan_value(r.out, "product home"), root + "/korvel5.0");
    EXPECT_EQ(plan_value(r.out, "front-end home"), root + "/vexil2.1");
    EXPECT_EQ(plan_value(r.out, "executable"), root + "/korvel5.0/ntx86/3d/kv5025s.exe");
    EXPECT_EQ(plan_value(r.out, "arguments"), "-i");
    EXPECT_EQ(plan_value(r.out, "client home"), "");
    EXPECT_EQ(r.out.find(" \n"), std::string::npos) << r.out;
}

TEST_F(kvlaunch_Cli, KorvelSwitchesToKorvel4) {
    korvel_tree();
    write_file(root + "/korvel4.5/ntx86/dynamic/kv450.exe");
    write_file(root + "/korvel4.3/ntx86/dynamic/kv430.exe");
    Result named4 = launch("korvel4", {});
    ASSERT_EQ(named4.status, 0) << named4.out;
    EXPECT_EQ(named4.out.rfind("Launch plan for korvel4:\n", 0), 0u) << named4.out;
    EXPECT_EQ(plan_value(named4.out, "executable"), root + "/korvel4.5/ntx86/dynamic/kv450.exe");
    Result switched = launch("korvel", {"-r4.3"});
    ASSERT_EQ(switched.status, 0) << switched.out;
    EXPECT_EQ(switched.out.rfind("Launch plan for korvel4:\n", 0), 0u) << switched.out;
    EXPECT_EQ(plan_value(switched.out, "executable"), root + "/korvel4.3/ntx86/dynamic/kv430.exe");
    // Only 4.x installed: the best release begins with 4 and korvel becomes korvel4.
    fs::remove_all(root + "/korvel5.0");
    Result only4 = launch("korvel", {});
    ASSERT_EQ(only4.status, 0) << only4.out;
    EXPECT_EQ(plan_value(only4.out, "product code"), "korvel4");
    EXPECT_EQ(plan_value(only4.out, "release"), "4.5");
}

TEST_F(kvlaunch_Cli, Listings) {
    korvel_tree();
    for (const char *r :
         {"korvel5.1", "korvel5.2", "korvel5.3", "korvel5.4", "korvel5.5", "korvel.old"})
        fs::create_directories(root + "/" + r);
    Result releases = launch("korvel", {"-r"});
    EXPECT_EQ(releases.status, 0);
    std::string heading = "The releases available in " + root + " are:\n\n";
    EXPECT_EQ(listed(releases.out, heading),
              (std::multiset<std::string>{"5.0", "5.1", "5.2", "5.3", "5.4", "5.5"}));
    fs::create_directories(root + "/korvel5.6");
    Result seven = launch("korvel", {"-r"});
    std::string body = seven.out.substr(heading.size());
    ASSERT_EQ(std::count(body.begin(), body.end(), '\n'), 1) << seven.out;
    EXPECT_EQ(std::count(body.begin(), body.begin() + static_cast<long>(body.find('\n')), ' '), 12);
    EXPECT_EQ(body.back(), ' ');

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

TEST_F(kvlaunch_Cli, VersionChooserListsRunnableVersions) {
    korvel_tree();
    write_file(root + "/korvel5.0/ntx86/notes.txt");
    Result r = launch("korvel", {});
    EXPECT_EQ(r.status, 1);
    std::string head = "Usage: korvel [version] [-help] [options]\nVersions:\n";
    ASSERT_EQ(r.out.rfind(head, 0), 0u) << r.out;
    std::string rest = r.out.substr(head.size());
    EXPECT_TRUE(rest == "3d\n2d\n" || rest == "2d\n3d\n") << rest;
}

TEST_F(kvlaunch_Cli, LinkFilesAndSymbolicLinks) {
    korvel_tree();
    fs::create_directories(root + "/vexil3.0/ntx86");
    write_file(root + "/vexil3.0/ntx86/qx3001.exe");
    fs::create_directories(root + "/client4.2");
    // A link file chooses vexil 3.0; a symbolic link chooses client 4.2.
    write_file(root + "/korvel5.0/vexil", "#link\n../vexil3.0 the current front end\n");
    fs::create_symlink("../client4.2", root + "/korvel5.0/client");
    Result r = launch("korvel", {"-serv", "3d"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(plan_value(r.out, "front-end home"), root + "/vexil3.0");
    EXPECT_EQ(plan_value(r.out, "client home"), root + "/client4.2");
    EXPECT_EQ(plan_value(r.out, "executable"), root + "/vexil3.0/ntx86/qx3001.exe");
    // A file without the marker is no link; being named vexil it is a vexil
    // release without number in the product home.
    write_file(root + "/korvel5.0/vexil", "link\n../vexil3.0\n");
    Result plain = launch("korvel", {"3d"});
    ASSERT_EQ(plain.status, 0) << plain.out;
    EXPECT_EQ(plan_value(plain.out, "front-end home"), root + "/korvel5.0/vexil");
    // Without it, the best vexil below the install root.
    fs::remove(root + "/korvel5.0/vexil");
    Result below_root = launch("korvel", {"3d"});
    ASSERT_EQ(below_root.status, 0) << below_root.out;
    EXPECT_EQ(plan_value(below_root.out, "front-end home"), root + "/vexil3.0");
}

TEST_F(kvlaunch_Cli, LinkLoopDoesNotHang) {
    korvel_tree();
    write_file(root + "/korvel5.0/vexil", "#link\nloop\n");
    write_file(root + "/korvel5.0/loop", "#link\nvexil\n");
    fs::create_symlink("client", root + "/korvel5.0/client"); // a symbolic link to itself
    Result r = launch("korvel", {"3d"});
    ASSERT_EQ(r.status, 0) << r.out;
    // No link version: the link file counts as a vexil release without number.
    EXPECT_EQ(plan_value(r.out, "front-end home"), root + "/korvel5.0/vexil");
    EXPECT_EQ(plan_value(r.out, "client home"), root + "/korvel5.0/client");
}

TEST_F(kvlaunch_Cli, LinkFileWithoutTargetGivesTheFrontEndWithoutNumber) {
    korvel_tree();
    for (const char *content : {"#link\n\n", "#link\n", "#link"}) {
        write_file(root + "/korvel5.0/vexil", content);
        Result r = launch("korvel", {"3d"});
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(plan_value(r.out, "front-end home"), root + "/vexil") << content;
    }
}

TEST_F(kvlaunch_Cli, VersionWithASlashIsTheExecutableDirectory) {
    korvel_tree();
    write_file(root + "/mybuild/kv7001s.exe");
    write_file(root + "/kv7100s.exe");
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
        if (c.status == 0)
            EXPECT_EQ(plan_value(r.out, "executable"), c.expected) << c.version;
        else
            EXPECT_EQ(r.out, c.expected) << c.version;
    }
}

TEST_F(kvlaunch_Cli, VexilEnabled) {
    korvel_tree();
    write_file(root + "/korvel5.0/ntx86/3d/kv6000.exe");
    env["VEXIL_ENABLED"] = "0";
    Result off = launch("korvel", {"-serv", "3d"});
    ASSERT_EQ(off.status, 0) << off.out;
    EXPECT_EQ(plan_value(off.out, "uses front end"), "no");
    EXPECT_EQ(plan_value(off.out, "executable"), root + "/korvel5.0/ntx86/3d/kv6000.exe");
    EXPECT_EQ(off.out.find("arguments"), std::string::npos) << off.out;
    Result none = launch("korvel", {});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "Usage: korvel [version] [-help] [options]\n");
}

TEST_F(kvlaunch_Cli, EnvironmentBlockAndExecutable) {
    korvel_tree();
    Result r = launch("korvel", {"3d", "-env", "-cnf=hosts", "-i", "run.jou"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.substr(0, r.out.find("Launch plan")),
              "KORVEL_INC=" + root + "\nKORVEL_ARCH=ntx86\nHOSTS_FILE=hosts\n\nExecutable:\n" +
                  root + "/korvel5.0/ntx86/3d/kv5025s.exe -i run.jou\n");
}

TEST_F(kvlaunch_Cli, OwnPathFromPathLookupAndRelativeNames) {
    korvel_tree();
    std::string link = install("korvel");
    env["PATH"] = "/nonexistent:" + root + "/ntbin/ntx86:/usr/bin";
    Result by_path = run(link, "korvel", {"3d"}, env, "/");
    ASSERT_EQ(by_path.status, 0) << by_path.out;
    EXPECT_EQ(plan_value(by_path.out, "product home"), root + "/korvel5.0");
    Result relative = run(link, "./ntbin/ntx86/korvel", {"3d"}, env, root);
    ASSERT_EQ(relative.status, 0) << relative.out;
    EXPECT_EQ(plan_value(relative.out, "product home"), root + "/korvel5.0");
    // A copy under another directory layout: bin instead of ntbin.
    fs::create_directories(root + "/other/bin");
    fs::copy_file(bin_dir() + "/kvlaunch", root + "/other/bin/trellon.exe");
    write_file(root + "/other/trellon2.0/ntx86/3d/tl20s.exe");
    Result copy =
        run(root + "/other/bin/trellon.exe", root + "/other/bin/trellon.exe", {"3d"}, env, "/");
    ASSERT_EQ(copy.status, 0) << copy.out;
    EXPECT_EQ(plan_value(copy.out, "executable"), root + "/other/trellon2.0/ntx86/3d/tl20s.exe");
}

TEST_F(kvlaunch_Cli, ExitStatuses) {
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

TEST_F(kvlaunch_Cli, WindowedClientWritesTheCollectedMessages) {
    korvel_tree();
    Result r = launch("korvel", {"-client", "c1", "-v"}, "kvlaunchw");
    EXPECT_EQ(r.status, 0);
    std::string heading = "The versions available in " + root + "/korvel5.0/ntx86 are:\n\n";
    ASSERT_GT(r.out.size(), 1u);
    EXPECT_EQ(r.out.back(), '\n');
    EXPECT_EQ(listed(r.out.substr(0, r.out.size() - 1), heading),
              (std::multiset<std::string>{"3d", "2d", "2ddp"}));
}

TEST_F(kvlaunch_Cli, WindowedShowsTheMessagesAtExit) {
    korvel_tree();
    Result r = launch("korvel", {"-help"}, "kvlaunchw");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Usage: korvel [version] [options]\noptions:\n"), std::string::npos)
        << r.out;
}

} // namespace
