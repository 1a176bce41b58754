// envsetup: puts the suite's install root and program directory into the
// user's environment; installed as envremove it takes them out again.
#include <string>
#include <vector>

#include "envsetup/environment_setup.h"
#include "platform/platform.h"

int main(int argc, char **argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    return envsetup::run(platform::real_platform(argc, argv), args);
}
