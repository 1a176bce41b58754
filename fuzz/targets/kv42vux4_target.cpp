// The kv42vux4 targets: a case file read in the form the target names, and a
// data file read for a fixed case; each converted into /dev/null like the
// program does.
#include <cstdio>
#include <string>

#include "fuzz/targets/fuzz_targets.h"
#include "kv42vux4/case_reader.h"
#include "kv42vux4/driver.h"
#include "kv42vux4/memory_budget.h"
#include "kv42vux4/stages.h"

namespace kv_fuzz {

namespace {

// The fuzzing engine stops a run above 2048 MB: a conversion may plan for
// much less, so that a grid the converter accepts is not taken for a fault.
constexpr std::int64_t conversion_memory = std::int64_t{1} << 30;

kv42vux4::Run_Options output_to_null() {
    kv42vux4::Run_Options options;
    options.output_name = "/dev/null";
    options.case_file_name = "fuzz.cas";
    return options;
}

std::string as_text(const std::uint8_t *data, std::size_t size) {
    return std::string(reinterpret_cast<const char *>(data), size);
}

void convert_case(const std::uint8_t *data, std::size_t size, kv42vux4::Form form) {
    kv42vux4::limit_available_memory(conversion_memory);
    kv42vux4::Record_Reader reader;
    reader.open_memory(as_text(data, size), form, kv42vux4::case_file_channel);
    kv42vux4::Structured_Model model;
    kv42vux4::read_case_file("fuzz.cas", reader, model);
    reader.close();
    if (!kv42vux4::mesh_is_convertible(model)) return;
    kv42vux4::write_unstructured_case(output_to_null(), model, nullptr);
}

// The case whose data files the data target reads (a small sample).
const kv42vux4::Structured_Model &fixed_case() {
    static const kv42vux4::Structured_Model model = [] {
        kv42vux4::Structured_Model m;
        const std::string bytes = read_whole_file(sample_path("kv42vux4/duct.cas"));
        kv42vux4::Record_Reader reader;
        reader.open_memory(bytes, kv42vux4::formatted, kv42vux4::case_file_channel);
        if (kv42vux4::read_case_file("duct.cas", reader, m) != kv42vux4::status_done ||
            !kv42vux4::mesh_is_convertible(m)) {
            std::fprintf(stderr, "fuzz: the sample case kv42vux4/duct.cas cannot be read\n");
            std::abort();
        }
        return m;
    }();
    return model;
}

} // namespace

int kv42vux4_case_text(const std::uint8_t *data, std::size_t size) {
    convert_case(data, size, kv42vux4::formatted);
    return 0;
}

int kv42vux4_case_binary(const std::uint8_t *data, std::size_t size) {
    convert_case(data, size, kv42vux4::unformatted);
    return 0;
}

int kv42vux4_data_file(const std::uint8_t *data, std::size_t size) {
    kv42vux4::limit_available_memory(conversion_memory);
    const kv42vux4::Structured_Model &model = fixed_case();
    // The driver reads a data file in the form its first bytes show.
    const int form = kv42vux4::form_of_first_bytes(data, size);
    kv42vux4::Record_Reader reader;
    reader.open_memory(as_text(data, size), form != 0 ? kv42vux4::formatted : kv42vux4::unformatted,
                       kv42vux4::data_file_channel);
    kv42vux4::Data_Set_Pointer set;
    kv42vux4::read_data_file("fuzz.dat", reader, model, set);
    reader.close();
    kv42vux4::Run_Options options = output_to_null();
    options.data_flag = true;
    options.data_name = "fuzz.dat";
    kv42vux4::write_unstructured_case(options, model, set.get());
    return 0;
}

} // namespace kv_fuzz
