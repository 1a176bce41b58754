// The fuzzing engine's side of the targets: one program for every target.
// The target is the program's name after "fuzz_" (the runner makes one link
// per target: fuzz_gridport_ANSYS, fuzz_vsk2kv_session, ...) or the value of
// KV_FUZZ_TARGET. With KV_FUZZ_LIST set, the program prints one line per
// target, its name and its seed patterns separated by a tab, and ends.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/targets/fuzz_targets.h"

namespace {

const kv_fuzz::Target *chosen = nullptr;

std::string target_name(const char *program) {
    if (const char *name = std::getenv("KV_FUZZ_TARGET"); name != nullptr && *name != '\0')
        return name;
    const char *base = std::strrchr(program, '/');
    base = base != nullptr ? base + 1 : program;
    return std::strncmp(base, "fuzz_", 5) == 0 ? std::string(base + 5) : std::string();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    if (std::getenv("KV_FUZZ_LIST") != nullptr) {
        for (const kv_fuzz::Target &t : kv_fuzz::all_targets())
            std::printf("%s\t%s\n", t.name.c_str(), t.seeds.c_str());
        std::exit(0);
    }
    const std::string name = target_name(*argc > 0 ? (*argv)[0] : "");
    chosen = kv_fuzz::find_target(name);
    if (chosen == nullptr) {
        std::fprintf(stderr, "fuzz: no target \"%s\"; the targets are:\n", name.c_str());
        for (const kv_fuzz::Target &t : kv_fuzz::all_targets())
            std::fprintf(stderr, "  %s\n", t.name.c_str());
        std::exit(2);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    return chosen->entry(data, size);
}
