// Release, version and executable discovery against the fake machine, with
// the install tree written down as it stands on the machine.
#include <gtest/gtest.h>

#include <functional>

#include "kvlaunch/tests/launch_fixture.h"

using kvlaunch::LaunchPlan;
using kvlaunch::LaunchRequest;
using platform::Fake_Platform;
using namespace kvlaunch_test;

namespace {

// Paths of the install tree are built on this root, but many expected texts spell it out as
// C:\Korvel.Inc. A different value here has to be carried into those literals and into the
// lower-case paths given to unlistable.
const std::string root = "C:\\Korvel.Inc";

// A machine with the launcher installed as the named product.
void install_launcher(Fake_Platform &fake, const std::string &product) {
    // The launcher gets both facts from its own path: the file name without .exe is the product,
    // and the directory above ntbin\ntx86 is the install root. A second call moves the path to
    // another product and leaves the earlier file in place, which tests use after korvel_tree.
    fake.own_path_value = root + "\\ntbin\\ntx86\\" + product + ".exe";
    fake.add_file(fake.own_path_value, "MZ");
}

// korvel 5.0 with versions 2d and 3d (and parallel and non-version entries)
// and the vexil front end 2.1 in the install root.
void korvel_tree(Fake_Platform &fake) {
    // The order of the additions matters. Listings come back in the order the entries were added,
    // so the expected texts start with 3d and then 2d. Moving a line here changes the results of
    // several tests.
    install_launcher(fake, "korvel");
    const std::string arch = root + "\\korvel5.0\\ntx86";
    // These three names give the revisions 5025, 502 and 5025. The best is 5025, read as 50.25
    // against 50.02 for 502, and the standalone mark then selects kv5025s.exe.
    fake.add_file(arch + "\\3d\\kv5025s.exe");
    fake.add_file(arch + "\\3d\\kv502s.exe");
    fake.add_file(arch + "\\3d\\kv5025.exe");
    fake.add_file(arch + "\\2d\\kv5024s.exe");
    fake.add_dir(arch + "\\3d_host");
    fake.add_file(arch + "\\3d_host\\kv5025.exe");
    fake.add_dir(arch + "\\3d_node");
    // The name starts with kv, so a search with the plain prefix also counts this directory as
    // holding an executable. A search with kv_vmpi finds revision 5025 in it.
    fake.add_file(arch + "\\3d_node\\kv_vmpi5025.exe");
    fake.add_dir(arch + "\\2ddp"); // no executable
    // Names ending in .host or .node, in either case, are left out of version listings, whereas
    // readme.txt is listed. These entries cover both sides of that rule.
    fake.add_file(arch + "\\x.host");
    fake.add_file(arch + "\\y.NODE");
    fake.add_file(arch + "\\readme.txt");
    // The front end's executable lies directly in ntx86, with no version directory between.
    // Revision 2105 is what server mode has to find.
    fake.add_file(root + "\\vexil2.1\\ntx86\\qx2105.exe");
}

// Result of one discovery. Status -1 means that discovery returned and the plan is filled in; any
// other value is the exit status with which the launcher ended early. In that case the plan keeps
// its defaults, so tests check the status before they look at the plan.
struct Discovered {
    int status = -1;
    LaunchRequest request;
    LaunchPlan plan;
    std::string out;
    std::string product;
};

// Runs parsing and discovery under one status_of, so an early end in either step shows up as the
// status. Discovery also works on the request: the front end expression in product_args contains
// the release, which is known only after the search.
Discovered discover(Fake_Platform &fake, const std::vector<std::string> &args,
                    kvlaunch::Build build = kvlaunch::Build::console) {
    Started s(fake, build);
    Discovered d;
    d.status = s.status_of([&] {
        d.request = kvlaunch::parse_command_line(s.l, args);
        d.plan = kvlaunch::discover(s.l, d.request);
    });
    d.out = s.output();
    // Read after the run, because discovery can change the name from korvel to korvel4.
    d.product = s.l.product_name;
    return d;
}

std::vector<std::string> user_and_front_end_args(const Discovered &d) {
    return d.request.product_args;
}

// ---------------------------------------------------------------- helpers

TEST(ListReleases, ReleaseTextsOfMatchingNames) {
    // A name counts when it starts with the product word in any case, and its text is what remains
    // after dropping characters other than digits and dots: korvel5.0b2 gives 5.02. The bare
    // korvel gives an empty text. The names korvel.old and korvel5.0. give no entry; in both, no
    // digit follows the last dot.
    Fake_Platform fake;
    for (const char *name : {"korvel5.0.2", "korvel5.0b2", "korvel", "korvel.old", "korvel5",
                             "KORVEL6.1", "trellon5.0", "korvel5.0.", "korvel4.5x", "kor"})
        fake.add_dir(root + "\\" + name);
    fake.add_file(root + "\\korvel7.0"); // files count as well
    install_launcher(fake, "korvel");
    Started s(fake);
    EXPECT_EQ(kvlaunch::list_releases(s.l, root, "korvel"),
              (std::vector<std::string>{"5.0.2", "5.02", "", "5", "6.1", "4.5", "7.0"}));
}

// A dot survives only directly before a digit. In korvel5..0 the first dot precedes another dot
// and goes, leaving 5.0. In korvel-5.x.1 the hyphen, the x and the dot before the x go, leaving
// 5.1.
TEST(ListReleases, KeepsDotsFollowedByDigitsOnly) {
    Fake_Platform fake;
    install_launcher(fake, "korvel");
    for (const char *name : {"korvel5..0", "korvel-5.x.1", "korvel12.34.56"})
        fake.add_dir(root + "\\" + name);
    Started s(fake);
    EXPECT_EQ(kvlaunch::list_releases(s.l, root, "korvel"),
              (std::vector<std::string>{"5.0", "5.1", "12.34.56"}));
}

// Releases compare as decimal numbers, not part by part, so 1.10 counts as 1.1 and loses to 1.9.
// The result is the text as listed: of 5.0 and 5.00 the first is returned. An empty text counts as
// 0. With korvel4 set, values above 4.999 are passed over, so 4.9991 loses to 4.999. If no release
// is within the limit, the first entry is the result: 5.0 and 6.0 give 5.0.
TEST(BestRelease, HighestValueTiesKeepTheFirst) {
    struct Case {
        std::vector<std::string> list;
        bool korvel4;
        const char *expected; // nullptr: no result
    } cases[] = {
        {{}, false, nullptr},
        {{"4.5", "5.0"}, false, "5.0"},
        {{"4.5", "5.0"}, true, "4.5"},
        {{"5.0"}, true, "5.0"},
        {{"5.0", "6.0"}, true, "5.0"},
        {{"4.2.8", "4.3"}, false, "4.3"},
        {{"4.999", "4.9991"}, true, "4.999"},
        {{"5.0", "5.00"}, false, "5.0"},
        {{"", "0"}, false, ""},
        {{"0", "3"}, false, "3"},
        {{"10", "9.99"}, false, "10"},
        {{"1.10", "1.9"}, false, "1.9"},
        {{"99999999999999999999999", "1"}, false, "99999999999999999999999"},
    };
    for (const auto &c : cases) {
        auto best = kvlaunch::best_release(c.list, c.korvel4);
        // A null expectation stands for an empty optional and needs its own branch, because
        // building a std::string from a null pointer is undefined.
        if (!c.expected)
            EXPECT_FALSE(best);
        else
            EXPECT_EQ(best, std::optional<std::string>(c.expected))
                << ::testing::PrintToString(c.list) << c.korvel4;
    }
}

// Prefix and .exe ending match in any case, and the ending must be the last part of the name, so
// kv5025s.exe.old drops out. Unlike in releases, dots are removed too: kv50.25.exe gives 5025. A
// name without digits, such as kvx.exe, still yields an empty entry, and duplicates are kept.
TEST(Revisions, ListedFromExecutablesWithThePrefix) {
    Fake_Platform fake;
    install_launcher(fake, "korvel");
    const std::string dir = "C:\\bin3d";
    for (const char *name : {"kv5025s.exe", "KV10.EXE", "kv5025s.ex", "kvx.exe", "tl5025s.exe",
                             "kv50.25.exe", "kv.exe.bak", "kv5025s.exe.old", "k5.exe"})
        fake.add_file(dir + "\\" + name);
    fake.add_dir(dir + "\\kv77.exe"); // directories count as well
    Started s(fake);
    EXPECT_EQ(kvlaunch::list_revisions(s.l, dir, "kv"),
              (std::vector<std::string>{"5025", "10", "", "5025", "77"}));
}

// The first two digits are the whole part and the remaining digits a count of hundredths. So 4499
// is 44.99 and loses to 45, while 50250 is 50 + 250/100 = 52.5 and beats 5099 at 50.99. An empty
// text counts as 0, and on a tie the first entry stays.
TEST(BestRevision, TwoDigitsThenHundredths) {
    struct Case {
        std::vector<std::string> list;
        const char *expected;
    } cases[] = {
        {{}, nullptr},
        {{"5025", "502"}, "5025"},
        {{"502", "5025"}, "5025"},
        {{"45", "4499"}, "45"},
        {{"4501", "45"}, "4501"},
        {{"", "12"}, "12"},
        {{"", ""}, ""},
        {{"0", "00"}, "0"},
        {{"5", "49"}, "49"},
        {{"50250", "5099"}, "50250"},
        {{"123456789012345678901234567890", "99"}, "123456789012345678901234567890"},
    };
    for (const auto &c : cases) {
        auto best = kvlaunch::best_revision(c.list);
        if (!c.expected)
            EXPECT_FALSE(best);
        else
            EXPECT_EQ(best, std::optional<std::string>(c.expected))
                << ::testing::PrintToString(c.list);
    }
    EXPECT_DOUBLE_EQ(static_cast<double>(kvlaunch::revision_value("5025")), 50.25);
    // The remaining digit is 2 hundredths, not 2 tenths: 502 is 50.02, which places it below 5025.
    EXPECT_DOUBLE_EQ(static_cast<double>(kvlaunch::revision_value("502")), 50.02);
    EXPECT_DOUBLE_EQ(static_cast<double>(kvlaunch::revision_value("45")), 45.0);
}

// The listing reads names and does not look inside them: 2ddp has no executable and readme.txt is
// a plain file, yet both appear. The names 3d_host and 3d_node stay as well, since the rule
// concerns the endings .host and .node.
TEST(Versions, LeaveOutHostAndNodeEntries) {
    Fake_Platform fake;
    korvel_tree(fake);
    Started s(fake);
    EXPECT_EQ(kvlaunch::list_versions(s.l, root + "\\korvel5.0\\ntx86"),
              (std::vector<std::string>{"3d", "2d", "3d_host", "3d_node", "2ddp", "readme.txt"}));
}

// Two blanks follow each entry, the last one included. The line break is written before the entry
// that opens a new line, not after the one that fills a line: 6 entries give no break, 7 give one
// after a5, and 12 give a second one after a10.
TEST(Listing, SixEntriesOnTheFirstLineThenFive) {
    struct Case {
        int count;
        const char *body;
    } cases[] = {
        {0, ""},
        {1, "a0  "},
        {6, "a0  a1  a2  a3  a4  a5  "},
        {7, "a0  a1  a2  a3  a4  a5  \na6  "},
        {11, "a0  a1  a2  a3  a4  a5  \na6  a7  a8  a9  a10  "},
        {12, "a0  a1  a2  a3  a4  a5  \na6  a7  a8  a9  a10  \na11  "},
    };
    for (const auto &c : cases) {
        Fake_Platform fake;
        Started s(fake);
        std::vector<std::string> entries;
        for (int i = 0; i < c.count; ++i) {
            std::string name(1, 'a');
            name += std::to_string(i);
            entries.push_back(name);
        }
        // The text ends after the last entry's blanks, without a newline. The comparison is exact,
        // so an added final newline would fail each case, the empty listing included.
        kvlaunch::write_listing(s.l, kvlaunch::versions_heading, "C:\\d", entries);
        EXPECT_EQ(s.output(), std::string("The versions available in C:\\d are:\n\n") + c.body)
            << c.count;
    }
}

// The names run from korvel1.0 to korvel1.399, enough to show that the list has no small fixed
// limit. As decimals, 1.99 is above 1.399, so the best release is not the one with the largest
// number after the dot.
TEST(Listing, ManyNamesAreAllListed) {
    Fake_Platform fake;
    install_launcher(fake, "korvel");
    for (int i = 0; i < 400; ++i)
        fake.add_dir(root + "\\korvel1." + std::to_string(i));
    Started s(fake);
    auto list = kvlaunch::list_releases(s.l, root, "korvel");
    EXPECT_EQ(list.size(), 400u);
    EXPECT_EQ(kvlaunch::best_release(list, false), "1.99");
}

// The three listing helpers share one way to fail: a directory that cannot be listed and one that
// does not exist give the same message and end the run with 254, instead of returning an empty
// list.
TEST(Helpers, UnreadableDirectoryEndsWith254) {
    Fake_Platform fake;
    install_launcher(fake, "korvel");
    fake.add_dir("C:\\locked");
    // The fake keeps unlistable paths in lower case, while the error message repeats the path as
    // the caller spelled it.
    fake.unlistable.insert("c:\\locked");
    using Helper = std::function<void(kvlaunch::Launcher &, const std::string &)>;
    // The lambdas bring helpers with different parameters to one signature. The prefix x has no
    // influence here, since the run ends before a name could be matched.
    const Helper helpers[] = {
        [](kvlaunch::Launcher &l, const std::string &d) { kvlaunch::list_releases(l, d, "x"); },
        [](kvlaunch::Launcher &l, const std::string &d) { kvlaunch::list_versions(l, d); },
        [](kvlaunch::Launcher &l, const std::string &d) { kvlaunch::list_revisions(l, d, "x"); },
    };
    for (const auto &helper : helpers) {
        for (const char *dir : {"C:\\locked", "C:\\missing"}) {
            // A new launcher for each call keeps the message of one failure out of the output
            // checked for the next.
            Started s(fake);
            EXPECT_EQ(s.status_of([&] { helper(s.l, dir); }), 254);
            EXPECT_EQ(s.output(), std::string("Cannot read directory: ") + dir + "\n");
        }
    }
}

// The s is added only when the front end is used and the run is standalone; either one alone
// leaves it out. The revision is reduced to its digits, so 21a05 becomes 2105, and an empty
// revision gives just the prefix, as in gp.exe.
TEST(ExecutableName, PrefixDigitsAndStandaloneMark) {
    struct Case {
        const char *prefix;
        const char *revision;
        bool front_end;
        bool standalone;
        const char *name;
    } cases[] = {
        {"kv", "5025", true, true, "kv5025s.exe"},
        {"kv", "5025", true, false, "kv5025.exe"},
        {"kv", "5025", false, true, "kv5025.exe"},
        {"qx", "21a05", true, false, "qx2105.exe"},
        {"gp", "", false, true, "gp.exe"},
        {"kv", "12345678", true, true, "kv12345678s.exe"},
    };
    for (const auto &c : cases) {
        // The name depends on these four fields of the plan alone, so the plan is filled by hand
        // and no fake machine is needed.
        LaunchPlan p;
        p.executable_prefix = c.prefix;
        p.revision = c.revision;
        p.uses_front_end = c.front_end;
        p.standalone = c.standalone;
        EXPECT_EQ(kvlaunch::executable_name(p), c.name);
    }
}

// ---------------------------------------------------------------- link files

struct Link_Case {
    const char *what;
    bool hidden;
    bool system;
    const char *content;
    std::optional<std::string> expected;
};

// A link is a file with the hidden or the system attribute whose content starts with #link; longer
// first lines such as #linked file also pass. The second line is the target, and the digits and
// dots of its last component are the version. A blank at the start of that line makes the target
// empty, so the version is empty and not 2.1. The targets do not exist on the fake machine, so a
// link need not lead to a real entry.
TEST(LinkVersion, LinkFilesNeedAnAttributeAndTheMarker) {
    const Link_Case cases[] = {
        {"hidden", true, false, "#link\nC:\\Korvel.Inc\\vexil2.1\n", "2.1"},
        {"system", false, true, "#link\r\nC:\\Korvel.Inc\\vexil2.1\r\n", "2.1"},
        {"plain file", false, false, "#link\nC:\\Korvel.Inc\\vexil2.1\n", std::nullopt},
        {"no marker", true, false, "link\nC:\\Korvel.Inc\\vexil2.1\n", std::nullopt},
        {"marker and more", true, false, "#linked file\nC:\\x\\vexil3.0 more\n", "3.0"},
        {"forward slashes", true, false, "#link\nC:/Korvel.Inc/vexil2.2\n", "2.2"},
        {"tail has no digits", true, false, "#link\nC:\\Korvel.Inc\\vexil\n", ""},
        {"only one line: empty target", true, false, "#link", ""},
        {"empty target", true, false, "#link\n\n", ""},
        {"target after blanks: empty", true, false, "#link\n  C:\\x\\vexil2.1\n", ""},
        {"tail of dots and digits", true, false, "#link\n..\\vexil-1.2.3\n", "1.2.3"},
        {"empty file", true, true, "", std::nullopt},
    };
    for (const auto &c : cases) {
        Fake_Platform fake;
        install_launcher(fake, "korvel");
        fake.add_file(root + "\\korvel5.0\\vexil", c.content, c.hidden, c.system);
        Started s(fake);
        EXPECT_EQ(kvlaunch::link_version(s.l, root + "\\korvel5.0", "vexil"), c.expected) << c.what;
    }
}

// Attributes alone do not make a link. The directory has both of them and still gives no result,
// the same as the name client, which does not exist.
TEST(LinkVersion, DirectoriesAndMissingNamesAreNoLinks) {
    Fake_Platform fake;
    install_launcher(fake, "korvel");
    fake.add_dir(root + "\\korvel5.0\\vexil", true, true);
    Started s(fake);
    EXPECT_FALSE(kvlaunch::link_version(s.l, root + "\\korvel5.0", "vexil"));
    EXPECT_FALSE(kvlaunch::link_version(s.l, root + "\\korvel5.0", "client"));
}

TEST(LinkVersion, LinksOnTheWayAreResolvedComponentByComponent) {
    Fake_Platform fake;
    install_launcher(fake, "korvel");
    // vexil -> C:\Korvel.Inc\current\ntx86, where current is itself a link
    // to C:\Korvel.Inc\vexil2.5: the path leads to vexil2.5\ntx86 ...
    fake.add_file(root + "\\korvel5.0\\vexil", "#link\nC:\\Korvel.Inc\\current\\vexil\n", true);
    // Needed for the middle step: korvel5.0\vexil leads to current\vexil, and with current
    // replaced the path is vexil2.5\vexil. If only the last component were resolved, the walk
    // would stop at current\vexil, whose tail has no digits.
    fake.add_file(root + "\\current", "#link\nC:\\Korvel.Inc\\vexil2.5\n", false, true);
    fake.add_file(root + "\\vexil2.5\\vexil", "#link\nD:\\fe\\vexil2.6\n", true);
    Started s(fake);
    // ... and its last component, a link again, leads to D:\fe\vexil2.6.
    EXPECT_EQ(kvlaunch::link_version(s.l, root + "\\korvel5.0", "vexil"), "2.6");
}

// Each relative target is joined to the directory of the link that holds it, not to the current
// directory. The name fe becomes korvel5.0\fe, and from there ..\vexil3.1 leads to
// C:\Korvel.Inc\vexil3.1.
TEST(LinkVersion, RelativeTargetsStartAtTheLinksDirectory) {
    Fake_Platform fake;
    install_launcher(fake, "korvel");
    fake.add_file(root + "\\korvel5.0\\vexil", "#link\nfe\n", true);
    fake.add_file(root + "\\korvel5.0\\fe", "#link\n..\\vexil3.1\n", true);
    Started s(fake);
    EXPECT_EQ(kvlaunch::link_version(s.l, root + "\\korvel5.0", "vexil"), "3.1");
}

// Two loops: vexil enters a circle between C:\a and C:\b from outside, and client leads to itself.
// Both must end with no result at all rather than with an empty version, which would count as a
// found link.
TEST(LinkVersion, LinkLoopsEndWithoutResult) {
    Fake_Platform fake;
    install_launcher(fake, "korvel");
    fake.add_file(root + "\\korvel5.0\\vexil", "#link\nC:\\a\n", true);
    fake.add_file("C:\\a", "#link\nC:\\b\n", true);
    fake.add_file("C:\\b", "#link\nC:\\a\n", true);
    fake.add_file(root + "\\korvel5.0\\client", "#link\nclient\n", true);
    Started s(fake);
    EXPECT_FALSE(kvlaunch::link_version(s.l, root + "\\korvel5.0", "vexil"));
    EXPECT_FALSE(kvlaunch::link_version(s.l, root + "\\korvel5.0", "client"));
}

// Counts the attribute look-ups, the work of resolving links.
struct Counting_Platform : Fake_Platform {
    long lookups = 0;
    std::optional<platform::File_Attributes> attributes(const std::string &path) override {
        ++lookups;
        return Fake_Platform::attributes(path);
    }
};

TEST(LinkVersion, LinksThatFanOutAreFollowedOnlyALimitedNumberOfTimes) {
    // Each link leads to the next one twice over; the last leads to ".", so
    // every step doubles the links to follow (2 to the 10th in all).
    Counting_Platform fake;
    install_launcher(fake, "korvel");
    const std::string home = root + "\\korvel5.0";
    fake.add_file(home + "\\vexil", "#link\nL1\\L1\n", true);
    // Writes L1 to L9, each leading to its successor twice. The file for L10 is written
    // separately, because it closes the chain.
    for (int k = 1; k < 10; ++k)
        fake.add_file(home + "\\L" + std::to_string(k),
                      "#link\nL" + std::to_string(k + 1) + "\\L" + std::to_string(k + 1) + "\n",
                      true);
    fake.add_file(home + "\\L10", "#link\n.\n", true);
    Started s(fake);
    // Reset after the launcher has been set up, so that only the look-ups of link_version are
    // counted.
    fake.lookups = 0;
    EXPECT_FALSE(kvlaunch::link_version(s.l, home, "vexil"));
    // Following each branch to its end would take more than a thousand look-ups. The bound stays
    // well below that and still leaves room for changes in how a single link is examined.
    EXPECT_LT(fake.lookups, 200);
}

// An empty version still counts as a link, so the search stops there. The home is the install root
// plus vexil plus nothing, and vexil2.1 from the tree is not used. Both ways to have no target are
// tried: an empty second line and no second line.
TEST(Discover, LinkWithAnEmptyTargetGivesTheFrontEndWithoutNumber) {
    for (const char *content : {"#link\n\n", "#link"}) {
        Fake_Platform fake;
        korvel_tree(fake);
        fake.add_file(root + "\\korvel5.0\\vexil", content, true);
        Discovered d = discover(fake, {"3d"});
        ASSERT_EQ(d.status, -1) << d.out;
        EXPECT_EQ(d.plan.front_end_home, "C:\\Korvel.Inc\\vexil") << content;
    }
}

// ---------------------------------------------------------------- release choice

TEST(Discover, ReleaseChoiceAndTheKorvel4Switch) {
    // Directories are named korvel whether the product is korvel or korvel4. The product name
    // affects the choice, through the limit of korvel4, and the choice affects the name: a chosen
    // 4.x release turns korvel into korvel4, also when it was requested with -r4.5. The reverse
    // does not happen, so korvel4 with only 5.0 installed keeps its name.
    struct Case {
        const char *product;
        std::vector<std::string> args;
        std::vector<std::string> releases;
        const char *release;
        const char *product_after;
    } cases[] = {
        {"korvel", {"-v"}, {"korvel4.5", "korvel5.0"}, "5.0", "korvel"},
        {"korvel4", {"-v"}, {"korvel4.5", "korvel5.0"}, "4.5", "korvel4"},
        {"korvel", {"-r4.5", "-v"}, {"korvel4.5", "korvel5.0"}, "4.5", "korvel4"},
        {"korvel4", {"-v"}, {"korvel5.0"}, "5.0", "korvel4"},
        {"korvel", {"-v"}, {"korvel4.2.8", "korvel4.3"}, "4.3", "korvel4"},
        {"korvel", {"-v"}, {"korvel4.9", "korvel4.5"}, "4.9", "korvel4"},
        {"Korvel", {"-v"}, {"korvel4.5"}, "4.5", "korvel4"},
        {"korvel", {"-v"}, {"korvel5", "korvel.old"}, "5", "korvel"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.product) + " " + ::testing::PrintToString(c.releases));
        Fake_Platform fake;
        install_launcher(fake, c.product);
        std::string chosen_arch;
        // Each release gets the same version, so the path in the heading is what tells which
        // release was chosen.
        for (const auto &r : c.releases)
            fake.add_dir(root + "\\" + r + "\\ntx86\\3d");
        Discovered d = discover(fake, c.args);
        EXPECT_EQ(d.status, 0);
        EXPECT_EQ(d.product, c.product_after);
        std::string dir = root + "\\" + "korvel" + c.release + "\\ntx86";
        EXPECT_EQ(d.out, "The versions available in " + dir + " are:\n\n3d  ");
    }
}

// The releases appear in directory order, not sorted, and korvel.old adds no entry, not even an
// empty one.
TEST(Discover, ReleaseListing) {
    Fake_Platform fake;
    korvel_tree(fake);
    fake.add_dir(root + "\\korvel4.5");
    fake.add_dir(root + "\\korvel.old");
    Discovered d = discover(fake, {"-r"});
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.out, "The releases available in C:\\Korvel.Inc are:\n\n5.0  4.5  ");
}

// Only releases of the product's own directory word count: korvel5.0 is present but does not help
// trellon.
TEST(Discover, NoReleaseEndsWith254) {
    Fake_Platform fake;
    install_launcher(fake, "trellon");
    fake.add_dir(root + "\\korvel5.0");
    Discovered d = discover(fake, {"3d"});
    EXPECT_EQ(d.status, 254);
    EXPECT_EQ(d.out, "Cannot find a product release for trellon.\n");
}

// A release given with -r is not checked against the installed ones. The error appears when the
// product home is listed, so the message names korvel9.9 itself and not its ntx86 directory.
TEST(Discover, AReleaseWithoutDirectoryEndsAtTheFirstListing) {
    Fake_Platform fake;
    korvel_tree(fake);
    Discovered d = discover(fake, {"-r9.9", "3d"});
    EXPECT_EQ(d.status, 254);
    EXPECT_EQ(d.out, "Cannot read directory: C:\\Korvel.Inc\\korvel9.9\n");
}

// The tree holds a complete korvel, so the short usage comes from the product name and not from
// missing directories. The second install_launcher call replaces the korvel path.
TEST(Discover, ProductsWithoutRowGetTheShortUsage) {
    for (const char *product : {"vedra", "notaproduct"}) {
        Fake_Platform fake;
        korvel_tree(fake);
        install_launcher(fake, product);
        Discovered d = discover(fake, {"x"});
        EXPECT_EQ(d.status, 1);
        EXPECT_EQ(d.out, std::string("Usage: ") + product + " [version] [-help] [options]\n");
    }
}

// The variable replaces the home directory but not the release: that is still 5.0 from the install
// root, while the versions and revision 6000 come from D:\mykorvel.
TEST(Discover, HomeVariableGivesTheProductHome) {
    Fake_Platform fake;
    korvel_tree(fake);
    fake.put_env("KORVEL", "D:\\mykorvel");
    fake.add_file("D:\\mykorvel\\ntx86\\3d\\kv6000s.exe");
    Discovered d = discover(fake, {"3d"});
    EXPECT_EQ(d.status, -1);
    EXPECT_EQ(d.plan.release, "5.0");
    EXPECT_EQ(d.plan.product_home, "D:\\mykorvel");
    EXPECT_EQ(d.plan.executable_directory, "D:\\mykorvel\\ntx86\\3d");
    EXPECT_EQ(d.plan.revision, "6000");
}

// ---------------------------------------------------------------- the standard korvel launch

TEST(Discover, StandaloneKorvelWithAVersion) {
    Fake_Platform fake;
    korvel_tree(fake);
    Discovered d = discover(fake, {"3d", "-i", "run.jou"});
    ASSERT_EQ(d.status, -1) << d.out;
    const LaunchPlan &p = d.plan;
    EXPECT_EQ(p.product_code, "korvel");
    EXPECT_EQ(p.directory_word, "korvel");
    EXPECT_EQ(p.release, "5.0");
    EXPECT_EQ(p.product_home, "C:\\Korvel.Inc\\korvel5.0");
    EXPECT_EQ(p.front_end_home, "C:\\Korvel.Inc\\vexil2.1");
    EXPECT_EQ(p.client_home, "");
    EXPECT_EQ(p.architecture_directory, "C:\\Korvel.Inc\\korvel5.0\\ntx86");
    EXPECT_EQ(p.version, "3d");
    EXPECT_EQ(p.executable_directory, "C:\\Korvel.Inc\\korvel5.0\\ntx86\\3d");
    EXPECT_EQ(p.executable_prefix, "kv");
    EXPECT_EQ(p.revision, "5025");
    EXPECT_TRUE(p.uses_front_end);
    EXPECT_TRUE(p.standalone);
    EXPECT_FALSE(p.wait);
    EXPECT_FALSE(p.parallel);
    EXPECT_EQ(user_and_front_end_args(d), (std::vector<std::string>{"-i", "run.jou"}));
    // The launcher used inside discover() is gone by now, so a second one on the same machine
    // turns the plan into a path.
    Started s(fake);
    EXPECT_EQ(kvlaunch::executable_path(s.l, p),
              "C:\\Korvel.Inc\\korvel5.0\\ntx86\\3d\\kv5025s.exe");
}

TEST(Discover, VersionListingShowsHostAndNodeVersions) {
    Fake_Platform fake;
    korvel_tree(fake);
    Discovered d = discover(fake, {"-v"});
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.out, "The versions available in C:\\Korvel.Inc\\korvel5.0\\ntx86 are:\n\n"
                     "3d  2d  3d_host  3d_node  2ddp  readme.txt  ");
}

TEST(Discover, RevisionListingUsesTheReleasesHeading) {
    Fake_Platform fake;
    korvel_tree(fake);
    Discovered d = discover(fake, {"3d", "-e"});
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.out, "The releases available in C:\\Korvel.Inc\\korvel5.0\\ntx86\\3d are:\n\n"
                     "5025  502  5025  ");
}

// No file with revision 9999 exists, and discovery still completes. A given revision is not looked
// up in the directory, so a wrong one does not show at this stage.
TEST(Discover, RevisionChoiceIsTakenAsItStands) {
    Fake_Platform fake;
    korvel_tree(fake);
    Discovered d = discover(fake, {"3d", "-e9999"});
    EXPECT_EQ(d.status, -1);
    EXPECT_EQ(d.plan.revision, "9999");
}

// The directory exists and can be read but holds nothing with the prefix. That is reported
// differently from an unreadable directory, although the status is 254 for both.
TEST(Discover, NoExecutableEndsWith254) {
    Fake_Platform fake;
    korvel_tree(fake);
    Discovered d = discover(fake, {"2ddp"});
    EXPECT_EQ(d.status, 254);
    EXPECT_EQ(d.out,
              "Cannot find an executable for kv in C:\\Korvel.Inc\\korvel5.0\\ntx86\\2ddp.\n");
}

// Unlike -v, the chooser leaves out 2ddp, which has no executable, and readme.txt, which is a file
// and must be passed over rather than reported as an unreadable directory. 3d_node stays because
// kv_vmpi5025.exe starts with kv.
TEST(Discover, ConsoleVersionChooserListsRunnableVersions) {
    Fake_Platform fake;
    korvel_tree(fake);
    Discovered d = discover(fake, {});
    EXPECT_EQ(d.status, 1);
    EXPECT_EQ(d.out,
              "Usage: korvel [version] [-help] [options]\nVersions:\n3d\n2d\n3d_host\n3d_node\n");
}

// The usage goes out first and each version as soon as its directory has been read. With 2d
// locked, 3d has already been written when the error comes. Collecting the names before writing
// would change both expected texts.
TEST(Discover, ConsoleVersionChooserWritesTheUsageBeforeReadingDirectories) {
    struct Case {
        const char *what;
        const char *locked;
        const char *expected;
    } cases[] = {
        {"architecture directory", "c:\\korvel.inc\\korvel5.0\\ntx86",
         "Usage: korvel [version] [-help] [options]\nVersions:\n"
         "Cannot read directory: C:\\Korvel.Inc\\korvel5.0\\ntx86\n"},
        {"second version directory", "c:\\korvel.inc\\korvel5.0\\ntx86\\2d",
         "Usage: korvel [version] [-help] [options]\nVersions:\n3d\n"
         "Cannot read directory: C:\\Korvel.Inc\\korvel5.0\\ntx86\\2d\n"},
    };
    for (const auto &c : cases) {
        Fake_Platform fake;
        korvel_tree(fake);
        fake.unlistable.insert(c.locked);
        Discovered d = discover(fake, {});
        EXPECT_EQ(d.status, 254) << c.what;
        EXPECT_EQ(d.out, c.expected) << c.what;
    }
}

TEST(Discover, WindowedVersionsDialog) {
    Fake_Platform fake;
    korvel_tree(fake);
    // Gives 2ddp an executable, without which the dialog would not offer it.
    fake.add_file(root + "\\korvel5.0\\ntx86\\2ddp\\kv5000s.exe");
    fake.dialog_results.push_back(std::string("2ddp"));
    Discovered d = discover(fake, {}, kvlaunch::Build::windowed);
    ASSERT_EQ(d.status, -1);
    ASSERT_EQ(fake.dialogs.size(), 1u);
    EXPECT_EQ(fake.dialogs[0].caption, "KORVEL Version");
    // The dialog differs from the console chooser: the names are sorted, and the parallel versions
    // 3d_host and 3d_node are left out.
    EXPECT_EQ(fake.dialogs[0].items, (std::vector<std::string>{"2d", "2ddp", "3d"}));
    EXPECT_EQ(fake.dialogs[0].initial_selection, "2d");
    EXPECT_EQ(d.plan.version, "2ddp");
    EXPECT_EQ(d.plan.revision, "5000");
}

// No dialog result is queued, which stands for leaving the dialog without a choice. The run ends
// with 1, the status that the console chooser also gives.
TEST(Discover, WindowedVersionsDialogLeftWithExit) {
    Fake_Platform fake;
    korvel_tree(fake);
    Discovered d = discover(fake, {}, kvlaunch::Build::windowed);
    EXPECT_EQ(d.status, 1);
    EXPECT_EQ(fake.dialogs.size(), 1u);
}

TEST(Discover, VersionAsADirectory) {
    struct Case {
        const char *version;
        const char *directory;
    } cases[] = {
        {"C:\\work\\mybuild", "C:\\work\\mybuild"},
        {"D:mybuild", "D:mybuild"},
        {".", ".\\"},
        {"3d", "C:\\Korvel.Inc\\korvel5.0\\ntx86\\3d"},
    };
    for (const auto &c : cases) {
        Fake_Platform fake;
        korvel_tree(fake);
        fake.add_file("C:\\work\\mybuild\\kv1s.exe");
        fake.add_file("D:\\mybuild\\kv1s.exe");
        fake.add_file("C:\\Korvel.Inc\\korvel5.0\\mybuild\\kv1s.exe");
        // The dot case depends on this: kv1s.exe has to be in the current directory, or the search
        // for a revision would find nothing there.
        fake.current_directory_value = "C:\\work\\mybuild";
        Discovered d = discover(fake, {c.version});
        EXPECT_EQ(d.status, -1) << d.out;
        EXPECT_EQ(d.plan.executable_directory, c.directory);
    }
}

// The variable outweighs -serv: the prefix stays kv instead of qx, no front end home is looked up,
// and no -f arguments are built. Since the s needs the front end, the name is kv6000.exe, chosen
// because 60.00 is above 50.25.
TEST(Discover, VexilEnabledZeroTurnsTheFrontEndOff) {
    Fake_Platform fake;
    korvel_tree(fake);
    fake.add_file(root + "\\korvel5.0\\ntx86\\3d\\kv6000.exe");
    fake.put_env("VEXIL_ENABLED", "0");
    Discovered d = discover(fake, {"-serv", "3d"});
    ASSERT_EQ(d.status, -1);
    EXPECT_FALSE(d.plan.uses_front_end);
    EXPECT_EQ(d.plan.front_end_home, "");
    EXPECT_TRUE(d.request.product_args.empty());
    EXPECT_EQ(d.plan.revision, "6000");
    EXPECT_EQ(kvlaunch::executable_name(d.plan), "kv6000.exe");
    // Without the front end, a missing version gives just the usage line, with no list of versions
    // to choose from.
    Discovered none = discover(fake, {});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "Usage: korvel [version] [-help] [options]\n");
}

// The value 1yes is accepted as 1. The s in the expected name is the visible effect, since it
// appears only with the front end in use. No vexil directory is installed, and the standalone run
// still completes.
TEST(Discover, VexilEnabledOneTurnsTheFrontEndOn) {
    Fake_Platform fake;
    install_launcher(fake, "tablor");
    fake.add_file(root + "\\tablor3.0\\ntx86\\std\\pdf300s.exe");
    fake.put_env("VEXIL_ENABLED", "1yes");
    Discovered d = discover(fake, {});
    ASSERT_EQ(d.status, -1) << d.out;
    EXPECT_TRUE(d.plan.uses_front_end);
    EXPECT_EQ(kvlaunch::executable_name(d.plan), "pdf300s.exe");
}

// ---------------------------------------------------------------- front end

TEST(Discover, ServerModeStartsTheFrontEnd) {
    Fake_Platform fake;
    korvel_tree(fake);
    Discovered d = discover(fake, {"-serv", "3d"});
    ASSERT_EQ(d.status, -1) << d.out;
    EXPECT_FALSE(d.plan.standalone);
    EXPECT_EQ(d.plan.architecture_directory, "C:\\Korvel.Inc\\vexil2.1\\ntx86");
    EXPECT_EQ(d.plan.executable_directory, "C:\\Korvel.Inc\\vexil2.1\\ntx86");
    EXPECT_EQ(d.plan.executable_prefix, "qx");
    EXPECT_EQ(d.plan.revision, "2105");
    EXPECT_EQ(kvlaunch::executable_name(d.plan), "qx2105.exe");
    // -f, kv and: " (korvel space \ " 3d -r5.0 space \ " ) "
    EXPECT_EQ(d.request.product_args,
              (std::vector<std::string>{"-f", "kv", "\"(korvel \\\"3d -r5.0 \\\")\""}));
}

// The order inside the expression is fixed: version, release, parallel options, then -env and
// -debug. Without a version the release is left out too. A given -f replaces the default kv, -t4
// alone brings in -psmpi, and -pnet without a count gets -t1. With -dump the expression is a dump
// command, and its file name depends on the mode: kv.dmp for the server, kv_s.dmp for standalone,
// job1.dmp for a client named job1.
TEST(Discover, FrontEndExpressions) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> expected;
    } cases[] = {
        {{"-serv"}, {"-f", "kv", "\"(korvel \\\"\\\")\""}},
        {{"-serv", "3d", "-f", "my.scm"}, {"-f", "my.scm", "\"(korvel \\\"3d -r5.0 \\\")\""}},
        {{"-serv", "3d", "-env", "-debugclient"},
         {"-f", "kv", "\"(korvel \\\"3d -r5.0 -env -debug \\\")\""}},
        {{"-t4", "3d"}, {"-f", "kv", "\"(korvel \\\"3d -r5.0 -psmpi -host -t4 \\\")\""}},
        {{"-pvmpi", "-t2", "-loadnode7", "-ptrace", "-manspa", "3d", "-env"},
         {"-f", "kv",
          "\"(korvel \\\"3d -r5.0 -pvmpi -host -t2 -loadnode7 -ptrace -manspa -env \\\")\""}},
        {{"-pnet", "3d"}, {"-f", "kv", "\"(korvel \\\"3d -r5.0 -pnet -host -t1 -cl net \\\")\""}},
        {{"-serv", "-dump"}, {"\"(dump-scheme 'kv.dmp)\""}},
        {{"3d", "-dump"}, {"\"(dump-scheme 'kv_s.dmp)\""}},
        {{"3d", "-client", "job1", "-dump"},
         {"\"(begin (display \\\"dumping job1.dmp...\\\") (gc) (dump \\\"job1.dmp\\\")) "
          "(%exit)\""}},
        {{"3d", "-client", "job1"}, {}},
        {{"3d", "-g"}, {"-g"}},
    };
    for (const auto &c : cases) {
        Fake_Platform fake;
        korvel_tree(fake);
        fake.add_dir(root + "\\korvel5.0\\ntx86\\3d_host");
        fake.add_file(root + "\\korvel5.0\\ntx86\\3d_host\\kv5025s.exe");
        Discovered d = discover(fake, c.args);
        EXPECT_EQ(d.status, -1) << d.out;
        EXPECT_EQ(d.request.product_args, c.expected) << ::testing::PrintToString(c.args);
    }
}

// The version is the given name plus _host or _node. For the node, -pvmpi extends the prefix to
// kv_vmpi, and the revision is read after the whole prefix, so kv_vmpi5025.exe gives 5025. The
// host keeps the plain prefix.
TEST(Discover, ParallelVersionsForHostAndNode) {
    Fake_Platform fake;
    korvel_tree(fake);
    Discovered host = discover(fake, {"-t4", "3d", "-host"});
    ASSERT_EQ(host.status, -1) << host.out;
    EXPECT_EQ(host.plan.version, "3d_host");
    EXPECT_EQ(host.plan.executable_directory, "C:\\Korvel.Inc\\korvel5.0\\ntx86\\3d_host");
    EXPECT_EQ(host.plan.executable_prefix, "kv");
    Discovered node = discover(fake, {"-t4", "-pvmpi", "3d", "-node"});
    ASSERT_EQ(node.status, -1) << node.out;
    EXPECT_EQ(node.plan.version, "3d_node");
    EXPECT_EQ(node.plan.executable_prefix, "kv_vmpi");
    EXPECT_EQ(node.plan.revision, "5025");
    EXPECT_TRUE(node.plan.parallel);
}

// Shows which source wins. The variable outweighs the install root. A directory in the product
// home does so too, even with a lower release: 1.5 is taken although the root has 2.1. A link in
// turn outweighs such a directory, so 1.9 is taken over 1.5. Within one place the highest release
// wins. The client follows the same pattern, but may be absent.
TEST(Discover, FrontEndAndClientHomesInOrder) {
    struct Case {
        const char *what;
        std::function<void(Fake_Platform &)> setup;
        const char *front_end;
        const char *client;
    } cases[] = {
        {"install root", [](Fake_Platform &) {}, "C:\\Korvel.Inc\\vexil2.1", ""},
        {"variables",
         [](Fake_Platform &f) {
             f.put_env("VEXIL", "E:\\vx");
             f.put_env("CLIENT", "E:\\cl");
         },
         "E:\\vx", "E:\\cl"},
        {"product home",
         [](Fake_Platform &f) {
             f.add_dir(root + "\\korvel5.0\\vexil1.0");
             f.add_dir(root + "\\korvel5.0\\vexil1.5");
             f.add_dir(root + "\\korvel5.0\\client3.0");
         },
         "C:\\Korvel.Inc\\korvel5.0\\vexil1.5", "C:\\Korvel.Inc\\korvel5.0\\client3.0"},
        {"links",
         [](Fake_Platform &f) {
             f.add_dir(root + "\\korvel5.0\\vexil1.5");
             f.add_file(root + "\\korvel5.0\\vexil", "#link\nC:\\Korvel.Inc\\vexil1.9\n", true);
             f.add_file(root + "\\korvel5.0\\client", "#link\nC:\\Korvel.Inc\\client4.0\n", false,
                        true);
         },
         "C:\\Korvel.Inc\\vexil1.9", "C:\\Korvel.Inc\\client4.0"},
        {"client in install root",
         [](Fake_Platform &f) {
             f.add_dir(root + "\\client2.0");
             f.add_dir(root + "\\client2.2");
         },
         "C:\\Korvel.Inc\\vexil2.1", "C:\\Korvel.Inc\\client2.2"},
    };
    for (const auto &c : cases) {
        Fake_Platform fake;
        korvel_tree(fake);
        c.setup(fake);
        Discovered d = discover(fake, {"3d"});
        ASSERT_EQ(d.status, -1) << c.what << d.out;
        EXPECT_EQ(d.plan.front_end_home, c.front_end) << c.what;
        EXPECT_EQ(d.plan.client_home, c.client) << c.what;
    }
}

// ---------------------------------------------------------------- other rows

TEST(Discover, Korvel4VersionsAndKorvelUser) {
    struct Case {
        std::vector<std::string> args;
        const char *korvel_user;
        const char *arch;
        const char *version;
        const char *dir;
    } cases[] = {
        {{},
         nullptr,
         "C:\\Korvel.Inc\\korvel4.5\\ntx86",
         "dynamic",
         "C:\\Korvel.Inc\\korvel4.5\\ntx86\\dynamic"},
        {{"-t2"},
         nullptr,
         "C:\\Korvel.Inc\\korvel4.5\\ntx86",
         "dynamic.par",
         "C:\\Korvel.Inc\\korvel4.5\\ntx86\\dynamic.par"},
        {{"STD"},
         nullptr,
         "C:\\Korvel.Inc\\korvel4.5\\ntx86",
         "dynamic",
         "C:\\Korvel.Inc\\korvel4.5\\ntx86\\dynamic"},
        {{"other"},
         nullptr,
         "C:\\Korvel.Inc\\korvel4.5\\ntx86",
         "other",
         "C:\\Korvel.Inc\\korvel4.5\\ntx86\\other"},
        {{"other"}, "U:\\mine", "U:\\mine", "", "U:\\mine\\"},
    };
    for (const auto &c : cases) {
        Fake_Platform fake;
        install_launcher(fake, "korvel4");
        for (const char *v : {"dynamic", "dynamic.par", "other"})
            fake.add_file(root + "\\korvel4.5\\ntx86\\" + v + "\\kv450.exe");
        // A different revision from the installed one, so the executable name shows which
        // directory was searched.
        fake.add_file("U:\\mine\\kv451.exe");
        if (c.korvel_user) fake.put_env("KORVEL_USER", c.korvel_user);
        Discovered d = discover(fake, c.args);
        ASSERT_EQ(d.status, -1) << d.out;
        EXPECT_EQ(d.plan.architecture_directory, c.arch);
        EXPECT_EQ(d.plan.version, c.version);
        EXPECT_EQ(d.plan.executable_directory, c.dir);
        EXPECT_EQ(kvlaunch::executable_name(d.plan), c.korvel_user ? "kv451.exe" : "kv450.exe");
    }
}

TEST(Discover, VeskarDefaultVersionAndKorvelUser) {
    Fake_Platform fake;
    install_launcher(fake, "veskar");
    fake.add_file(root + "\\veskar2.0\\ntx86\\3d\\vsk20s.exe");
    fake.add_file("U:\\vsk\\vsk21s.exe");
    Discovered d = discover(fake, {});
    ASSERT_EQ(d.status, -1) << d.out;
    EXPECT_EQ(d.plan.version, "3d");
    EXPECT_EQ(d.plan.revision, "20");
    // Set only after the first discovery, so one machine shows both cases. The given version 2d is
    // then dropped, as it is for korvel4.
    fake.put_env("KORVEL_USER", "U:\\vsk");
    Discovered user = discover(fake, {"2d"});
    ASSERT_EQ(user.status, -1) << user.out;
    EXPECT_EQ(user.plan.architecture_directory, "U:\\vsk");
    EXPECT_EQ(user.plan.version, "");
    EXPECT_EQ(user.plan.revision, "21");
}

// Three ways to handle a missing version. The rows of pelvan and stirva use no version directory,
// which leaves a trailing backslash; tablor and terrix fall back to std and bin; gridport and
// cellport print the usage. For rubaprep the directory word differs from the product: it is
// searched under rubanix. With -serv, trellon goes to the front end, whereas stirva stays in its
// own directory.
TEST(Discover, RowsWithoutDefaultVersion) {
    struct Case {
        const char *product;
        std::vector<std::string> args;
        int status;
        const char *dir; // executable directory when the discovery completes
    } cases[] = {
        {"pelvan", {"job"}, -1, "C:\\Korvel.Inc\\pelvan3.1\\ntx86\\"},
        {"stirva", {"-serv"}, -1, "C:\\Korvel.Inc\\stirva3.1\\ntx86\\"},
        {"gridport", {}, 1, nullptr},
        {"gridport", {"v1"}, -1, "C:\\Korvel.Inc\\gridport3.1\\ntx86\\v1"},
        {"cellport", {}, 1, nullptr},
        {"tablor", {}, -1, "C:\\Korvel.Inc\\tablor3.1\\ntx86\\std"},
        {"terrix", {}, -1, "C:\\Korvel.Inc\\terrix3.1\\ntx86\\bin"},
        {"rubaprep", {}, -1, "C:\\Korvel.Inc\\rubanix3.1\\ntx86\\bin"},
        {"trellon", {"-serv"}, -1, "C:\\Korvel.Inc\\vexil2.1\\ntx86"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.product);
        Fake_Platform fake;
        install_launcher(fake, c.product);
        const kvlaunch::ProductRow *row = kvlaunch::find_row(c.product);
        ASSERT_NE(row, nullptr);
        std::string arch = root + "\\" + row->directory_word + "3.1\\ntx86";
        // The empty entry puts an executable directly into ntx86, for rows without a version
        // directory. The extra backslash is added only before a real name, to avoid a double one.
        for (const char *v : {"", "v1", "std", "bin"})
            fake.add_file(arch + (*v ? "\\" : "") + v + "\\" + row->prefix + "31.exe");
        fake.add_file(arch + "\\" + row->prefix + "31s.exe");
        fake.add_file(root + "\\vexil2.1\\ntx86\\qx2105.exe");
        Discovered d = discover(fake, c.args);
        EXPECT_EQ(d.status, c.status) << d.out;
        if (c.status == 1)
            EXPECT_EQ(d.out, std::string("Usage: ") + c.product + " [version] [-help] [options]\n");
        else
            EXPECT_EQ(d.plan.executable_directory, c.dir);
    }
}

// The request for server mode is ignored for this row. It neither switches to the front end's
// directory nor leaves a trace in product_args, and the s in mix11s.exe confirms a standalone run.
TEST(Discover, StirvaIsAlwaysStandalone) {
    Fake_Platform fake;
    install_launcher(fake, "stirva");
    fake.add_file(root + "\\stirva1.0\\ntx86\\mix11s.exe");
    Discovered d = discover(fake, {"-serv"});
    ASSERT_EQ(d.status, -1) << d.out;
    EXPECT_TRUE(d.plan.standalone);
    EXPECT_EQ(d.plan.version, "");
    EXPECT_EQ(kvlaunch::executable_name(d.plan), "mix11s.exe");
    EXPECT_TRUE(d.request.product_args.empty());
}

// Waiting is caused by -wait, by -o, or by KORVEL_WAIT with exactly yes; YES in capitals does not
// count. The row of gridport waits without any of these, so the flag is not a matter of arguments
// alone.
TEST(Discover, WaitFlag) {
    struct Case {
        const char *product;
        std::vector<std::string> args;
        const char *korvel_wait;
        bool wait;
    } cases[] = {
        {"korvel", {"3d"}, nullptr, false},
        {"korvel", {"3d", "-wait"}, nullptr, true},
        {"korvel", {"3d", "-o", "t"}, nullptr, true},
        {"korvel", {"3d"}, "yes", true},
        {"korvel", {"3d"}, "YES", false},
        {"gridport", {"v1"}, nullptr, true},
        {"cellport", {"v1"}, "no", false},
    };
    for (const auto &c : cases) {
        Fake_Platform fake;
        korvel_tree(fake);
        install_launcher(fake, c.product);
        fake.add_file(root + "\\gridport1.0\\ntx86\\v1\\gp1.exe");
        fake.add_file(root + "\\cellport1.0\\ntx86\\v1\\cp1.exe");
        if (c.korvel_wait) fake.put_env("KORVEL_WAIT", c.korvel_wait);
        Discovered d = discover(fake, c.args);
        ASSERT_EQ(d.status, -1) << d.out;
        EXPECT_EQ(d.plan.wait, c.wait) << c.product << ::testing::PrintToString(c.args);
    }
}

TEST(Discover, RemoteAddressMeansWait) {
    Fake_Platform fake;
    korvel_tree(fake);
    fake.put_env("REMOTEADDRESS", "10.0.0.1");
    Discovered d = discover(fake, {"3d"});
    ASSERT_EQ(d.status, -1);
    EXPECT_TRUE(d.plan.wait);
}

// ---------------------------------------------------------------- the whole run

TEST(Run, ListsTheEnvironmentAndStartsTheExecutable) {
    Fake_Platform fake;
    korvel_tree(fake);
    Run_Result r = run(fake, {"3d", "-env", "-post", "-i", "run.jou"});
    EXPECT_EQ(r.status, 0);
    const std::string exe = "C:\\Korvel.Inc\\korvel5.0\\ntx86\\3d\\kv5025s.exe";
    EXPECT_EQ(r.out,
              "KORVEL_INC=C:\\Korvel.Inc\nKORVEL_ARCH=ntx86\nKORVEL_POST=yes\n"
              "GLIMPATH=.;C:\\Korvel.Inc\\korvel5.0\\lib;\\lib;C:\\Korvel.Inc\\vexil2.1\\lib\n"
              "USER_LOCAL=u:\n"
              "KORVEL_HELP=C:\\Korvel.Inc\\korvel5.0\\nthelp\\main.hlp\n"
              "HOME=C:\\\n"
              "PATH=C:\\Korvel.Inc\\ntbin\\ntx86;;C:\\Korvel.Inc\\ntbin\\ntx86\\opengl\n"
              "KORVEL_PROD=korvel\nKORVEL_PROD_DIR=C:\\Korvel.Inc\\korvel5.0\n"
              "\nExecutable:\n" +
                  exe + " -i run.jou\n");
    ASSERT_EQ(fake.started.size(), 1u);
    EXPECT_EQ(fake.started[0].application_name, exe);
    EXPECT_EQ(fake.started[0].command_line, exe + " -i run.jou");
    EXPECT_FALSE(fake.started[0].use_environment_block);
}

// The windowed build holds its output back until the end and shows it in one box, so standard
// output stays empty. The two parts of the listing, heading and names, must not appear as separate
// boxes.
TEST(Run, WindowedShowsEverythingInOneBoxAtExit) {
    Fake_Platform fake;
    korvel_tree(fake);
    Run_Result r = run(fake, {"-v"}, kvlaunch::Build::windowed);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    ASSERT_EQ(fake.shown.size(), 1u);
    EXPECT_EQ(fake.shown[0].caption, "korvel");
    EXPECT_EQ(fake.shown[0].icon, platform::Message_Icon::information);
    EXPECT_EQ(fake.shown[0].text, "The versions available in C:\\Korvel.Inc\\korvel5.0\\ntx86 "
                                  "are:\n\n3d  2d  3d_host  3d_node  2ddp  readme.txt  ");
}

// With -client the windowed build shows no box, even for the help text, and writes what it
// collected to standard output.
TEST(Run, WindowedClientWritesTheCollectorToStandardOutput) {
    Fake_Platform fake;
    korvel_tree(fake);
    Run_Result r = run(fake, {"-client", "c1", "-help"}, kvlaunch::Build::windowed);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(fake.shown.empty());
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // output begins with the usage line.
    EXPECT_EQ(r.out.rfind("Usage: korvel [version] [options]\n", 0), 0u);
    EXPECT_EQ(r.out.substr(r.out.size() - 3), ")\n\n");
}

// The launcher is installed as korvel, but the single release 4.5 turns the product into korvel4.
// The caption therefore has to be taken from the name at exit, not at start.
TEST(Run, WindowedTitleFollowsTheKorvel4Switch) {
    Fake_Platform fake;
    install_launcher(fake, "korvel");
    fake.add_dir(root + "\\korvel4.5\\ntx86\\std");
    Run_Result r = run(fake, {"-v"}, kvlaunch::Build::windowed);
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(fake.shown.size(), 1u);
    EXPECT_EQ(fake.shown[0].caption, "korvel4");
}

// The statuses fall into three groups: 0 for a listing or a started program, 1 when a usage or
// help text was shown, and 254 when a directory or an executable was not found.
TEST(Run, ExitStatuses) {
    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"-r"}, 0}, {{"3d"}, 0}, {{"-help"}, 1}, {{}, 1}, {{"-r7.7"}, 254}, {{"2ddp"}, 254},
    };
    for (const auto &c : cases) {
        Fake_Platform fake;
        korvel_tree(fake);
        EXPECT_EQ(run(fake, c.args).status, c.status) << ::testing::PrintToString(c.args);
    }
}

} // namespace

namespace {

// The 4.999 limit belongs to choosing any release while the product is
// korvel4, the front end's included.
TEST(Discover, Korvel4LimitAppliesToTheFrontEndRelease) {
    for (const char *product : {"korvel4", "korvel"}) {
        Fake_Platform fake;
        install_launcher(fake, product);
        // Needed because korvel4 runs without the front end by default, and then no front end home
        // would be looked up.
        fake.put_env("VEXIL_ENABLED", "1");
        fake.add_file(root + "\\korvel4.5\\ntx86\\dynamic\\kv450s.exe");
        fake.add_dir(root + "\\vexil2.1");
        fake.add_dir(root + "\\vexil5.0");
        Discovered d = discover(fake, {});
        ASSERT_EQ(d.status, -1) << d.out;
        EXPECT_EQ(d.plan.front_end_home, "C:\\Korvel.Inc\\vexil2.1") << product;
    }
}

} // namespace
