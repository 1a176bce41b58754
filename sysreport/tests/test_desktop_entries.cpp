// The desktop entries of sysreport and envsetup, installed for the user by
// scripts/install_desktop_entries.sh and started as a desktop menu starts
// them (gio launch), from a folder whose name holds quotes, a dollar, a
// backquote, a backslash and blanks.
#include <gtest/gtest.h>

#include "platform/tests/desktop_session.h"

namespace {

using desktop_test::environment_with;
using desktop_test::read_text;
using desktop_test::run_tool;

std::string script() {
    return std::string(KV_SOURCE_DIR) + "/../scripts/install_desktop_entries.sh";
}

struct Desktop_Entries : desktop_test::Desktop_Test {
    std::string programs, applications;

    void SetUp() override {
        Desktop_Test::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!desktop_test::on_path("gio")) GTEST_SKIP() << "desktop entries not started: no gio";
        programs = folder + "/My \"Korvel\" $HOME `id` \\d/ntbin/ntx86";
        applications = folder + "/share/applications";
        ASSERT_EQ(run_tool({"mkdir", "-p", programs}, environment_with({})).status, 0);
        for (const char *program : {"sysreport", "envsetup"})
            ASSERT_EQ(run_tool({"cp", desktop_test::bin_dir() + "/" + program, programs + "/"},
                               environment_with({}))
                          .status,
                      0);
        const desktop_test::Tool_Result installed = run_tool(
            {"bash", script(), programs}, environment_with({"XDG_DATA_HOME=" + folder + "/share"}));
        ASSERT_EQ(installed.status, 0);
        EXPECT_EQ(installed.out, applications + "/korvel-sysreport.desktop\n" + applications +
                                     "/korvel-envsetup.desktop\n");
    }

    // Starts an entry as a menu does; the program runs on after gio ends.
    void launch(const std::string &entry) {
        // gio's output goes to files: the program keeps it open.
        desktop_test::Started_Program gio(
            {"/usr/bin/env", "gio", "launch", applications + "/" + entry},
            x().environment({"HOME=" + folder, "KORVEL_REGISTRY=" + folder + "/registry",
                             "KORVEL_ENVIRONMENT_FILE=" + folder + "/korvel.conf"}),
            out, err);
        EXPECT_EQ(gio.exit_status(), 0);
    }
    void answer(const std::string &title, const std::string &key) {
        const std::string id = x().wait_for_window("^" + title + "$");
        ASSERT_FALSE(id.empty()) << "no dialog " << title;
        EXPECT_TRUE(x().press(id, {key}));
    }
};

TEST_F(Desktop_Entries, StartTheProgramsFromTheirFolder) {
    EXPECT_NE(read_text(applications + "/korvel-sysreport.desktop").find("\nTerminal=false\n"),
              std::string::npos);
    launch("korvel-sysreport.desktop");
    answer("System Information", "Return");
    launch("korvel-envsetup.desktop");
    // The question is asked: the program found its install root.
    answer("Korvel Inc\\. Environment", "Escape");
}

TEST(Desktop_Entries_Script, RefusesWhatAMenuCouldNotStart) {
    const kv_test::Scratch_Folder scratch("entries");
    ASSERT_FALSE(scratch.path().empty());
    const std::string folder = scratch.path();
    const std::vector<std::string> env = environment_with({"XDG_DATA_HOME=" + folder + "/share"});
    ASSERT_EQ(run_tool({"mkdir", "-p", folder + "/50% off", folder + "/empty"}, env).status, 0);
    EXPECT_EQ(run_tool({"bash", script(), folder + "/50% off"}, env).status, 1);
    EXPECT_EQ(run_tool({"bash", script(), folder + "/empty"}, env).status, 1);
    EXPECT_EQ(run_tool({"bash", script(), folder + "/none"}, env).status, 1);
    EXPECT_EQ(run_tool({"bash", script()}, env).status, 2);
    EXPECT_EQ(run_tool({"ls", "-A", folder + "/share/applications"}, env).out, "");
}

} // namespace
