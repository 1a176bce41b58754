// The format tables of gridport: the reader table and the writer table, one
// row per format named on the command line.
#pragma once

#include "converters/fileio/output_file.h"
#include "gridport/core/mesh_model.h"
#include "gridport/readers/readers.h"

namespace gridport {

using Write_Operation = int (*)(fileio::Output_File &, Mesh_Model &, const Run_Options &,
                                const char *read_format_name);

// Zoning masks of the reader table: the zoning methods a format can carry,
// built from the Zoning_Method bits. The first of GROUP and ID in the mask
// is the method used when the command line names none.
constexpr int ZONING_MASK_NONE = ZONING_NONE;
constexpr int ZONING_MASK_GROUP = ZONING_GROUP;
constexpr int ZONING_MASK_ID = ZONING_ID;
constexpr int ZONING_MASK_ALL = ZONING_GROUP | ZONING_ID | ZONING_PRESSURE | ZONING_TEMPERATURE;

// A row of the reader table.
struct Reader_Row {
    const char *name;
    const char *extension; // tried after the input path when it cannot be opened
    int zoning_mask;       // ZONING_MASK_*
    Read_Operation read;
};

// The model stage a writer needs, run by the driver before it.
using Prepare_Stage = int (*)(Mesh_Model &, const Run_Options &);

// A row of the writer table: the stage that prepares the model, then the
// writer.
struct Writer_Row {
    const char *name;
    Prepare_Stage prepare;
    Write_Operation write;
};

// The reader table, in the order of the usage text. -t matches a leading
// part of a name, so the first matching row wins.
constexpr int READER_COUNT = 16;
extern const Reader_Row reader_table[READER_COUNT];

// The writer table; TRELLON is the default.
constexpr int WRITER_COUNT = 2;
extern const Writer_Row writer_table[WRITER_COUNT];

} // namespace gridport
