// Paths with blanks on the launcher's command lines: the product's
// executable, the MPI start program, the X server, terrix's start-up script
// and the vmpi group file are quoted so that each stays one argument; what
// the user typed (-pre, QX_DEBUG, the product's arguments) and the nmpi
// group file are left as they are.
#include <gtest/gtest.h>

#include "kvlaunch/tests/launch_fixture.h"
#include "platform/posix/posix_platform.h"

using platform::Fake_Platform;
using namespace kvlaunch_test;

namespace {

const std::string root = "C:\\Program Files\\Korvel Inc";
const std::string arch = root + "\\korvel5.0\\ntx86";
const std::string ntbin = root + "\\ntbin\\ntx86";
const std::string exe = arch + "\\3d\\kv5025s.exe";
const std::string quoted_exe = "\"" + exe + "\"";

std::string quoted(const std::string &path) {
    return "\"" + path + "\"";
}

TEST(Quoted_Paths, APathIsOneWordOfTheCommandLine) {
    struct Case {
        std::string path, word;
    } const cases[] = {
        {"C:\\Korvel.Inc\\korvel5.0\\ntx86\\3d\\kv5025s.exe",
         "C:\\Korvel.Inc\\korvel5.0\\ntx86\\3d\\kv5025s.exe"},
        {"/opt/korvel/ntbin/ntx86/mpirun", "/opt/korvel/ntbin/ntx86/mpirun"},
        {exe, quoted_exe},
        {"/tmp/Korvel Inc/korvel5.0/ntx86/3d/kv5025s.exe",
         "\"/tmp/Korvel Inc/korvel5.0/ntx86/3d/kv5025s.exe\""},
        {"/tmp/tab\there/x", "\"/tmp/tab\there/x\""},
        // Only a POSIX file name can hold a double quote: it is escaped, and
        // so are the backslashes right before it.
        {"/tmp/say\"hi\"/x", "\"/tmp/say\\\"hi\\\"/x\""},
        {"/tmp/a\\\"b c", "\"/tmp/a\\\\\\\"b c\""},
        // Backslashes elsewhere stay single, except before the closing quote.
        {"C:\\dir with blank\\", "\"C:\\dir with blank\\\\\""},
        {"C:\\a\\\\b c", "\"C:\\a\\\\b c\""},
        {"", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(kvlaunch::command_line_path(c.path), c.word) << c.path;
        if (c.path.empty()) continue;
        // The backend's split gives back exactly the path, as Windows does.
        EXPECT_EQ(platform::Posix_Platform::split_command_line(c.word + " next"),
                  (std::vector<std::string>{c.path, "next"}))
            << c.word;
    }
}

// The launcher and the products below an install root with blanks, the
// node executables of every communicator, the current directory C:\work
// with a host file naming this computer, and TEMP.
void install_below_blanks(Fake_Platform &fake, const std::string &product) {
    install_products(fake, product, root);
    for (const char *communicator : {"nmpi", "vmpi"})
        fake.add_file(arch + "\\3d_node\\kv_" + communicator + "5025.exe");
    fake.add_file("C:\\work\\hosts.txt", "mypc\n");
    fake.add_dir("C:\\Temp Files");
    fake.put_env("TEMP", "C:\\Temp Files");
}

TEST(Quoted_Paths, CommandLinesBelowAnInstallRootWithBlanks) {
    const std::string smpi_node = quoted(arch + "\\3d_node\\kv_smpi5025.exe");
    const std::string terrix = root + "\\terrix1.0\\ntx86";
    struct Case {
        const char *name;
        std::string product;
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> env;
        std::string application;
        std::string command_line;
    } const cases[] = {
        {"the product with its arguments as typed",
         "korvel",
         {"3d", "-x", "\"a b\"", "c"},
         {},
         exe,
         quoted_exe + " -x \"a b\" c"},
        {"-pre as typed",
         "korvel",
         {"3d", "-pre", "C:\\Program Files\\dbg\\dbg.exe -q"},
         {},
         "",
         "C:\\Program Files\\dbg\\dbg.exe -q " + quoted_exe},
        {"QX_DEBUG as typed",
         "korvel",
         {"3d", "-debug", "-x"},
         {{"QX_DEBUG", "\"C:\\Program Files\\dbg.exe\" -q"}},
         "",
         "\"C:\\Program Files\\dbg.exe\" -q " + quoted_exe + " -x"},
        {"korvel4 with -i",
         "korvel4",
         {"-i", "my run.jou", "-g"},
         {},
         root + "\\korvel4.5\\ntx86\\dynamic\\kv450.exe",
         quoted(root + "\\korvel4.5\\ntx86\\dynamic\\kv450.exe") + " -g"},
        {"terrix and its start-up script",
         "terrix",
         {},
         {},
         terrix + "\\bin\\blt_wish10.exe",
         quoted(terrix + "\\bin\\blt_wish10.exe") + " -f " +
             quoted(terrix + "\\lib\\roreri\\roreri.tcl") + " -korvel"},
        {"the smpi node launch",
         "korvel",
         {"3d", "-r5.0", "-psmpi", "-node", "-t4"},
         {},
         "",
         quoted(ntbin + "\\mpirun") + " -np 4 " + smpi_node + " node"},
        {"the smpi node launch under the debugger",
         "korvel",
         {"3d", "-r5.0", "-psmpi", "-node", "-t4"},
         {{"MPI_DEBUG", "1"}, {"QX_DEBUG", "dbg -x"}},
         "",
         "dbg -x " + quoted(ntbin + "\\mpirun.exe") + " -np 4 " + smpi_node + " node"},
        {"the nmpi node launch",
         "korvel",
         {"3d", "-r5.0", "-pnmpi", "-node", "-t1"},
         {{"HOSTS_FILE", "C:\\work\\hosts.txt"}},
         "",
         quoted(ntbin + "\\mpirun") + " -f fnmpi___.pg"},
        {"the vmpi node launch and its group file",
         "korvel",
         {"3d", "-r5.0", "-pvmpi", "-node", "-t1"},
         {{"HOSTS_FILE", "C:\\work\\hosts.txt"}, {"KORVEL_SHARED_DIR", "\\\\MYPC\\korvel.inc"}},
         arch + "\\3d_node\\kv_vmpi5025.exe",
         quoted(arch + "\\3d_node\\kv_vmpi5025.exe") + " node -p4pg " +
             quoted("C:\\Temp Files\\fvmpi___.pg")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fake_Platform fake;
        install_below_blanks(fake, c.product);
        for (const auto &[name, value] : c.env)
            fake.put_env(name, value);
        const Run_Result r = run(fake, c.args);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        ASSERT_EQ(fake.started.size(), 1u);
        EXPECT_EQ(fake.started[0].application_name, c.application);
        EXPECT_EQ(fake.started[0].command_line, c.command_line);
    }
}

TEST(Quoted_Paths, TheNmpiGroupFileKeepsThePathAsItIs) {
    Fake_Platform fake;
    install_below_blanks(fake, "korvel");
    fake.put_env("HOSTS_FILE", "C:\\work\\hosts.txt");
    ASSERT_EQ(run(fake, {"3d", "-r5.0", "-pnmpi", "-node", "-t1", "-x"}).status, 0);
    const Fake_Platform::Node *group = fake.find("C:\\work\\fnmpi___.pg");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->content, "mypc " + arch + "\\3d_node\\kv_nmpi5025.exe   -x node\n");
}

TEST(Quoted_Paths, TheXServerIsStartedByItsQuotedPath) {
    Fake_Platform fake;
    install_below_blanks(fake, "pelvan");
    fake.put_env("EXCEED", "C:\\Program Files\\Exceed");
    ASSERT_EQ(run(fake, {}).status, 0);
    ASSERT_EQ(fake.started.size(), 2u);
    EXPECT_EQ(fake.started[0].application_name, "C:\\Program Files\\Exceed\\exceed.exe");
    EXPECT_EQ(fake.started[0].command_line, "\"C:\\Program Files\\Exceed\\exceed.exe\"");
}

TEST(Quoted_Paths, TheQuotesShowInTheListingAndInTheStartFailure) {
    Fake_Platform fake;
    install_below_blanks(fake, "korvel");
    const Run_Result listed = run(fake, {"3d", "-env", "-x"});
    ASSERT_EQ(listed.status, 0);
    const std::string executable = "\nExecutable:\n" + quoted_exe + " -x\n";
    ASSERT_GE(listed.out.size(), executable.size());
    EXPECT_EQ(listed.out.substr(listed.out.size() - executable.size()), executable);

    // The application name is the path itself; the command line quotes it.
    Fake_Platform failing;
    install_below_blanks(failing, "korvel");
    failing.fail_next_create = true;
    const Run_Result failed = run(failing, {"3d"});
    EXPECT_EQ(failed.status, 255);
    EXPECT_EQ(failed.out, "Unable to execute " + exe + " " + quoted_exe +
                              "\nThe system cannot find the file specified.\n");
    Fake_Platform prefixed;
    install_below_blanks(prefixed, "korvel");
    prefixed.fail_next_create = true;
    const Run_Result with_prefix = run(prefixed, {"3d", "-pre", "D"});
    EXPECT_EQ(with_prefix.status, 255);
    EXPECT_EQ(with_prefix.out, "Unable to execute  D " + quoted_exe +
                                   "\nThe system cannot find the file specified.\n");
}

} // namespace
