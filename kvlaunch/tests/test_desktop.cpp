// kvlaunchw started from a desktop: the Versions dialog and the message
// collector as dialogs on a private X server.
#include <filesystem>

#include <gtest/gtest.h>

#include "kvlaunch/tests/cli_fixture.h"
#include "platform/posix/posix_dialogs.h"
#include "platform/tests/desktop_session.h"

namespace {

namespace fs = std::filesystem;
using desktop_test::read_text;
using desktop_test::Started_Program;

struct Windowed_Desktop : desktop_test::Desktop_Test {
    std::string root, korvel;

    // korvel 5.0 with the versions 3d and 2d (the probe as their
    // executables) and kvlaunchw installed as korvel.
    void SetUp() override {
        Desktop_Test::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        root = folder + "/Korvel.Inc";
        kvlaunch_cli::install_probe(root + "/korvel5.0/ntx86/3d/kv5025s.exe");
        kvlaunch_cli::install_probe(root + "/korvel5.0/ntx86/2d/kv5024s.exe");
        korvel = root + "/ntbin/ntx86/korvel";
        fs::create_directories(root + "/ntbin/ntx86");
        fs::create_symlink(desktop_test::bin_dir() + "/kvlaunchw", korvel);
    }

    std::unique_ptr<Started_Program> start_korvel(const std::vector<std::string> &args,
                                                  const std::vector<std::string> &env = {}) {
        std::vector<std::string> argv = {korvel};
        argv.insert(argv.end(), args.begin(), args.end());
        return std::make_unique<Started_Program>(argv, x().environment(env), out, err);
    }

    // Waits for the dialog, checks its title and that it shows something,
    // and answers it with the keys.
    void answer(const std::string &title, const std::vector<std::string> &keys) {
        const std::string id = x().wait_for_window("^" + title + "$");
        ASSERT_FALSE(id.empty()) << "no dialog " << title << "; output: " << read_text(out);
        EXPECT_EQ(x().window_name(id), title);
        EXPECT_GT(x().colours(id), 2) << "the dialog is blank";
        EXPECT_TRUE(x().press(id, keys));
    }
};

TEST_F(Windowed_Desktop, VersionsDialogStartsTheSecondVersionChosen) {
    auto program = start_korvel({});
    // The list is 2d, 3d: Down chooses the second row, Tab Tab reaches Run.
    answer("KORVEL Version", {"Down", "Tab", "Tab", "Return"});
    EXPECT_EQ(program->exit_status(), 0);
    const kvlaunch_cli::Probe probe = kvlaunch_cli::probed(read_text(out));
    ASSERT_TRUE(probe.ran) << read_text(out);
    EXPECT_EQ(probe.args.at(0), root + "/korvel5.0/ntx86/3d/kv5025s.exe");
}

// The first row of the list, in the case-blind order of a sorted list box,
// is the one Run takes when no row was chosen.
TEST_F(Windowed_Desktop, VersionsDialogRunsTheFirstRowShown) {
    fs::remove_all(root + "/korvel5.0/ntx86/2d");
    fs::remove_all(root + "/korvel5.0/ntx86/3d");
    kvlaunch_cli::install_probe(root + "/korvel5.0/ntx86/Std/kv5025s.exe");
    kvlaunch_cli::install_probe(root + "/korvel5.0/ntx86/dynamic/kv5025s.exe");
    auto program = start_korvel({});
    answer("KORVEL Version", {"Tab", "Tab", "Return"});
    EXPECT_EQ(program->exit_status(), 0);
    const kvlaunch_cli::Probe probe = kvlaunch_cli::probed(read_text(out));
    ASSERT_TRUE(probe.ran) << read_text(out);
    EXPECT_EQ(probe.args.at(0), root + "/korvel5.0/ntx86/dynamic/kv5025s.exe");
}

TEST_F(Windowed_Desktop, VersionsDialogLeftWithExitStartsNothing) {
    auto program = start_korvel({});
    answer("KORVEL Version", {"Escape"});
    EXPECT_EQ(program->exit_status(), 1);
    EXPECT_FALSE(kvlaunch_cli::probed(read_text(out)).ran);
}

TEST_F(Windowed_Desktop, CollectedMessagesAreShownInADialogTitledWithTheProduct) {
    auto program = start_korvel({"-help"});
    answer("korvel", {"Return"});
    EXPECT_EQ(program->exit_status(), 1);
    EXPECT_EQ(read_text(out), "");
}

// -env shows the environment (here well over a screen of lines) before the
// product starts; the product starts once it is closed.
TEST_F(Windowed_Desktop, TheEnvironmentIsShownBeforeTheProductStarts) {
    std::vector<std::string> many;
    for (int i = 0; i < 60; ++i)
        many.push_back("KV_DESKTOP_TEST_" + std::to_string(i) + "=value");
    auto program = start_korvel({"3d", "-env"}, many);
    answer("korvel", {"Return"});
    EXPECT_EQ(program->exit_status(), 0);
    const kvlaunch_cli::Probe probe = kvlaunch_cli::probed(read_text(out));
    ASSERT_TRUE(probe.ran) << read_text(out);
    EXPECT_EQ(probe.args.at(0), root + "/korvel5.0/ntx86/3d/kv5025s.exe");
    // The environment was in the dialog, not on standard output.
    EXPECT_EQ(kvlaunch_cli::before_probe(read_text(out)), "");
}

// Below an install root whose name holds bytes that are not UTF-8 and a
// word of over 300 characters, the -env listing fits the screen and is
// shown whole, with replacement characters: the text copied from the dialog
// is what the console launcher lists, as the desktop shows it.
TEST_F(Windowed_Desktop, AListingThatIsNotUtf8IsShownWholeOnTheScreen) {
    if (desktop_test::clipboard_reader().empty())
        GTEST_SKIP() << "dialog texts not read back: the X11 headers (libx11-dev) are missing";
    const std::string odd =
        folder + "/Korvel\xFF" + std::string(150, 'k') + "/" + std::string(150, 'i');
    kvlaunch_cli::install_probe(odd + "/korvel5.0/ntx86/3d/kv5025s.exe");
    fs::create_directories(odd + "/ntbin/ntx86");
    const std::string link = odd + "/ntbin/ntx86/korvel";
    fs::create_symlink(desktop_test::bin_dir() + "/kvlaunch", link);
    Started_Program console({link, "3d", "-env"}, x().environment(), out, err);
    ASSERT_EQ(console.exit_status(), 0);
    const std::string listing = kvlaunch_cli::before_probe(read_text(out));
    ASSERT_NE(listing.find("\nExecutable:\n"), std::string::npos) << listing;

    fs::remove(link);
    fs::create_symlink(desktop_test::bin_dir() + "/kvlaunchw", link);
    Started_Program windowed({link, "3d", "-env"}, x().environment(), out, err);
    const std::string id = x().wait_for_window("^korvel$");
    ASSERT_FALSE(id.empty()) << "no dialog; output: " << read_text(out);
    const std::optional<desktop_test::Geometry> g = x().geometry(id);
    ASSERT_TRUE(g.has_value());
    EXPECT_TRUE(g->fits_the_screen())
        << g->width << "x" << g->height << " at " << g->x << "," << g->y;
    EXPECT_EQ(x().copied_text(id, 100, 100).value_or("<nothing copied>"),
              platform::display_text(listing));
    EXPECT_TRUE(x().press(id, {"Return"}));
    EXPECT_EQ(windowed.exit_status(), 0);
    EXPECT_TRUE(kvlaunch_cli::probed(read_text(out)).ran) << read_text(out);
}

} // namespace
