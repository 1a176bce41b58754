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
    std::string err; // what went to standard error
};

// Runs the whole launcher against the fake and returns status and output.
inline Run_Result run(platform::Fake_Platform &fake, const std::vector<std::string> &args,
                      kvlaunch::Build build = kvlaunch::Build::console) {
    std::FILE *f = std::tmpfile();
    std::FILE *e = std::tmpfile();
    Run_Result r;
    {
        kvlaunch::Output_Channel out(fake, build == kvlaunch::Build::windowed, f, e);
        r.status = kvlaunch::run_launcher(fake, out, build, args);
    }
    r.out = read_all(f);
    r.err = read_all(e);
    std::fclose(f);
    std::fclose(e);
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

// The install root of the fake machine's launcher.
inline constexpr const char fake_root[] = "C:\\Korvel.Inc";

// The launcher installed on the fake under a product's name, one release of
// every product the start and environment tests run (korvel with its
// versions, korvel4, tablor, blokra, terrix with its Tcl and Tk libraries,
// pelvan, the ruba family, gridport), a user's directory and an inherited
// PATH; below fake_root unless another install root is given.
inline void install_products(platform::Fake_Platform &fake, const std::string &product,
                             const std::string &root = fake_root) {
    fake.own_path_value = root + "\\ntbin\\ntx86\\" + product + ".exe";
    fake.add_file(fake.own_path_value, "MZ");
    const std::string arch = root + "\\korvel5.0\\ntx86";
    fake.add_file(arch + "\\3d\\kv5025s.exe");
    fake.add_file(arch + "\\2d\\kv5024s.exe");
    fake.add_file(arch + "\\3d_host\\kv5025.exe");
    fake.add_file(arch + "\\3d_node\\kv_smpi5025.exe");
    fake.add_file(arch + "\\x.host");
    fake.add_dir(arch + "\\empty");
    fake.add_file(root + "\\vexil2.1\\ntx86\\qx2105.exe");
    fake.add_file(root + "\\korvel4.5\\ntx86\\dynamic\\kv450.exe");
    fake.add_file(root + "\\tablor2.1\\ntx86\\std\\pdf21.exe");
    fake.add_file(root + "\\blokra2.0\\ntx86\\std\\bfc20.exe");
    fake.add_file(root + "\\terrix1.0\\ntx86\\bin\\blt_wish10.exe");
    fake.add_dir(root + "\\terrix1.0\\ntx86\\lib\\tcl8.0");
    fake.add_dir(root + "\\terrix1.0\\ntx86\\lib\\tcl8.3");
    fake.add_dir(root + "\\terrix1.0\\ntx86\\lib\\tk8.3");
    fake.add_file(root + "\\pelvan1.0\\ntx86\\pelvan10.exe");
    fake.add_file(root + "\\rubanix1.0\\ntx86\\bin\\rubaprep10.exe");
    fake.add_file(root + "\\gridport1.0\\ntx86\\v1\\gp10.exe");
    fake.add_dir("C:\\Users\\me");
    fake.put_env("PATH", "C:\\WINNT\\system32;C:\\WINNT");
}

} // namespace kvlaunch_test
