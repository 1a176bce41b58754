// The gridport targets: one per reader row with a read operation. An input
// is read by that row and converted by every writer row with a write
// operation, in the variants of the command line that change the pipeline.
#include <new>
#include <string_view>

#include "converters/fileio/output_file.h"
#include "fuzz/targets/fuzz_targets.h"
#include "gridport/driver.h"
#include "gridport/formats.h"

using namespace gridport;

namespace kv_fuzz {

namespace {

int reader_row(const std::string &format) {
    for (int row = 0; row < READER_COUNT; ++row)
        if (format == reader_table[row].name) return row;
    return -1;
}

// The command-line variants: the defaults, node merging with a tolerance
// that joins near nodes (-m0.1), a two-dimensional run (-d2) and a surface
// run (-s).
std::vector<Run_Options> run_variants(int reader, int writer) {
    Run_Options plain;
    plain.reader_index = reader;
    plain.writer_index = writer;
    plain.zoning_method = default_zoning_method(reader);
    plain.output_path = "/dev/null";
    Run_Options merged = plain;
    merged.merge_nodes = true;
    merged.merge_tolerance = 0.1;
    Run_Options flat = plain;
    flat.dimension = 2;
    Run_Options surface = plain;
    surface.surface = true;
    return {plain, merged, flat, surface};
}

void convert(const Run_Options &options, std::string_view bytes) {
    Reader_Input in;
    in.open_text(bytes);
    fileio::Output_File out;
    if (!out.open(options.output_path)) return;
    try {
        filter_input(options, in, out);
    } catch (const std::bad_alloc &) {
        // The program reports it as "out of memory" and fails.
    }
    out.abandon();
}

} // namespace

std::vector<Gridport_Format> gridport_formats() {
    std::vector<Gridport_Format> formats;
    for (const Reader_Row &row : reader_table)
        if (row.read != nullptr) formats.push_back({row.name, row.extension});
    return formats;
}

int gridport_input(const std::string &format, const std::uint8_t *data, std::size_t size) {
    const int reader = reader_row(format);
    if (reader < 0 || reader_table[reader].read == nullptr) return 0;
    // Every pair of a writer row with a write operation and a command-line
    // variant; the input's length picks one, so that each input costs one
    // conversion and the fuzzing engine reaches every pair by changing it.
    std::vector<Run_Options> runs;
    for (int writer = 0; writer < WRITER_COUNT; ++writer) {
        if (writer_table[writer].write == nullptr) continue;
        for (const Run_Options &options : run_variants(reader, writer))
            runs.push_back(options);
    }
    if (runs.empty()) return 0;
    convert(runs[size % runs.size()], std::string_view(reinterpret_cast<const char *>(data), size));
    return 0;
}

} // namespace kv_fuzz
