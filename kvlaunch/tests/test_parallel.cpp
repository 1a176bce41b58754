// Parallel runs against the fake machine: the three launches of a parallel
// run (user, host, node), the host expressions, the MPI prefixes, the
// parallel variables and the nmpi and vmpi process-group files with their
// messages and status 2.
#include <gtest/gtest.h>

#include "kvlaunch/tests/launch_fixture.h"

using platform::Fake_Platform;
using namespace kvlaunch_test;

namespace {

// Paths that the expected command lines are built from. The two group files live in different
// places: the nmpi file in the current directory C:\work, the vmpi file in the directory named by
// TEMP. A test that moves either directory must not expect the file at these constants.
const std::string root = fake_root;
const std::string arch = root + "\\korvel5.0\\ntx86";
const std::string ntbin = root + "\\ntbin\\ntx86";
const std::string nmpi_exe = arch + "\\3d_node\\kv_nmpi5025.exe";
const std::string vmpi_exe = arch + "\\3d_node\\kv_vmpi5025.exe";
const std::string hosts = "C:\\work\\hosts.txt";
const std::string nmpi_file = "C:\\work\\fnmpi___.pg";
const std::string vmpi_file = "C:\\TEMP\\fvmpi___.pg";

// The start tree with the node executables of every communicator, the
// parallel korvel4, trellon, the current directory C:\work and TEMP.
void install_parallel(Fake_Platform &fake, const std::string &product = "korvel") {
    // Communicators that need a node executable of their own. "mine" is an arbitrary name that
    // checks how a communicator without special treatment is handled. A test that names a further
    // communicator needs its executable added here.
    install_products(fake, product);
    for (const char *communicator : {"nmpi", "vmpi", "net", "mine"})
        fake.add_file(arch + "\\3d_node\\kv_" + communicator + "5025.exe");
    fake.add_file(root + "\\korvel4.5\\ntx86\\dynamic.par\\kv450.exe");
    fake.add_file(root + "\\trellon2.0\\ntx86\\3d\\tl20.exe");
    fake.add_file(root + "\\trellon2.0\\ntx86\\3d\\tl20s.exe");
    // Both directories must exist before a node launch, since the launcher creates its group files
    // in them. The error tests point the current directory or TEMP elsewhere to make that creation
    // fail.
    fake.add_dir("C:\\work");
    fake.add_dir("C:\\TEMP");
    fake.put_env("TEMP", "C:\\TEMP");
}

// One launch; the fake must have started exactly one process.
struct Launch {
    Run_Result result;
    platform::Process_Request started;
};

Launch launch(Fake_Platform &fake, const std::vector<std::string> &args) {
    Launch l;
    l.result = run(fake, args);
    // With no process or several, the request stays as constructed, so a comparison of the command
    // line fails instead of an index going out of range. Nothing is asserted here: callers check
    // the status, and tests of failing launches check that the list is empty.
    if (fake.started.size() == 1) l.started = fake.started[0];
    return l;
}

using Variables = std::vector<std::pair<std::string, std::string>>;

// A launch of a product on a fresh parallel tree with some variables set.
Launch launch_on_tree(Fake_Platform &fake, const std::string &product, const Variables &variables,
                      const std::vector<std::string> &args) {
    // The tree comes first because it sets TEMP itself; variables of the case are put afterwards,
    // so they win over those defaults.
    install_parallel(fake, product);
    for (const auto &[name, value] : variables)
        fake.put_env(name, value);
    return launch(fake, args);
}

std::string file_text(Fake_Platform &fake, const std::string &path) {
    // A missing file yields a marker text with its path instead of an empty string. An empty host
    // file makes the launcher write an empty nmpi group file, and that result must stay
    // distinguishable from no file at all.
    auto *node = fake.find(path);
    return node ? node->content : "<no file " + path + ">";
}

// ---------------------------------------------------------------- the three launches

TEST(Parallel, ThreeLaunchesOfAnSmpiRun) {
    // Each launch gets its own fake, so its process is the only one recorded and no variable set
    // by an earlier launch can leak into the next. The arguments of the second and third launches
    // repeat what the one before hands on.
    Fake_Platform fake;
    install_parallel(fake);
    // 1. The user's launch starts the front end with the host arguments.
    Launch user = launch(fake, {"3d", "-t4"});
    ASSERT_EQ(user.result.status, 0) << user.result.out;
    // The launcher fills in what the user left out: -r5.0 and, because -t4 asks for a parallel run
    // without naming a communicator, -psmpi. The raw strings use the delimiter x because the text
    // itself contains a parenthesis followed by a quote, which would end a plain raw string. Their
    // backslashes are literal characters of the command line.
    EXPECT_EQ(user.started.command_line, root + "\\vexil2.1\\ntx86\\qx2105.exe -f kv " +
                                             R"x("(korvel \"3d -r5.0 -psmpi -host -t4 \")")x");
    // The launcher puts the priority 11 into the environment when the user has not set one. The
    // node launch below sets it too.
    EXPECT_EQ(fake.get_env("MPI_PRIORITY").value_or("<unset>"), "11");

    // 2. The host launch starts the host executable with host and the long
    // expression that carries the node launch.
    Fake_Platform host_fake;
    install_parallel(host_fake);
    Launch host = launch(host_fake, {"3d", "-r5.0", "-psmpi", "-host", "-t4"});
    ASSERT_EQ(host.result.status, 0) << host.result.out;
    const std::string host_exe = arch + "\\3d_host\\kv5025.exe";
    EXPECT_EQ(host.started.application_name, host_exe);
    // The node launch inside parallel/function is the host's own argument list with -host replaced
    // by -node. The whole expression is one quoted argument, so its inner quotes carry a
    // backslash.
    EXPECT_EQ(
        host.started.command_line,
        host_exe + " host " +
            R"x("(list (tlsetvar (QUOTE parallel/function) \"korvel 3d -r5.0 -psmpi -node -t4\") )x"
            R"x((tlsetvar (QUOTE parallel/rhost) \"\") (tlsetvar (QUOTE parallel/ruser) \"\") )x"
            R"x((tlsetvar (QUOTE parallel/nprocs_string) \"4\") )x"
            R"x((tlsetvar (QUOTE parallel/auto-spawn?) #t) (tlsetvar (QUOTE parallel/trace-level) 0) )x"
            R"x((tlsetvar (QUOTE parallel/hostsfile) \"\") (tlsetvar (QUOTE parallel/path) \"\"))")x");
    // smpi needs no shared directory.
    EXPECT_FALSE(host_fake.get_env("KORVEL_SHARED_DIR"));

    // 3. The node launch runs the node executable through the MPI start
    // program in the launcher's directory.
    Fake_Platform node_fake;
    install_parallel(node_fake);
    // The prefix given with -pre is dropped here: smpi puts its own mpirun start in that place.
    // The net case in NodeLaunches shows the opposite, where the user's prefix stays.
    Launch node = launch(node_fake, {"3d", "-r5.0", "-psmpi", "-node", "-t4", "-pre", "gone"});
    ASSERT_EQ(node.result.status, 0) << node.result.out;
    // The application name is empty whenever a prefix leads the command line, since the program to
    // start is then the first word of that line and not the node executable.
    EXPECT_EQ(node.started.application_name, "");
    EXPECT_EQ(node.started.command_line,
              ntbin + "\\mpirun -np 4 " + arch + "\\3d_node\\kv_smpi5025.exe node");
    EXPECT_EQ(node_fake.get_env("MPI_PRIORITY").value_or("<unset>"), "11");
    // Only nmpi and vmpi use group files, so an smpi run must leave neither behind.
    EXPECT_FALSE(node_fake.find(nmpi_file));
    EXPECT_FALSE(node_fake.find(vmpi_file));
}

// Each option of the host launch must end up in the right place. -manspa only turns auto-spawn? to
// #f, and -loadbox7 only becomes the rhost "box7"; neither reaches the node launch. -ptrace and
// -env are passed on to the node, and -ptrace also switches tracing on. For korvel, -pnet adds
// "-cl net" to the node launch.
TEST(Parallel, HostExpressions) {
    // The two products take different expressions: trellon has a boolean trace? and no hostsfile,
    // korvel has a numeric trace-level and a hostsfile. The korvel path is the shared directory:
    // \\MYPC\korvel.inc from the fake's computer name, \\OTHERPC\korvel.inc once COMPUTERNAME is
    // set, or \\srv\kv when -path gives it. In the trellon cases it stays empty.
    struct Case {
        const char *name;
        std::string product;
        std::vector<std::string> args;
        Variables env;
        std::string command_line;
    } cases[] = {
        {"trellon: the short form and the version directory itself",
         "trellon",
         {"3d", "-r2.0", "-psmpi", "-host", "-t2"},
         {},
         root + "\\trellon2.0\\ntx86\\3d\\tl20.exe host " +
             R"x("(list (tlsetvar (QUOTE parallel/function) \"trellon 3d -r2.0 -psmpi -node -t2\") )x"
             R"x((tlsetvar (QUOTE parallel/rhost) \"\") (tlsetvar (QUOTE parallel/ruser) \"\") )x"
             R"x((tlsetvar (QUOTE parallel/nprocs_string) \"2\") (tlsetvar (QUOTE parallel/auto-spawn?) #t) )x"
             R"x((tlsetvar (QUOTE parallel/trace?) #f) (tlsetvar (QUOTE parallel/path) \"\"))")x"},
        {"trellon: -manspa, -ptrace and -env",
         "trellon",
         {"3d", "-r2.0", "-pnmpi", "-host", "-t2", "-manspa", "-ptrace", "-env"},
         {},
         root + "\\trellon2.0\\ntx86\\3d\\tl20.exe host " +
             R"x("(list (tlsetvar (QUOTE parallel/function) \"trellon 3d -r2.0 -pnmpi -node -t2 -ptrace -env\") )x"
             R"x((tlsetvar (QUOTE parallel/rhost) \"\") (tlsetvar (QUOTE parallel/ruser) \"\") )x"
             R"x((tlsetvar (QUOTE parallel/nprocs_string) \"2\") (tlsetvar (QUOTE parallel/auto-spawn?) #f) )x"
             R"x((tlsetvar (QUOTE parallel/trace?) #t) (tlsetvar (QUOTE parallel/path) \"\"))")x"},
        {"korvel: -pnet, the remote host, -manspa, -ptrace and the host file",
         "korvel",
         {"3d", "-r5.0", "-pnet", "-host", "-t3", "-loadbox7", "-manspa", "-ptrace",
          "-cnf=hosts.txt"},
         {},
         arch + "\\3d_host\\kv5025.exe host " +
             R"x("(list (tlsetvar (QUOTE parallel/function) \"korvel 3d -r5.0 -pnet -node -t3 -cl net -ptrace\") )x"
             R"x((tlsetvar (QUOTE parallel/rhost) \"box7\") (tlsetvar (QUOTE parallel/ruser) \"\") )x"
             R"x((tlsetvar (QUOTE parallel/nprocs_string) \"3\") )x"
             R"x((tlsetvar (QUOTE parallel/auto-spawn?) #f) (tlsetvar (QUOTE parallel/trace-level) 1) )x"
             R"x((tlsetvar (QUOTE parallel/hostsfile) \"hosts.txt\") )x"
             R"x((tlsetvar (QUOTE parallel/path) \"\\MYPC\korvel.inc\"))")x"},
        {"korvel: vmpi with COMPUTERNAME",
         "korvel",
         {"3d", "-r5.0", "-pvmpi", "-host", "-t2"},
         {{"COMPUTERNAME", "OTHERPC"}},
         arch + "\\3d_host\\kv5025.exe host " +
             R"x("(list (tlsetvar (QUOTE parallel/function) \"korvel 3d -r5.0 -pvmpi -node -t2\") )x"
             R"x((tlsetvar (QUOTE parallel/rhost) \"\") (tlsetvar (QUOTE parallel/ruser) \"\") )x"
             R"x((tlsetvar (QUOTE parallel/nprocs_string) \"2\") )x"
             R"x((tlsetvar (QUOTE parallel/auto-spawn?) #t) (tlsetvar (QUOTE parallel/trace-level) 0) )x"
             R"x((tlsetvar (QUOTE parallel/hostsfile) \"\") )x"
             R"x((tlsetvar (QUOTE parallel/path) \"\\OTHERPC\korvel.inc\"))")x"},
        {"korvel: nmpi with the shared directory given by -path",
         "korvel",
         {"3d", "-r5.0", "-pnmpi", "-host", "-t2", "-path\\\\srv\\kv"},
         {},
         arch + "\\3d_host\\kv5025.exe host " +
             R"x("(list (tlsetvar (QUOTE parallel/function) \"korvel 3d -r5.0 -pnmpi -node -t2\") )x"
             R"x((tlsetvar (QUOTE parallel/rhost) \"\") (tlsetvar (QUOTE parallel/ruser) \"\") )x"
             R"x((tlsetvar (QUOTE parallel/nprocs_string) \"2\") )x"
             R"x((tlsetvar (QUOTE parallel/auto-spawn?) #t) (tlsetvar (QUOTE parallel/trace-level) 0) )x"
             R"x((tlsetvar (QUOTE parallel/hostsfile) \"\") )x"
             R"x((tlsetvar (QUOTE parallel/path) \"\\srv\kv\"))")x"},
    };
    for (const auto &c : cases) {
        Fake_Platform fake;
        Launch l = launch_on_tree(fake, c.product, c.env, c.args);
        // A wrong status ends the whole test, so later cases do not run; the case name and the
        // launcher's output tell which one stopped it.
        ASSERT_EQ(l.result.status, 0) << c.name << "\n" << l.result.out;
        EXPECT_EQ(l.started.command_line, c.command_line) << c.name;
    }
}

TEST(Parallel, SharedDirectoryOfKorvelIsSetOnceFromTheComputerName) {
    Fake_Platform fake;
    install_parallel(fake);
    // -env makes the launcher print its environment, which shows that the variable is set before
    // the listing is written.
    Launch l = launch(fake, {"3d", "-r5.0", "-pvmpi", "-host", "-t2", "-env"});
    ASSERT_EQ(l.result.status, 0) << l.result.out;
    EXPECT_EQ(fake.get_env("KORVEL_SHARED_DIR").value_or("<unset>"), "\\\\MYPC\\korvel.inc");
    // The newlines on both sides make the search match a whole line, so a longer value or another
    // variable whose name ends the same way does not pass.
    EXPECT_NE(l.result.out.find("\nKORVEL_SHARED_DIR=\\\\MYPC\\korvel.inc\n"), std::string::npos)
        << l.result.out;
    // A shared directory of the user's is kept, and trellon's short form
    // needs none.
    Fake_Platform own;
    install_parallel(own);
    // Set before the launch: a value that is already there must survive and not be replaced by one
    // derived from the computer name.
    own.put_env("KORVEL_SHARED_DIR", "\\\\srv\\share");
    ASSERT_EQ(launch(own, {"3d", "-r5.0", "-pvmpi", "-host", "-t2"}).result.status, 0);
    EXPECT_EQ(own.get_env("KORVEL_SHARED_DIR").value_or("<unset>"), "\\\\srv\\share");
    Fake_Platform trellon;
    // The same vmpi host launch with trellon must leave the variable unset, so it is the product
    // and not only the communicator that decides.
    install_parallel(trellon, "trellon");
    ASSERT_EQ(launch(trellon, {"3d", "-r2.0", "-pvmpi", "-host", "-t2"}).result.status, 0);
    EXPECT_FALSE(trellon.get_env("KORVEL_SHARED_DIR"));
}

// ---------------------------------------------------------------- node launches

TEST(Parallel, NodeLaunches) {
    // The application name is filled in exactly when the node executable is started without a
    // prefix. Words that the launcher does not use itself, such as x or the value of -cl, are
    // placed between the executable and the closing "node". Debugging needs both variables: with
    // MPI_DEBUG and QX_DEBUG the debugger's words come first and mpirun is written with .exe,
    // while MPI_DEBUG alone prints a notice and starts as usual.
    struct Case {
        const char *name;
        std::string product;
        std::vector<std::string> args;
        Variables env;
        std::string application;
        std::string command_line;
        std::string out;
    } cases[] = {
        {"trellon keeps its prefix",
         "trellon",
         {"3d", "-r2.0", "-psmpi", "-node", "-t2"},
         {},
         "",
         ntbin + "\\mpirun -np 2 " + root + "\\trellon2.0\\ntx86\\3d\\tl20.exe node",
         ""},
        {"net: no prefix and no group file",
         "korvel",
         {"3d", "-r5.0", "-pnet", "-node", "-t3", "-cl", "net"},
         {},
         arch + "\\3d_node\\kv_net5025.exe",
         arch + "\\3d_node\\kv_net5025.exe net node",
         ""},
        {"net keeps the user's prefix",
         "korvel",
         {"3d", "-r5.0", "-pnet", "-node", "-t3", "-pre", "D"},
         {},
         "",
         "D " + arch + "\\3d_node\\kv_net5025.exe node",
         ""},
        {"smpi under the debugger",
         "korvel",
         {"3d", "-r5.0", "-psmpi", "-node", "-t4"},
         {{"MPI_DEBUG", "1"}, {"QX_DEBUG", "dbg -x"}},
         "",
         "dbg -x " + ntbin + "\\mpirun.exe -np 4 " + arch + "\\3d_node\\kv_smpi5025.exe node",
         ""},
        {"smpi with MPI_DEBUG but no debugger",
         "korvel",
         {"3d", "-r5.0", "-psmpi", "-node", "-t4"},
         {{"MPI_DEBUG", "1"}},
         "",
         ntbin + "\\mpirun -np 4 " + arch + "\\3d_node\\kv_smpi5025.exe node",
         "QX_DEBUG is not set: starting without a debugger.\n"},
        {"another communicator is passed on without a prefix",
         "korvel",
         {"3d", "-r5.0", "-pmine", "-node", "-t2", "x"},
         {},
         arch + "\\3d_node\\kv_mine5025.exe",
         arch + "\\3d_node\\kv_mine5025.exe x node",
         ""},
    };
    for (const auto &c : cases) {
        Fake_Platform fake;
        Launch l = launch_on_tree(fake, c.product, c.env, c.args);
        ASSERT_EQ(l.result.status, 0) << c.name << "\n" << l.result.out;
        EXPECT_EQ(l.started.application_name, c.application) << c.name;
        EXPECT_EQ(l.started.command_line, c.command_line) << c.name;
        EXPECT_EQ(l.result.out, c.out) << c.name;
        // None of these cases supplies a host file, so they also show that the communicators here
        // start without one and create no group file.
        EXPECT_FALSE(fake.find(nmpi_file)) << c.name;
        EXPECT_FALSE(fake.find(vmpi_file)) << c.name;
    }
}

TEST(Parallel, LauncherDirectoryIsTheOwnPathCutAtTheLastSeparator) {
    Fake_Platform fake;
    install_parallel(fake);
    // Two places are derived from this path. Cutting the last part gives D:\tools\bin\x, where
    // mpirun is expected; going two directories further up gives D:\tools, under which the product
    // directories are looked up.
    fake.own_path_value = "D:\\tools\\bin\\x\\korvel.exe";
    fake.add_file(fake.own_path_value);
    // The expected command line can only come from this second tree, because the one made by
    // install_parallel lies under another root.
    fake.add_file("D:\\tools\\korvel5.0\\ntx86\\3d_node\\kv_smpi5025.exe");
    // A bare -p names no communicator and selects smpi, as the executable in the expected line
    // shows.
    Launch l = launch(fake, {"3d", "-r5.0", "-node", "-t2", "-p"});
    ASSERT_EQ(l.result.status, 0) << l.result.out;
    EXPECT_EQ(l.started.command_line, "D:\\tools\\bin\\x\\mpirun -np 2 "
                                      "D:\\tools\\korvel5.0\\ntx86\\3d_node\\kv_smpi5025.exe node");
}

// ---------------------------------------------------------------- variables

TEST(Parallel, Variables) {
    // The korvel4 thread count is held within 1 to 16: 0 becomes 1, 64 becomes 16 and 8 stays.
    // Without -t the variable is not touched. The MPI priority is set for smpi only, and a value
    // of the user's, here 3, is kept.
    struct Case {
        const char *name;
        std::string product;
        std::vector<std::string> args;
        Variables env;
        const char *omp;      // null: unset
        const char *priority; // null: unset
    } cases[] = {
        {"korvel4 with 0 threads", "korvel4", {"-t0"}, {}, "1", nullptr},
        {"korvel4 with 64 threads", "korvel4", {"-t64"}, {}, "16", nullptr},
        {"korvel4 with 8 threads", "korvel4", {"-t8"}, {}, "8", nullptr},
        {"korvel4 without -t", "korvel4", {}, {}, nullptr, nullptr},
        {"smpi", "korvel", {"3d", "-t2"}, {}, nullptr, "11"},
        {"the user's priority", "korvel", {"3d", "-t2"}, {{"MPI_PRIORITY", "3"}}, nullptr, "3"},
        {"vmpi", "korvel", {"3d", "-t2", "-pvmpi"}, {}, nullptr, nullptr},
        {"not parallel", "korvel", {"3d"}, {}, nullptr, nullptr},
    };
    for (const auto &c : cases) {
        Fake_Platform fake;
        Launch l = launch_on_tree(fake, c.product, c.env, c.args);
        ASSERT_EQ(l.result.status, 0) << c.name << "\n" << l.result.out;
        // Optional values are compared so that an unset variable differs from an empty one. The
        // null check has to come first, since a std::string must not be built from a null pointer.
        EXPECT_EQ(fake.get_env("OMP_NUM_THREADS"),
                  c.omp ? std::optional<std::string>(c.omp) : std::nullopt)
            << c.name;
        EXPECT_EQ(fake.get_env("MPI_PRIORITY"),
                  c.priority ? std::optional<std::string>(c.priority) : std::nullopt)
            << c.name;
    }
}

// ---------------------------------------------------------------- nmpi group file

const std::vector<std::string> nmpi_node = {"3d",    "-r5.0", "-pnmpi",
                                            "-node", "-t4",   "-cnf=" + hosts};

// Both group file writers give this text, nmpi on standard error and vmpi on standard output. It
// has no closing newline; the message that may follow starts with its own.
const std::string first_host_warning =
    "\n Warning: First hostname in hostfile must be the local computer name"
    "\n To see your local computer name, type set COMPUTERNAME in a command window"
    "\n Spawning job on the local computer";

TEST(Parallel, NmpiGroupFiles) {
    // The first line names the local computer in lower case, whatever the host file lists first:
    // MYPC and otherhost both give mypc. The three spaces belong to the format, and the node
    // arguments go between them and "node", as in "   -g two words node".
    const std::string first = "mypc " + nmpi_exe + "   node\n";
    // Names are separated by blanks, tabs or newlines, and reading stops at the number of
    // processes. With -t4, six hosts give the local line plus node2 to node4. Fewer hosts than
    // processes only cause a warning and the run goes on, even with none, where the group file is
    // empty and the status still 0. A name of 1023 characters is the longest one accepted.
    struct Case {
        const char *name;
        std::string host_file;
        std::vector<std::string> extra_args;
        std::string group_file;
        std::string err;
    } cases[] = {
        {"six hosts for four processes",
         "MYPC node2\n node3\tnode4\n\nnode5 node6\n",
         {},
         first + "node2 c:\\temp\\kv_nmpi5025.exe\nnode3 c:\\temp\\kv_nmpi5025.exe\n"
                 "node4 c:\\temp\\kv_nmpi5025.exe\n",
         ""},
        {"another host first",
         "otherhost node2",
         {},
         first + "node2 c:\\temp\\kv_nmpi5025.exe\n",
         first_host_warning +
             "\n Warning: Hostfile has only 2 hosts. To spawn 4 compute nodes"
             "\n add more hosts and restart. Computation will proceed with 2 hosts."},
        {"an empty host file",
         " \n\t",
         {},
         "",
         "\n Warning: Hostfile has only 0 hosts. To spawn 4 compute nodes"
         "\n add more hosts and restart. Computation will proceed with 0 hosts."},
        {"exactly four hosts",
         "mypc a b c",
         {},
         first + "a c:\\temp\\kv_nmpi5025.exe\n"
                 "b c:\\temp\\kv_nmpi5025.exe\n"
                 "c c:\\temp\\kv_nmpi5025.exe\n",
         ""},
        {"the node arguments go into the first line",
         "mypc",
         {"-g", "-cl", "two words"},
         "mypc " + nmpi_exe + "   -g two words node\n",
         "\n Warning: Hostfile has only 1 hosts. To spawn 4 compute nodes"
         "\n add more hosts and restart. Computation will proceed with 1 hosts."},
        {"a name of 1023 characters",
         "mypc " + std::string(1023, 'h'),
         {},
         first + std::string(1023, 'h') + " c:\\temp\\kv_nmpi5025.exe\n",
         "\n Warning: Hostfile has only 2 hosts. To spawn 4 compute nodes"
         "\n add more hosts and restart. Computation will proceed with 2 hosts."},
    };
    for (const auto &c : cases) {
        Fake_Platform fake;
        install_parallel(fake);
        // The host file is written to the path that the -cnf option in nmpi_node names.
        fake.add_file(hosts, c.host_file);
        // A group file of an earlier run is replaced.
        fake.add_file(nmpi_file, "old\n");
        std::vector<std::string> args = nmpi_node;
        // The extra arguments go last, after -cnf, so the base list stays the same for each case.
        args.insert(args.end(), c.extra_args.begin(), c.extra_args.end());
        Launch l = launch(fake, args);
        ASSERT_EQ(l.result.status, 0) << c.name << "\n" << l.result.out << l.result.err;
        // The file is passed by its bare name because it lies in the current directory. No -np
        // appears here: the group file takes the place of the process count.
        EXPECT_EQ(l.started.command_line, ntbin + "\\mpirun -f fnmpi___.pg") << c.name;
        // The whole content is compared, so text left over from the old file would fail the case.
        EXPECT_EQ(file_text(fake, nmpi_file), c.group_file) << c.name;
        EXPECT_EQ(l.result.err, c.err) << c.name;
        EXPECT_EQ(l.result.out, "") << c.name;
    }
}

TEST(Parallel, NmpiGroupFileErrorsEndWithStatus2) {
    // The same message serves two causes, a current directory that does not exist and a directory
    // that already holds the file's name.
    const std::string cannot_create = "\n Error: Cannot create nmpi process group file"
                                      "\n Exiting: Please make sure disk is not full and"
                                      "\n you have write permission in this directory";
    // The over-long name is the third of four that -t4 asks for, so it is read and refused. With
    // 1024 characters it is one above the limit that the 1023-character case of NmpiGroupFiles
    // still passes.
    struct Case {
        const char *name;
        std::optional<std::string> host_file; // none: missing
        bool current_directory = true;        // the current directory exists
        bool directory_at_the_name = false;
        std::string err;
    } cases[] = {
        {"no host file", std::nullopt, true, false,
         "\n Error: Host list file " + hosts +
             " does not exist!"
             "\n Exiting: Please create the host file and restart"},
        {"no current directory", "mypc", false, false, cannot_create},
        {"a directory at the name", "mypc", true, true, cannot_create},
        {"a host name of 1024 characters", "mypc ok " + std::string(1024, 'h'), true, false,
         "\n Error: Host name longer than 1023 characters in host list file " + hosts +
             "\n Exiting: Please correct the host file and restart"},
    };
    for (const auto &c : cases) {
        Fake_Platform fake;
        install_parallel(fake);
        // This directory is never added to the fake, so the group file has nowhere to go. The host
        // file is named by its full path and is still found.
        if (!c.current_directory) fake.current_directory_value = "C:\\gone";
        if (c.host_file) fake.add_file(hosts, *c.host_file);
        if (c.directory_at_the_name) fake.add_dir(nmpi_file);
        Launch l = launch(fake, nmpi_node);
        EXPECT_EQ(l.result.status, 2) << c.name;
        // The status alone would not show that the launcher gave up before starting mpirun.
        EXPECT_TRUE(fake.started.empty()) << c.name;
        EXPECT_EQ(l.result.err, c.err) << c.name;
        EXPECT_EQ(l.result.out, "") << c.name;
    }
}

TEST(Parallel, LongHostNameAfterTheLastHostNeededIsNotRead) {
    Fake_Platform fake;
    install_parallel(fake);
    // Four names are enough for -t4, so the fifth is never looked at. Its 5000 characters would
    // end the launch with status 2 if the reader went through the whole file.
    fake.add_file(hosts, "mypc a b c " + std::string(5000, 'h'));
    Launch l = launch(fake, nmpi_node);
    EXPECT_EQ(l.result.status, 0) << l.result.err;
}

// ---------------------------------------------------------------- vmpi group file

const std::vector<std::string> vmpi_node = {"3d",    "-r5.0", "-pvmpi",
                                            "-node", "-t4",   "-cnf=" + hosts};

TEST(Parallel, VmpiGroupFiles) {
    // Remote hosts are given the executable by way of the shared directory, not by the launcher's
    // local root, since a local drive path would mean nothing on another machine.
    const std::string path = "\\\\MYPC\\korvel.inc\\korvel5.0\\ntx86\\3d_node\\kv_vmpi5025.exe";
    // The process counts must add up to -t4. The "local 0" line adds no process to the one started
    // directly, so with two hosts there is that one, one on node2 and the remaining 4 - 2 = 2 on
    // mypc. An empty host file gives no local line and puts all 4 - 0 = 4 on mypc.
    struct Case {
        const char *name;
        std::string host_file;
        std::string group_file;
        std::string out;
    } cases[] = {
        {"six hosts for four processes", "mypc node2 node3 node4 node5 node6",
         "local 0\nnode2 1 " + path + "\nnode3 1 " + path + "\nnode4 1 " + path + "\n", ""},
        {"two hosts, another first", "OtherHost node2",
         "local 0\nnode2 1 " + path + "\nmypc 2 " + path + "\n",
         first_host_warning + "\n Warning: Hostfile has only 2 hosts,and number of processors"
                              "\n specified is 4. Spawning remainder on node-0 machine."},
        {"an empty host file", "", "mypc 4 " + path + "\n",
         "\n Warning: Hostfile has only 0 hosts,and number of processors"
         "\n specified is 4. Spawning remainder on node-0 machine."},
    };
    for (const auto &c : cases) {
        Fake_Platform fake;
        install_parallel(fake);
        // A node launch takes the shared directory from the environment; without it the vmpi group
        // file cannot be completed, as the last case of the error test shows.
        fake.put_env("KORVEL_SHARED_DIR", "\\\\MYPC\\korvel.inc");
        fake.add_file(hosts, c.host_file);
        Launch l = launch(fake, vmpi_node);
        ASSERT_EQ(l.result.status, 0) << c.name << "\n" << l.result.out;
        EXPECT_EQ(l.started.application_name, vmpi_exe) << c.name;
        // Unlike nmpi, the node executable is started directly and receives the group file by its
        // full path, because the file lies in TEMP and not in the current directory.
        EXPECT_EQ(l.started.command_line, vmpi_exe + " node -p4pg " + vmpi_file) << c.name;
        EXPECT_EQ(file_text(fake, vmpi_file), c.group_file) << c.name;
        // The vmpi messages go to standard output, those of nmpi to standard error; both streams
        // are compared so that a message on the wrong one is noticed.
        EXPECT_EQ(l.result.out, c.out) << c.name;
        EXPECT_EQ(l.result.err, "") << c.name;
    }
}

TEST(Parallel, VmpiGroupFileErrorsEndWithStatus2) {
    const std::string cannot_create =
        "\n Exiting: Please make sure disk is not full and"
        "\n you have write permission in that directory"
        "\n You may use 'set TEMP=<dir>' in a command window to a directory where you have "
        "write permission"
        "\n and start korvel from that window";
    // The cases follow the order of the launcher's steps: host file option, host file, creation of
    // the group file, shared directory. A failure in the first three leaves no group file, while a
    // missing shared directory is noticed only after the file has been created, so an empty one
    // remains.
    struct Case {
        const char *name;
        bool hosts_variable;
        bool host_file;
        std::optional<std::string> temp;
        bool shared;
        std::string out;
        std::optional<std::string> group_file; // none: no file
    } cases[] = {
        {"no HOSTS_FILE", false, false, "C:\\TEMP", true,
         "\n Error: Specify hostfile with -cnf=<filename> and restart.", std::nullopt},
        {"no host file", true, false, "C:\\TEMP", true,
         "\n Error: Host list file " + hosts +
             " does not exist or option cnf=<filename> not supplied!"
             "\n Exiting: Please create the host file and restart",
         std::nullopt},
        {"TEMP names no directory", true, true, "C:\\nowhere", true,
         "\n Error: Cannot create vmpi process group file in temp directory C:\\nowhere" +
             cannot_create,
         std::nullopt},
        {"no TEMP", true, true, std::nullopt, true,
         "\n Error: Cannot create vmpi process group file in temp directory " + cannot_create,
         std::nullopt},
        {"no shared directory: the group file stays behind empty", true, true, "C:\\TEMP", false,
         "\n Error: Korvel shared directory name not specified"
         "\n Use -path option or set KORVEL_SHARED_DIR envronment variable"
         "\n Name must conform to the UNC convention \\\\<hostname>\\<sharename>"
         "\n Please verify the KORVEL.INC directory is shared with a valid sharename",
         ""},
    };
    for (const auto &c : cases) {
        Fake_Platform fake;
        install_parallel(fake);
        // This replaces the TEMP that install_parallel has set; an empty optional stands for a
        // variable that is not set. The error message then ends with an empty directory name.
        fake.put_env("TEMP", c.temp);
        if (c.shared) fake.put_env("KORVEL_SHARED_DIR", "\\\\MYPC\\korvel.inc");
        if (c.host_file) fake.add_file(hosts, "mypc");
        if (!c.hosts_variable) fake.put_env("HOSTS_FILE", std::nullopt);
        std::vector<std::string> args = vmpi_node;
        // This relies on -cnf being the last entry of vmpi_node. Clearing HOSTS_FILE is not
        // enough, because the option would supply the host file again.
        if (!c.hosts_variable) args.pop_back();
        Launch l = launch(fake, args);
        EXPECT_EQ(l.result.status, 2) << c.name;
        EXPECT_TRUE(fake.started.empty()) << c.name;
        EXPECT_EQ(l.result.out, c.out) << c.name;
        EXPECT_EQ(l.result.err, "") << c.name;
        auto *file = fake.find(vmpi_file);
        // Optional values keep "no file" apart from "an empty file", which is the difference
        // between the last case and the others.
        EXPECT_EQ(file ? std::optional<std::string>(file->content) : std::nullopt, c.group_file)
            << c.name;
    }
}

TEST(Parallel, VmpiGroupFileOnlyWithoutAPrefix) {
    Fake_Platform fake;
    install_parallel(fake);
    fake.add_file(hosts, "mypc");
    // There is no -cnf here, which without a prefix ends a vmpi node launch with status 2. Status
    // 0 therefore shows that the prefix D skips the whole group file step, and the command line
    // carries no -p4pg.
    Launch l = launch(fake, {"3d", "-r5.0", "-pvmpi", "-node", "-t2", "-pre", "D"});
    ASSERT_EQ(l.result.status, 0) << l.result.out;
    EXPECT_EQ(l.started.command_line, "D " + vmpi_exe + " node");
    EXPECT_FALSE(fake.find(vmpi_file));
}

} // namespace
