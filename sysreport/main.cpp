// sysreport: shows the computer name, the processor and the operating-system
// version in one message box.  No arguments are read.
#include "platform/platform.h"
#include "system_report.h"

int main(int argc, char **argv) {
    return sysreport::run(platform::real_platform(argc, argv));
}
