// Reading a version-4 case file or grid file into the structured model.
#pragma once

#include <string>

#include "kv42vux4/case_statuses.h"
#include "kv42vux4/record_layer.h"
#include "kv42vux4/structured_model.h"

namespace kv42vux4 {

// Reads the whole file open on `reader`; `name` is used in messages.
// Returns 0 when the end-of-file section was reached, else the status of
// the failure after its messages. Whatever was read stays in the model.
int read_case_file(const std::string &name, Record_Reader &reader, Structured_Model &model);

// "GRID:  NI X NJ X NK CELLS (total TOTAL)", cut to 64 characters.
void print_grid_summary(const Structured_Model &model);

// Fills the node coordinates from the grid lines of section 8.
void GRDCPY(Structured_Model &model);

// Allocates the per-cell tables for the grid size of the model (zones 74,
// fluid zone numbers 0). Returns false, with the tables empty, when the
// memory cannot be had or would exceed the machine's memory.
bool allocate_cell_tables(Structured_Model &model);

} // namespace kv42vux4
