// The two command-line forms and the usage texts.
#include <gtest/gtest.h>

#include "kvlaunch/tests/launch_fixture.h"

using platform::Fake_Platform;
using namespace kvlaunch_test;

namespace {

// The fields of a request that differ from an empty one, in a fixed order.
std::string describe(const kvlaunch::LaunchRequest &r) {
    // Optional fields appear whenever they are set, even to an empty text, while plain strings
    // appear only when not empty. For example, -f start.scm gives "args=[-f|start.scm]
    // startup=start.scm".
    std::string d;
    // The separating space goes in front of each entry except the first, so the result has none at
    // either end and can be compared exactly.
    auto add = [&](const std::string &text) { d += (d.empty() ? "" : " ") + text; };
    if (r.release_choice) add("release=" + *r.release_choice);
    if (r.version_choice) add("version=" + *r.version_choice);
    if (r.revision_choice) add("revision=" + *r.revision_choice);
    if (!r.product_args.empty()) {
        std::string args = "args=[";
        for (std::size_t i = 0; i < r.product_args.size(); ++i)
            args += (i ? "|" : "") + r.product_args[i];
        add(args + "]");
    }
    if (r.dump) add("dump");
    if (r.debug) add("debug");
    if (r.debug_client) add("debugclient");
    if (!r.command_prefix.empty()) add("prefix=" + r.command_prefix);
    if (!r.timing_file.empty()) add("timing=" + r.timing_file);
    if (r.startup_file) add("startup=" + *r.startup_file);
    if (r.show_environment) add("env");
    if (r.server_mode) add("server");
    if (r.client_mode) add("client");
    if (!r.client_name.empty()) add("clientname=" + r.client_name);
    if (!r.project.empty()) add("project=" + r.project);
    if (r.minimized) add("minimized");
    if (!r.graphics_driver.empty()) add("driver=" + r.graphics_driver);
    if (r.node) add("node");
    if (r.parallel) add("parallel");
    // Communicator, count and automatic spawning are measured against the defaults of the standard
    // form: smpi, 1 and true. A request without those defaults would show them as "comm=",
    // "count=0" and "manspa".
    if (r.communicator != "smpi") add("comm=" + r.communicator);
    if (r.process_count != 1) add("count=" + std::to_string(r.process_count));
    if (r.trace) add("trace");
    if (!r.auto_spawn) add("manspa");
    if (!r.remote_host.empty()) add("load=" + r.remote_host);
    if (r.wait) add("wait");
    if (r.job_id) add("job=" + *r.job_id);
    return d;
}

struct Parse_Case {
    const char *product;
    std::vector<std::string> args;
    const char *expected;
    std::vector<std::string> env; // texts added to the environment block after start-up
};

// The product name comes from the executable's path, so the fake gets its path before Started runs
// the start-up. Each case has its own fake and launcher, and nothing carries over from one row to
// the next.
void check(const Parse_Case &c) {
    SCOPED_TRACE(std::string(c.product) + " " + ::testing::PrintToString(c.args));
    Fake_Platform fake;
    fake.own_path_value = std::string("C:\\Korvel.Inc\\ntbin\\ntx86\\") + c.product + ".exe";
    Started s(fake);
    // Start-up has already filled part of the block. Remembering its size here lets the comparison
    // below see only what parsing appended, which holds as long as parsing leaves the earlier
    // entries in place.
    std::size_t before = s.l.environment_block.size();
    kvlaunch::LaunchRequest r;
    // A status of -1 means that parsing returned normally. If it ends with an exit instead, r
    // keeps its initial state and the description compared below is that of an empty request.
    int status = s.status_of([&] { r = kvlaunch::parse_command_line(s.l, c.args); });
    EXPECT_EQ(status, -1);
    EXPECT_EQ(describe(r), c.expected);
    std::vector<std::string> added(s.l.environment_block.begin() + static_cast<long>(before),
                                   s.l.environment_block.end());
    EXPECT_EQ(added, c.env);
}

// One option may set several fields: -client also turns on the server, -node the client, and -o
// the wait. The product matters as well: -t4 means a parallel run with server for korvel, one
// without server for korvel4, and a plain argument for tesra.
TEST(StandardForm, EveryRowInOrder) {
    // The first bare word becomes the version unless one is already set, and later ones go to the
    // product: "-v3d 2d" keeps 3d and passes 2d on. An explicit -v still replaces an earlier bare
    // word, so "2d -v3d" ends with 3d. Counts are read from the leading digits: -t3x gives 3, -tx
    // gives 0, and a bare -t leaves the default 1.
    const Parse_Case cases[] = {
        {"korvel", {}, "", {}},
        {"korvel", {"-pre", "D"}, "prefix=D", {}},
        {"korvel", {"-debugclient"}, "debugclient", {}},
        {"korvel", {"-debugmpi"}, "", {"MPI_DEBUG=1"}},
        {"korvel", {"-debug"}, "debug", {}},
        {"korvel", {"-env"}, "env", {}},
        {"korvel", {"-driver", "opengl"}, "driver=opengl", {}},
        {"korvel", {"-serv"}, "server", {}},
        {"korvel", {"-client", "job1"}, "server client clientname=job1", {}},
        {"korvel", {"-wait"}, "wait", {}},
        {"korvel", {"-post"}, "", {"KORVEL_POST=yes"}},
        {"korvel", {"-cnf=hosts.txt"}, "", {"HOSTS_FILE=hosts.txt"}},
        {"korvel", {"-cnf="}, "", {"HOSTS_FILE="}},
        {"korvel", {"-dump"}, "dump", {}},
        {"korvel", {"-node"}, "client node", {}},
        {"korvel", {"-host"}, "client", {}},
        {"korvel", {"-ptrace"}, "trace", {}},
        {"korvel", {"-manspa"}, "manspa", {}},
        {"korvel", {"-pathC:\\shared"}, "", {"KORVEL_SHARED_DIR=C:\\shared"}},
        {"korvel", {"-loadhostA"}, "load=hostA", {}},
        {"korvel", {"-partition=4"}, "", {}},
        {"korvel", {"-project", "p1"}, "project=p1", {}},
        {"korvel", {"-cl", "net"}, "args=[net]", {}},
        {"korvel", {"-qx", "x1"}, "args=[-qx|x1] server client", {}},
        {"korvel", {"-r"}, "release=list", {}},
        {"korvel", {"-r5.0"}, "release=5.0", {}},
        {"korvel", {"-R5.0"}, "release=5.0", {}},
        {"korvel", {"-R"}, "release=list", {}},
        {"korvel", {"-e"}, "revision=list", {}},
        {"korvel", {"-e5025"}, "revision=5025", {}},
        {"korvel", {"-v"}, "version=list", {}},
        {"korvel", {"-v2ddp"}, "version=2ddp", {}},
        {"korvel", {"-f", "start.scm"}, "args=[-f|start.scm] startup=start.scm", {}},
        {"korvel", {"-g"}, "args=[-g] minimized", {}},
        {"korvel", {"-i", "run.jou"}, "args=[-i|run.jou]", {}},
        {"korvel", {"-o", "report.txt"}, "timing=report.txt wait", {}},
        {"korvel", {"-p"}, "server parallel", {}},
        {"korvel", {"-pnt"}, "server parallel", {}},
        {"korvel", {"-pvmpi"}, "server parallel comm=vmpi", {}},
        {"korvel", {"-t"}, "server parallel", {}},
        {"korvel", {"-t8"}, "server parallel count=8", {}},
        {"korvel", {"-tx"}, "server parallel count=0", {}},
        {"korvel", {"-t3x"}, "server parallel count=3", {}},
        {"trellon", {"-t4"}, "server parallel count=4", {}},
        {"vux", {"-pnmpi"}, "server parallel comm=nmpi", {}},
        {"korvel4", {"-t4"}, "parallel count=4", {}},
        {"korvel4", {"-t"}, "parallel", {}},
        {"korvel4", {"-pvmpi"}, "args=[-pvmpi]", {}},
        {"tesra", {"-t4"}, "args=[-t4]", {}},
        {"tesra", {"-pvmpi"}, "args=[-pvmpi]", {}},
        {"korvel", {"-unknown"}, "args=[-unknown]", {}},
        {"korvel", {"3d"}, "version=3d", {}},
        {"korvel", {"3d", "-g", "-i", "run.jou"}, "version=3d args=[-g|-i|run.jou] minimized", {}},
        {"korvel", {"3d", "2d"}, "version=3d args=[2d]", {}},
        {"korvel", {"-v3d", "2d"}, "version=3d args=[2d]", {}},
        {"korvel", {"2d", "-v3d"}, "version=3d", {}},
        {"Korvel", {"-t2"}, "server parallel count=2", {}},
        {"rubafit", {"-t2", "x"}, "version=x args=[-t2]", {}},
        // Exact tests come first: these never reach the prefix rows.
        {"korvel", {"-envx"}, "revision=nvx", {}},
        {"korvel", {"-dumpx"}, "args=[-dumpx]", {}},
        {"korvel", {"-debugx"}, "args=[-debugx]", {}},
        {"korvel", {"-pre", "-help"}, "prefix=-help", {}},
        {"korvel", {"-pre=x"}, "server parallel comm=re=x", {}},
    };
    // The rows are independent, so a failing one does not keep the rest from running; the trace
    // set in check names the product and arguments concerned.
    for (const auto &c : cases)
        check(c);
}

// In this form the first bare word is the job and is passed on behind an added -id, so "a b c"
// becomes "-id a b c" with job a; after an explicit -id no second one is added. Driver choices are
// rewritten to -dev. Options such as -help, -v3d, -t4 and -serv have no meaning of their own here
// and go to the product as they are.
TEST(SecondForm, EveryRowInOrder) {
    const Parse_Case cases[] = {
        {"pelvan", {}, "", {}},
        {"pelvan", {"-pre", "D"}, "prefix=D", {}},
        {"pelvan", {"-debug"}, "debug", {}},
        {"pelvan", {"-env"}, "env", {}},
        {"pelvan", {"-driver", "msw"}, "args=[-dev|msw]", {}},
        {"pelvan", {"-x11"}, "args=[-dev|x11]", {}},
        {"pelvan", {"-opengl"}, "args=[-dev|opengl]", {}},
        {"pelvan", {"-id", "a"}, "args=[-id|a] job=a", {}},
        {"pelvan", {"-new"}, "args=[-new]", {}},
        {"pelvan", {"-r"}, "release=list", {}},
        {"pelvan", {"-R2.1"}, "release=2.1", {}},
        {"pelvan", {"-o", "t.txt"}, "timing=t.txt wait", {}},
        {"pelvan", {"-help"}, "args=[-help]", {}},
        {"pelvan", {"-v3d", "-e5"}, "args=[-v3d|-e5]", {}},
        {"pelvan", {"myjob", "-new"}, "args=[-id|myjob|-new] job=myjob", {}},
        {"pelvan", {"-id", "a", "b"}, "args=[-id|a|b] job=a", {}},
        {"pelvan", {"a", "b", "c"}, "args=[-id|a|b|c] job=a", {}},
        {"PELVAN", {"-t4", "-serv"}, "args=[-t4|-serv]", {}},
        {"vedra", {"job", "-x11"}, "args=[-id|job|-dev|x11] job=job", {}},
    };
    for (const auto &c : cases) {
        // The second form applies no defaults to the parallel fields.
        const std::string e = c.expected;
        SCOPED_TRACE(c.product);
        Fake_Platform fake;
        fake.own_path_value = std::string("C:\\Korvel.Inc\\ntbin\\ntx86\\") + c.product + ".exe";
        Started s(fake);
        kvlaunch::LaunchRequest r;
        // Parsing must return normally even for -help, which in the standard form would print the
        // usage and end with 1.
        EXPECT_EQ(s.status_of([&] { r = kvlaunch::parse_command_line(s.l, c.args); }), -1);
        // These checks have to read the request before the standard defaults are filled in below,
        // because afterwards the values left by the parser are gone.
        EXPECT_EQ(r.communicator, "");
        EXPECT_EQ(r.process_count, 0);
        EXPECT_FALSE(r.auto_spawn);
        EXPECT_FALSE(r.parallel);
        EXPECT_FALSE(r.version_choice);
        EXPECT_FALSE(r.revision_choice);
        // Filling in the defaults that describe compares with keeps "comm=", "count=0" and
        // "manspa" out of the text, so the expected column lists only what the arguments caused.
        r.communicator = "smpi";
        r.process_count = 1;
        r.auto_spawn = true;
        EXPECT_EQ(describe(r), e) << ::testing::PrintToString(c.args);
    }
}

// The trailing -pre has no value and would produce a message of its own if it were read. Both
// cases end with status 1, so it is the exact output that proves reading stopped at -help.
TEST(CommandLine, HelpWritesTheFullUsageAndStopsReading) {
    Fake_Platform fake;
    Started s(fake);
    int status = s.status_of([&] { kvlaunch::parse_command_line(s.l, {"-help", "-pre"}); });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(s.output(), "Usage: korvel [version] [options]\n"
                          "options:\n"
                          "\t-g\t\trun with gui minimized (iconified)\n"
                          "\t-env\t\tshow environment variables before running\n"
                          "\t-help\t\tthis listing\n"
                          "\t-i filename\tspecify input file\n"
                          "\t-post\t\trun a post-processing-only executable\n"
                          "\t-r\t\tlist all releases\n"
                          "\t-rx\t\tspecify release x\n"
                          "\t-v\t\tlist all versions\n"
                          "\t-vx\t\tspecify version x x\n"
                          "\t-e\t\tlist all executable revisions\n"
                          "\t-ex\t\tspecify executable revision x\n"
                          "\t-driver name \tspecify graphics driver (msw or opengl)\n");
}

TEST(CommandLine, ShortUsage) {
    Fake_Platform fake;
    fake.own_path_value = "C:\\K\\ntbin\\ntx86\\Trellon.exe";
    Started s(fake);
    EXPECT_EQ(s.status_of([&] { kvlaunch::short_usage(s.l); }), 1);
    EXPECT_EQ(s.output(), "Usage: Trellon [version] [-help] [options]\n");
}

// The option stands last, so nothing is left to serve as its value. The leading 3d shows that an
// argument already accepted, as version for korvel or as job for pelvan, does not change the
// outcome.
TEST(CommandLine, OptionWithoutItsValueEndsWithAMessageAndTheShortUsage) {
    struct Case {
        const char *product;
        const char *option;
    } cases[] = {{"korvel", "-pre"},     {"korvel", "-driver"}, {"korvel", "-client"},
                 {"korvel", "-project"}, {"korvel", "-cl"},     {"korvel", "-qx"},
                 {"korvel", "-f"},       {"korvel", "-i"},      {"korvel", "-o"},
                 {"pelvan", "-pre"},     {"pelvan", "-driver"}, {"pelvan", "-id"},
                 {"pelvan", "-o"}};
    for (const auto &c : cases) {
        Fake_Platform fake;
        fake.own_path_value = std::string("C:\\K\\ntbin\\ntx86\\") + c.product + ".exe";
        Started s(fake);
        int status = s.status_of([&] { kvlaunch::parse_command_line(s.l, {"3d", c.option}); });
        EXPECT_EQ(status, 1) << c.option;
        // The comparison is exact: the message comes first, repeats the option as it was typed,
        // and is followed by the short usage with nothing in between.
        EXPECT_EQ(s.output(), std::string("Missing value after ") + c.option +
                                  ".\nUsage: " + c.product + " [version] [-help] [options]\n");
    }
}

// The word 3d becomes the version, so 100 of the 101 arguments remain for the product. One of them
// is -x11, which the second form would turn into two arguments; the standard form passes it on as
// it is, and the total stays at 100.
TEST(CommandLine, ManyArgumentsAreAllKept) {
    Fake_Platform fake;
    Started s(fake);
    std::vector<std::string> args = {"3d"};
    for (int i = 0; i < 100; ++i)
        args.push_back("-x" + std::to_string(i));
    // Called without status_of, so an unexpected exit leaves as an exception and fails the test.
    kvlaunch::LaunchRequest r = kvlaunch::parse_command_line(s.l, args);
    // The size is asserted first because front and back must not be called on an empty vector.
    ASSERT_EQ(r.product_args.size(), 100u);
    EXPECT_EQ(r.product_args.front(), "-x0");
    EXPECT_EQ(r.product_args.back(), "-x99");
}

} // namespace
