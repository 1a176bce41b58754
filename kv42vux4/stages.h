// The stages that run after the case file has been read: the data file
// reader, and the writer that builds the unstructured mesh and writes the
// case file and, in data mode, the data file.
#pragma once

#include <memory>
#include <string>

#include "kv42vux4/record_layer.h"
#include "kv42vux4/structured_model.h"

namespace kv42vux4 {

// The data arrays of a data file (defined by the data file reader).
struct Data_Set;
struct Data_Set_Deleter {
    void operator()(Data_Set *data) const;
};
using Data_Set_Pointer = std::unique_ptr<Data_Set, Data_Set_Deleter>;

// Reads the data file open on `reader` into a new data set (stored in
// `data`) for the grid of `model`. The name is used in messages. Returns 0,
// or the status of the failure after its messages; whatever was read stays
// in `data`, which is always set.
int read_data_file(const std::string &name, Record_Reader &reader, const Structured_Model &model,
                   Data_Set_Pointer &data);

// Builds the unstructured mesh and writes the case file named by the output
// name of `options` (and, when `data` is not null, the data file). Returns the
// exit status: 0, or 1 when an output file cannot be opened or written or
// memory cannot be had (after its message).
int write_unstructured_case(const Run_Options &options, const Structured_Model &model,
                            Data_Set *data);

} // namespace kv42vux4
