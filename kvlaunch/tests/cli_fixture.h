// The real programs on real install trees in a temporary directory.  The
// launcher is installed as a symbolic link named after the product, as on a
// Linux machine, and the products are the stand-in program kvlaunch_probe,
// which writes out its argument vector and environment.
#pragma once

#include "testing/program_run.h"
#include "testing/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace kvlaunch_cli {

namespace fs = std::filesystem;

using kv_test::bin_dir;

struct Result {
    int status = -1;
    std::string out;
};

// Runs program (started under the name argv0) with exactly the environment
// given, in the directory cwd; standard output and error are captured.
inline Result run(const std::string &program, const std::string &argv0,
                  const std::vector<std::string> &args,
                  const std::map<std::string, std::string> &env, const std::string &cwd) {
    kv_test::Run_Options options;
    options.argv0 = argv0;
    options.cwd = cwd;
    options.environment.emplace();
    for (const auto &[k, v] : env)
        options.environment->push_back(k + "=" + v);
    options.errors_into_output = true;
    // A launch may wait for a whole parallel run.
    options.timeout_seconds = 300;
    const kv_test::Run_Result r = kv_test::run_program(program, args, options);
    return {r.status, r.out};
}

// The stand-in product installed at path (a symbolic link to it).
inline void install_probe(const fs::path &path) {
    fs::create_directories(path.parent_path());
    fs::remove(path);
    fs::create_symlink(bin_dir() + "/kvlaunch_probe", path);
}

// What the probe wrote: its argument vector and environment.
struct Probe {
    bool ran = false;
    long pid = 0;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string value(const std::string &name) const {
        auto it = env.find(name);
        return it == env.end() ? "<unset " + name + ">" : it->second;
    }
    // The elements of a search-path variable.
    std::vector<std::string> list(const std::string &name) const {
        std::vector<std::string> parts;
        std::string text = value(name);
        std::size_t start = 0;
        while (true) {
            std::size_t colon = text.find(':', start);
            parts.push_back(text.substr(start, colon - start));
            if (colon == std::string::npos) break;
            start = colon + 1;
        }
        return parts;
    }
};

inline Probe probed(const std::string &out) {
    Probe p;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(start, end - start);
        start = end + 1;
        if (line.rfind("probe pid=", 0) == 0) {
            p.pid = std::atol(line.c_str() + 10);
        } else if (line.rfind("probe argv[", 0) == 0) {
            p.ran = true;
            p.args.push_back(line.substr(line.find("]=") + 2));
        } else if (line.rfind("probe env ", 0) == 0) {
            std::string text = line.substr(10);
            std::size_t eq = text.find('=');
            p.env[text.substr(0, eq)] = eq == std::string::npos ? "" : text.substr(eq + 1);
        }
    }
    return p;
}

// The output before the probe's first line.
inline std::string before_probe(const std::string &out) {
    return out.substr(0, out.find("probe pid="));
}

// The whole content of a file (empty when it cannot be read).
using kv_test::read_file;

inline void write_file(const fs::path &p, const std::string &content = "") {
    fs::create_directories(p.parent_path());
    kv_test::write_file(p.string(), content);
}

// The entries of a listing after its heading, whatever the order.
inline std::multiset<std::string> listed(const std::string &out, const std::string &heading) {
    std::multiset<std::string> names;
    if (out.rfind(heading, 0) != 0) return {{"<no heading>"}};
    std::string body = out.substr(heading.size());
    std::size_t i = 0;
    while (i < body.size()) {
        std::size_t end = body.find("  ", i);
        if (end == std::string::npos) return {{"<bad layout>"}};
        std::string name = body.substr(i, end - i);
        if (!name.empty() && name[0] == '\n') name.erase(0, 1);
        names.insert(name);
        i = end + 2;
    }
    return names;
}

class Cli : public ::testing::Test {
  protected:
    void SetUp() override {
        scratch = std::make_unique<kv_test::Scratch_Folder>("kvlaunch_cli");
        ASSERT_FALSE(scratch->path().empty());
        root = scratch->path();
        fs::create_directories(root + "/ntbin/ntx86");
        env = {{"PATH", "/usr/bin:/bin"}};
    }
    void TearDown() override { scratch.reset(); }

    // Installs the launcher (console or windowed) under a product's name.
    std::string install(const std::string &product, const std::string &program = "kvlaunch") {
        std::string link = root + "/ntbin/ntx86/" + product;
        fs::remove(link);
        fs::create_symlink(bin_dir() + "/" + program, link);
        return link;
    }

    Result launch(const std::string &product, const std::vector<std::string> &args,
                  const std::string &program = "kvlaunch") {
        std::string path = install(product, program);
        return run(path, path, args, env, root);
    }

    // korvel 5.0 with versions 3d (two revisions) and 2d, and vexil 2.1; the
    // executables that win are the probe.
    void korvel_tree() {
        install_probe(root + "/korvel5.0/ntx86/3d/kv5025s.exe");
        write_file(root + "/korvel5.0/ntx86/3d/kv502s.exe");
        install_probe(root + "/korvel5.0/ntx86/2d/kv5024s.exe");
        fs::create_directories(root + "/korvel5.0/ntx86/2ddp");
        install_probe(root + "/vexil2.1/ntx86/qx2105.exe");
    }

    std::unique_ptr<kv_test::Scratch_Folder> scratch;
    std::string root;
    std::map<std::string, std::string> env;
};

} // namespace kvlaunch_cli
