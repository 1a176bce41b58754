// sysreport: shows the computer name, the processor and the operating-system
// version in one message box.  No arguments are read.
#include <cstdio>

#include "platform/platform.h"
#include "sysreport/system_report.h"

int main(int argc, char **argv) {
    const int status = sysreport::run(platform::real_platform(argc, argv));
    // Where the message box is the standard output (Linux), a report that
    // could not be written there was not shown.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return 1;
    return status;
}
