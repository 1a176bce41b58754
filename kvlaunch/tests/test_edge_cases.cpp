// Edge cases settled by comparing the launcher with an independent model on
// many generated install trees: the count of -t, an empty -load, chains of
// links at the limit, links with an empty target on the way, and the
// windowed collector when a client run ends in the command line.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kvlaunch/tests/launch_fixture.h"

using platform::Fake_Platform;
using namespace kvlaunch_test;

namespace {

const std::string root = "C:\\Korvel.Inc";
const std::string home = root + "\\korvel5.0";

void korvel_tree(Fake_Platform &fake) {
    fake.own_path_value = root + "\\ntbin\\ntx86\\korvel.exe";
    fake.add_file(fake.own_path_value, "MZ");
    fake.add_file(home + "\\ntx86\\3d\\kv5025s.exe");
    fake.add_file(home + "\\ntx86\\3d_host\\kv5025.exe");
    fake.add_file(root + "\\vexil2.1\\ntx86\\qx2105.exe");
}

// The front-end expression (last argument) of a parallel korvel run.
std::string expression_of(const std::vector<std::string> &args) {
    Fake_Platform fake;
    korvel_tree(fake);
    Started s(fake);
    std::vector<std::string> product_args;
    int status = s.status_of([&] {
        kvlaunch::LaunchRequest request = kvlaunch::parse_command_line(s.l, args);
        kvlaunch::discover(s.l, request);
        product_args = request.product_args;
    });
    EXPECT_EQ(status, -1) << s.output();
    return product_args.empty() ? std::string() : product_args.back();
}

TEST(EdgeCases, ProcessCountIsTheLeadingNumberOfTheOption) {
    struct Case {
        const char *option;
        const char *count;
    } cases[] = {
        {"-t", "1"},  {"-t8", "8"},   {"-t12abc", "12"},
        {"-tx", "0"}, {"-t007", "7"}, {"-t99999999999", "2147483647"},
    };
    for (const auto &c : cases) {
        std::string expected =
            std::string("\"(korvel \\\"3d -r5.0 -psmpi -host -t") + c.count + " \\\")\"";
        EXPECT_EQ(expression_of({c.option, "3d"}), expected) << c.option;
    }
}

TEST(EdgeCases, LoadWithoutAHostAddsNothingToTheExpression) {
    struct Case {
        std::vector<std::string> args;
        const char *expected;
    } cases[] = {
        {{"-t2", "-load", "3d"}, "\"(korvel \\\"3d -r5.0 -psmpi -host -t2 \\\")\""},
        {{"-t2", "-loadbox", "3d"}, "\"(korvel \\\"3d -r5.0 -psmpi -host -t2 -loadbox \\\")\""},
        {{"-loadbox", "-load", "-t2", "3d"}, "\"(korvel \\\"3d -r5.0 -psmpi -host -t2 \\\")\""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(expression_of(c.args), c.expected) << ::testing::PrintToString(c.args);
}

// vexil leads through n links named b (each leading back to the product
// home) to vexil2.3: n + 1 links are followed in all.
std::optional<std::string> chain_of(int n) {
    Fake_Platform fake;
    korvel_tree(fake);
    std::string target;
    for (int i = 0; i < n; ++i)
        target += "b\\";
    fake.add_file(home + "\\vexil", "#link\n" + target + "vexil2.3\n", true);
    fake.add_file(home + "\\b", "#link\n" + home + "\n", true);
    Started s(fake);
    return kvlaunch::link_version(s.l, home, "vexil");
}

TEST(EdgeCases, ChainsOfLinksUpToTheLimitAreFollowed) {
    for (int n : {0, 1, 30, 31})
        EXPECT_EQ(chain_of(n), std::optional<std::string>("2.3")) << n;
    for (int n : {32, 33, 100})
        EXPECT_EQ(chain_of(n), std::nullopt) << n;
}

TEST(EdgeCases, AnEmptyLinkOnTheWayKeepsThePathReachedSoFar) {
    struct Case {
        const char *hop;
        const char *target;
        std::optional<std::string> expected;
    } cases[] = {
        // hop leads nowhere: the path stays at the product home ...
        {"#link\n\n", "hop", "5.0"},
        // ... and the rest of the path goes on from there.
        {"#link\n\n", "hop\\vexil9.9", "9.9"},
        {"#link\n ignored\n", "hop\\vexil9.8", "9.8"},
        {"#link\nsub\n", "hop\\vexil9.7", "9.7"},
    };
    for (const auto &c : cases) {
        Fake_Platform fake;
        korvel_tree(fake);
        fake.add_file(home + "\\vexil", std::string("#link\n") + c.target + "\n", true);
        fake.add_file(home + "\\hop", c.hop, true);
        Started s(fake);
        EXPECT_EQ(kvlaunch::link_version(s.l, home, "vexil"), c.expected) << c.target;
    }
}

TEST(EdgeCases, WindowedClientEndingInTheCommandLineWritesToStandardOutput) {
    struct Case {
        std::vector<std::string> args;
        bool client;
        const char *option;
    } cases[] = {
        {{"-host", "-o"}, true, "-o"},
        {{"-node", "3d", "-i"}, true, "-i"},
        // the option that would make the run a client is itself incomplete
        {{"-qx"}, false, "-qx"},
        {{"-client"}, false, "-client"},
    };
    for (const auto &c : cases) {
        Fake_Platform fake;
        korvel_tree(fake);
        Run_Result r = run(fake, c.args, kvlaunch::Build::windowed);
        std::string text = std::string("Missing value after ") + c.option +
                           ".\nUsage: korvel [version] [-help] [options]\n";
        EXPECT_EQ(r.status, 1);
        if (c.client) {
            EXPECT_EQ(r.out, text + "\n") << c.option;
            EXPECT_TRUE(fake.shown.empty()) << c.option;
        } else {
            EXPECT_EQ(r.out, "") << c.option;
            ASSERT_EQ(fake.shown.size(), 1u) << c.option;
            EXPECT_EQ(fake.shown[0].text, text) << c.option;
        }
    }
}

} // namespace
