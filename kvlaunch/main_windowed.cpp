// kvlaunchw: the windowed launcher.  Its messages are collected and shown at
// exit; without a version a standalone front-end product asks for one in the
// Versions dialog.
#include "kvlaunch/launcher.h"

int main(int argc, char **argv) {
    platform::Platform &sys = platform::real_platform(argc, argv);
    kvlaunch::Output_Channel out(sys, true);
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return kvlaunch::run_launcher(sys, out, kvlaunch::Build::windowed, args);
}
