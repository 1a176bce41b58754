// Helpers shared by the launcher's unit tests: a fake machine with the
// launcher installed, and a run that captures what the launcher writes.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "kvlaunch/launcher.h"
#include "platform/fake/fake_platform.h"

namespace kvlaunch_test {

// Reads back everything written to a temporary stream.
inline std::string read_all(std::FILE *f) {
    std::fflush(f);
    std::rewind(f);
    std::string text;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    return text;
}

struct Run_Result {
    int status = -1;
    std::string out;
};

// Runs the whole launcher against the fake and returns status and output.
inline Run_Result run(platform::Fake_Platform &fake, const std::vector<std::string> &args,
                      kvlaunch::Build build = kvlaunch::Build::console) {
    std::FILE *f = std::tmpfile();
    Run_Result r;
    {
        kvlaunch::Output_Channel out(fake, build == kvlaunch::Build::windowed, f);
        r.status = kvlaunch::run_launcher(fake, out, build, args);
    }
    r.out = read_all(f);
    std::fclose(f);
    return r;
}

// A launcher whose start-up has run against the fake, output captured.
struct Started {
    explicit Started(platform::Fake_Platform &fake,
                     kvlaunch::Build build = kvlaunch::Build::console)
        : file(std::tmpfile()), out(fake, build == kvlaunch::Build::windowed, file),
          l(fake, out, build) {
        kvlaunch::start_up(l);
    }
    ~Started() { std::fclose(file); }
    std::string output() { return read_all(file); }
    // Runs f; returns the exit status it ended with, or -1 when it returned.
    template <class F> int status_of(F f) {
        try {
            f();
        } catch (const kvlaunch::Launch_Exit &e) {
            return e.status;
        }
        return -1;
    }
    std::FILE *file;
    kvlaunch::Output_Channel out;
    kvlaunch::Launcher l;
};

} // namespace kvlaunch_test
