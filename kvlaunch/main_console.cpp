// kvlaunch: the console launcher.
#include "kvlaunch/launcher.h"

// Hands the arguments after the program name to run_launcher, with a channel that writes messages
// without collecting them.
int main(int argc, char **argv) {
    platform::Platform &sys = platform::real_platform(argc, argv);
    kvlaunch::Output_Channel out(sys, false);
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return kvlaunch::run_launcher(sys, out, kvlaunch::Build::console, args);
}
