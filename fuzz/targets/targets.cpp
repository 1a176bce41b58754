// The table of fuzz targets and the helpers the targets share.
#include <fstream>
#include <sstream>

#include "fuzz/targets/fuzz_targets.h"

namespace kv_fuzz {

namespace {

// Rows come in reader-table order, then the fixed targets. The replay test passes each name to
// GoogleTest as a test suffix, so names must be unique and hold just letters, digits and
// underscores.
std::vector<Target> make_targets() {
    std::vector<Target> targets;
    for (const Gridport_Format &format : gridport_formats()) {
        // The lambda keeps its own copy, since the format list is gone once the loop ends while
        // the entry lives on in the table. It passes the bare name, without the "gridport_"
        // prefix, because gridport_input compares it with the reader rows.
        const std::string name = format.name;
        targets.push_back(
            {"gridport_" + name,
             [name](const std::uint8_t *data, std::size_t size) {
                 return gridport_input(name, data, size);
             },
             "samples/gridport/**/*" + format.extension + " gridport/tests/**/*" + format.extension});
    }
    targets.push_back({"kv42vux4_case_text", kv42vux4_case_text,
                       "samples/kv42vux4/channel.cas samples/kv42vux4/duct.cas"});
    targets.push_back(
        {"kv42vux4_case_binary", kv42vux4_case_binary, "samples/kv42vux4/*binary*.cas"});
    targets.push_back({"kv42vux4_data_file", kv42vux4_data_file, "samples/kv42vux4/*.dat"});
    targets.push_back({"vsk2kv_session", vsk2kv_session, "samples/vsk2kv/*.rea"});
    targets.push_back(
        {"vsk2kv_field", vsk2kv_field, "samples/vsk2kv/ring.fld vsk2kv/tests/data/*.fld"});
    // The launcher has no input files of its own: its seeds are the
    // committed corpus.
    targets.push_back({"kvlaunch_command_line", kvlaunch_command_line, ""});
    targets.push_back({"kvlaunch_link_files", kvlaunch_link_files, ""});
    targets.push_back({"kvlaunch_host_file", kvlaunch_host_file, ""});
    return targets;
}

} // namespace

const std::vector<Target> &all_targets() {
    // Built on the first call and constant afterwards, so the pointers find_target returns into it
    // stay valid.
    static const std::vector<Target> targets = make_targets();
    return targets;
}

const Target *find_target(const std::string &name) {
    for (const Target &t : all_targets())
        if (t.name == name) return &t;
    return nullptr;
}

std::string sample_path(const std::string &relative) {
    return std::string(KV_TREE_DIR) + "/samples/" + relative;
}

std::string read_whole_file(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    // If the open failed, nothing is inserted and the result is empty, just as for an empty file.
    text << file.rdbuf();
    return text.str();
}

} // namespace kv_fuzz
