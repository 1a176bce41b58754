// sysreport started from a desktop: the report in a dialog on a private X
// server, and the text form where no dialog can be shown.
#include <gtest/gtest.h>

#include "platform/tests/desktop_session.h"

namespace {

using desktop_test::Started_Program;

struct Sysreport_Desktop : desktop_test::Desktop_Test {};

TEST_F(Sysreport_Desktop, ShowsTheReportInADialogAndEndsWhenItIsClosed) {
    Started_Program program({desktop_test::bin_dir() + "/sysreport"}, x().environment(), out, err);
    ASSERT_TRUE(program.started());
    const std::string id = x().wait_for_window("^System Information$");
    ASSERT_FALSE(id.empty()) << "no dialog; output: " << desktop_test::read_text(out);
    EXPECT_EQ(x().window_name(id), "System Information");
    EXPECT_GT(x().colours(id), 2) << "the dialog is blank";
    EXPECT_TRUE(x().press(id, {"Return"}));
    EXPECT_EQ(program.exit_status(), 0);
    // The report was in the dialog, not on standard output.
    EXPECT_EQ(desktop_test::read_text(out), "");
}

// A session whose display cannot be reached, and one without zenity, give
// the report on standard output as without any session.
TEST_F(Sysreport_Desktop, WithoutADialogTheReportIsText) {
    std::string unused;
    for (int n = 990; n < 1000 && unused.empty(); ++n)
        if (::access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) != 0)
            unused = ":" + std::to_string(n);
    ASSERT_FALSE(unused.empty());
    const std::vector<std::vector<std::string>> sessions = {
        {"DISPLAY=" + unused},
        {"DISPLAY=" + x().display(), "PATH=" + folder},
        {"WAYLAND_DISPLAY=wayland-nowhere", "PATH=" + folder},
    };
    for (const std::vector<std::string> &session : sessions) {
        SCOPED_TRACE(session.front());
        Started_Program program({desktop_test::bin_dir() + "/sysreport"},
                                desktop_test::environment_with(session), out, err);
        EXPECT_EQ(program.exit_status(), 0);
        EXPECT_EQ(desktop_test::read_text(out).rfind("Computer Name:   ", 0), 0u)
            << desktop_test::read_text(out);
    }
}

} // namespace
