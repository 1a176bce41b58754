// The launcher targets: command lines and link files against the fake
// platform with every product installed.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/targets/fuzz_targets.h"
#include "kvlaunch/launcher.h"
#include "kvlaunch/tests/launch_fixture.h"
#include "platform/fake/fake_platform.h"

namespace kv_fuzz {

namespace {

// The parts of the input between the separator bytes (at most `most`; the
// last part keeps any further separators).
std::vector<std::string> split(const std::uint8_t *data, std::size_t size, char separator,
                               std::size_t most) {
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == separator && parts.size() < most)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// One whole run of the launcher; what it writes goes to /dev/null.
void run(platform::Fake_Platform &fake, kvlaunch::Build build,
         const std::vector<std::string> &args) {
    static std::FILE *sink = std::fopen("/dev/null", "w");
    kvlaunch::Output_Channel out(fake, build == kvlaunch::Build::windowed, sink);
    kvlaunch::run_launcher(fake, out, build, args);
}

} // namespace

int kvlaunch_command_line(const std::uint8_t *data, std::size_t size) {
    std::vector<std::string> lines = split(data, size, '\n', 64);
    const std::string product = lines.front();
    const std::vector<std::string> args(lines.begin() + 1, lines.end());
    for (kvlaunch::Build build : {kvlaunch::Build::console, kvlaunch::Build::windowed}) {
        platform::Fake_Platform fake;
        kvlaunch_test::install_products(fake, product);
        run(fake, build, args);
    }
    return 0;
}

int kvlaunch_link_files(const std::uint8_t *data, std::size_t size) {
    const std::string root = kvlaunch_test::fake_root;
    const std::vector<std::string> links = split(data, size, '\0', 3);
    // The front end's link in the product home, a link on the way from the
    // install root, and the client's link.
    const struct {
        std::string path;
        bool hidden, system;
    } places[] = {{root + "\\korvel5.0\\vexil", true, false},
                  {root + "\\current", false, true},
                  {root + "\\korvel5.0\\client", true, true}};
    platform::Fake_Platform fake;
    kvlaunch_test::install_products(fake, "korvel");
    for (std::size_t i = 0; i < links.size(); ++i)
        fake.add_file(places[i].path, links[i], places[i].hidden, places[i].system);
    {
        kvlaunch_test::Started started(fake);
        started.status_of([&] {
            kvlaunch::link_version(started.l, root + "\\korvel5.0", "vexil");
            kvlaunch::link_version(started.l, root + "\\korvel5.0", "client");
        });
    }
    fake.put_env("VEXIL_ENABLED", "1");
    run(fake, kvlaunch::Build::console, {"3d"});
    return 0;
}

int kvlaunch_host_file(const std::uint8_t *data, std::size_t size) {
    const std::string root = kvlaunch_test::fake_root;
    const std::string arch = root + "\\korvel5.0\\ntx86";
    const std::string hosts = "C:\\work\\hosts.txt";
    // The node launches of both communicators that write group files from
    // the host file.
    for (const char *communicator : {"nmpi", "vmpi"}) {
        platform::Fake_Platform fake;
        kvlaunch_test::install_products(fake, "korvel");
        fake.add_file(arch + "\\3d_node\\kv_" + communicator + "5025.exe");
        fake.add_dir("C:\\TEMP");
        fake.put_env("TEMP", "C:\\TEMP");
        fake.add_file(hosts, std::string(reinterpret_cast<const char *>(data), size));
        run(fake, kvlaunch::Build::console,
            {"3d", "-r5.0", std::string("-p") + communicator, "-node", "-t4", "-cnf=" + hosts});
    }
    return 0;
}

} // namespace kv_fuzz
