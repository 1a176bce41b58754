// Replays the kept inputs of every fuzz target through its entry function:
// fuzz/regressions/<target>/ (every input that once crashed, hung or took
// too much memory) and fuzz/corpus/<target>/ (the small committed corpus).
// A fault shows as a sanitizer report, a crash or a test timeout.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/targets/fuzz_targets.h"

namespace fs = std::filesystem;

namespace {

const fs::path fuzz_folder = KV_SOURCE_DIR;
const char *const kept_folders[] = {"regressions", "corpus"};

std::vector<std::string> target_names() {
    std::vector<std::string> names;
    for (const kv_fuzz::Target &t : kv_fuzz::all_targets())
        names.push_back(t.name);
    return names;
}

// The files kept for a target, in name order.
std::vector<fs::path> kept_inputs(const std::string &target) {
    std::vector<fs::path> files;
    for (const char *folder : kept_folders) {
        const fs::path dir = fuzz_folder / folder / target;
        if (!fs::is_directory(dir)) continue;
        for (const fs::directory_entry &e : fs::directory_iterator(dir))
            if (e.is_regular_file()) files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

class Kept_Inputs : public ::testing::TestWithParam<std::string> {};

TEST_P(Kept_Inputs, RunWithoutFault) {
    const kv_fuzz::Target *target = kv_fuzz::find_target(GetParam());
    ASSERT_NE(target, nullptr);
    for (const fs::path &file : kept_inputs(GetParam())) {
        SCOPED_TRACE(file.string());
        const std::string bytes = kv_fuzz::read_whole_file(file.string());
        testing::internal::CaptureStderr();
        target->entry(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
        testing::internal::GetCapturedStderr();
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, Kept_Inputs, ::testing::ValuesIn(target_names()),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                             return info.param;
                         });

// A folder of kept inputs whose name is no target would never be replayed.
TEST(Kept_Input_Folders, EachNamesATarget) {
    for (const char *folder : kept_folders) {
        const fs::path dir = fuzz_folder / folder;
        if (!fs::is_directory(dir)) continue;
        for (const fs::directory_entry &e : fs::directory_iterator(dir)) {
            if (e.is_directory()) {
                EXPECT_NE(kv_fuzz::find_target(e.path().filename().string()), nullptr) << e.path();
            }
        }
    }
}

} // namespace
