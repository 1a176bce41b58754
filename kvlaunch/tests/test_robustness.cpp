// Odd install trees and command lines: every run ends with one of the
// launcher's statuses and a message, never a crash, a hang or an overflow.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "kvlaunch/tests/launch_fixture.h"

using platform::Fake_Platform;
using namespace kvlaunch_test;

namespace {

// The launcher's own path, the half-built tree and the random paths all start from this directory,
// so random entries land next to real products, inside them or over their names.
const std::string root = "C:\\Korvel.Inc";

// Pieces that the trees and command lines are made of.
const std::vector<std::string> names = {
    "korvel",
    "korvel5.0",
    "korvel4.5",
    "korvel.old",
    "korvel5..0",
    "korvel5.",
    "vexil",
    "vexil2.1",
    "client",
    "client1.0",
    "ntx86",
    "3d",
    "3d_host",
    "3d_node",
    "x.host",
    "kv5025s.exe",
    "kv502.exe",
    "kv.exe",
    "KV99999999999999999999s.EXE",
    "qx2105.exe",
    "..",
    ".",
    "a b",
    "",
    "99999999999999999999999999999999999999.9999999999999999999999",
    "trellon2.0",
    "pelvan1.0",
    "pelvan1.0.exe"};
// Arguments are drawn one by one from this pool, so an option that takes a value may be followed
// by another option, by an empty text or by nothing at all. The long numbers are there to
// overflow: the one after -t does not fit in 32 bits and the one after -e does not fit in 64.
const std::vector<std::string> args_pool = {"-r",
                                            "-r5.0",
                                            "-r4",
                                            "-R",
                                            "-v",
                                            "-v3d",
                                            "-e",
                                            "-e5025",
                                            "-e99999999999999999999",
                                            "3d",
                                            "2d",
                                            "-serv",
                                            "-client",
                                            "c1",
                                            "-dump",
                                            "-p",
                                            "-pnet",
                                            "-t",
                                            "-t99999999999",
                                            "-t-4",
                                            "-node",
                                            "-host",
                                            "-qx",
                                            "-f",
                                            "-i",
                                            "-o",
                                            "-pre",
                                            "-env",
                                            "-help",
                                            "-load",
                                            "-loadh",
                                            "-manspa",
                                            "-ptrace",
                                            "C:\\work\\mybuild",
                                            ".",
                                            "",
                                            "-",
                                            "-id",
                                            "-new",
                                            "-x11",
                                            "-debugclient"};
const std::vector<std::string> products = {"korvel", "korvel4", "trellon",  "stirva",  "veskar",
                                           "pelvan", "vedra",   "gridport", "rubafit", "nothing"};

// Draws with replacement, so one tree or command line can hold the same piece twice. The list must
// not be empty: size() - 1 would wrap round to the largest size_t and the index would run past the
// end.
std::string pick(std::mt19937 &rng, const std::vector<std::string> &from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)];
}

// A random path below the install root, two to four pieces deep.
std::string random_path(std::mt19937 &rng) {
    // The pieces are joined without any tidying. An empty name leaves a doubled or trailing
    // backslash, and ".." can lead back to the root or above it, as in C:\Korvel.Inc\..\3d.
    std::string p = root;
    // Both bounds are included, so between one and four names follow the root.
    int depth = std::uniform_int_distribution<int>(1, 4)(rng);
    for (int i = 0; i < depth; ++i)
        p += "\\" + pick(rng, names);
    return p;
}

// The seed is fixed, so a failing round comes back on the next run with the same standard library.
// All rounds share one generator: adding, removing or moving a single draw changes every tree and
// command line that follows it.
TEST(Robustness, RandomTreesAndCommandLinesEndWithAStatus) {
    std::mt19937 rng(20261222);
    // 255 is left out on purpose of this set. It is the status of a start or a wait that failed,
    // and no round sets fail_next_create or fail_wait.
    const std::set<int> statuses = {0, 1, 254};
    for (int round = 0; round < 400; ++round) {
        Fake_Platform fake;
        std::string product = pick(rng, products);
        // The product reaches the launcher only through the name of its own executable; run() is
        // given no product.
        fake.own_path_value = root + "\\ntbin\\ntx86\\" + product + ".exe";
        fake.add_file(fake.own_path_value, "MZ");
        // In the other half of the rounds there is nothing but the launcher and the random
        // entries, which exercises the paths where no product is found.
        if (rng() % 2 == 0) {
            // Most of a working tree, so that runs get far into discovery.
            for (const char *p :
                 {"\\korvel5.0\\ntx86\\3d\\kv5025s.exe", "\\korvel4.5\\ntx86\\dynamic\\kv450.exe",
                  "\\vexil2.1\\ntx86\\qx2105.exe", "\\trellon2.0\\ntx86\\3d\\tl20s.exe",
                  "\\pelvan1.0\\ntx86\\pelvan10.exe"})
                fake.add_file(root + p);
        }
        int entries = std::uniform_int_distribution<int>(0, 30)(rng);
        for (int i = 0; i < entries; ++i) {
            std::string path = random_path(rng);
            // An entry that is already there stays as it is, so random entries cannot replace the
            // working tree or the launcher itself. The skipped turn still counts, and a round may
            // therefore add fewer than the drawn number.
            if (fake.find(path)) continue;
            // Values 2 and 3 both reach the default branch, so about half of the new entries are
            // link files and a quarter each are directories and plain files.
            switch (std::uniform_int_distribution<int>(0, 3)(rng)) {
            case 0:
                fake.add_dir(path);
                break;
            case 1:
                fake.add_file(path);
                break;
            default: {
                // A link file to another random place, to itself or to nothing.
                std::string target = std::uniform_int_distribution<int>(0, 3)(rng) == 0
                                         ? pick(rng, names)
                                         : random_path(rng);
                // One target in four is a bare name, possibly empty or "..", and the others are
                // full paths below the root. Chains and loops of links arise by chance.
                fake.add_file(path, "#link\n" + target + "\n", true, rng() % 2 == 0);
            }
            }
        }
        // The set holds keys, not paths, so the path goes through key_of first. It need not name
        // anything that exists.
        if (rng() % 4 == 0) fake.unlistable.insert(fake.key_of(random_path(rng)));
        if (rng() % 5 == 0) fake.put_env("VEXIL_ENABLED", rng() % 2 ? "1" : "0");
        if (rng() % 5 == 0) fake.put_env("KORVEL_USER", random_path(rng));
        std::vector<std::string> args;
        // Zero arguments matter too: in the windowed build they can bring up the Versions dialog.
        // No answer is queued for it here, which the fake treats as Exit, so a round cannot hang
        // on it.
        int count = std::uniform_int_distribution<int>(0, 6)(rng);
        for (int i = 0; i < count; ++i)
            args.push_back(pick(rng, args_pool));
        auto build = rng() % 2 ? kvlaunch::Build::console : kvlaunch::Build::windowed;
        Run_Result r = run(fake, args, build);
        // Adds the product and the arguments to any failure reported in the rest of this round.
        // PrintToString puts quotes round each text, so an empty argument stays visible.
        SCOPED_TRACE(product + " " + ::testing::PrintToString(args));
        EXPECT_TRUE(statuses.count(r.status)) << r.status << "\n" << r.out;
        // A run that started a product may end without a word.
        const bool started = r.status == 0 && !fake.started.empty();
        // The two builds speak in different places. A console run must leave text in r.out unless
        // it started a product, while a windowed run may use a message box or a dialog instead.
        if (build == kvlaunch::Build::console) {
            EXPECT_TRUE(started || !r.out.empty());
        } else {
            // Whatever a windowed run does leave in r.out must consist of finished lines.
            EXPECT_TRUE(r.out.empty() || r.out.back() == '\n');
            // A message, the Versions dialog left with Exit, or a start.
            EXPECT_TRUE(started || !fake.shown.empty() || !r.out.empty() ||
                        (r.status == 1 && !fake.dialogs.empty()));
        }
    }
}

} // namespace
