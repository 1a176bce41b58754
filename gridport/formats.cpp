// The rows of the format tables.
#include "gridport/formats.h"

#include "gridport/core/stages.h"
#include "gridport/writers/writers.h"

namespace gridport {

// The reader table, in the order of the usage text. -t matches a leading
// part of a name, so the first matching row wins.
constexpr Reader_Row reader_table[READER_COUNT] = {
    {"ANSYS", ".ans", ZONING_MASK_GROUP, read_ansys},
    {"CFX", ".geo", ZONING_MASK_GROUP, read_cfx},
    {"VEDRA7", ".VDNEUT", ZONING_MASK_GROUP, read_vedra},
    {"PELVAN", ".neu", ZONING_MASK_GROUP, read_pelvan},
    {"HYPER", ".hma", ZONING_MASK_GROUP, read_hyper},
    {"IDEAS", ".unv", ZONING_MASK_GROUP, read_ideas},
    {"NASTRAN", ".nas", ZONING_MASK_ID, read_nastran},
    {"OIV", ".oiv", ZONING_MASK_GROUP, read_oiv},
    {"PATRAN", ".neu", ZONING_MASK_ALL, read_patran},
    {"PLOT3DB", ".unf", ZONING_MASK_NONE, read_plot3d_binary},
    {"PLOT3DF", ".unf", ZONING_MASK_NONE, read_plot3d_formatted},
    {"PROE", ".fnf", ZONING_MASK_NONE, read_proe},
    {"STAR16", ".16", ZONING_MASK_GROUP, read_star16},
    {"STL", ".stl", ZONING_MASK_NONE, read_stl},
    {"KTL", ".ktl", ZONING_MASK_GROUP, read_ktl},
    {"TECPLOT", ".tec", ZONING_MASK_NONE, read_tecplot},
};

// The writer table; TRELLON is the default.
constexpr Writer_Row writer_table[WRITER_COUNT] = {
    {"VEDRA7", Prepare_Vedra, Write_Vedra},
    {"TRELLON", Prepare_Faces_And_Zones, Write_Trellon},
};

// A table with fewer rows than its count would end in an empty row.
static_assert(reader_table[READER_COUNT - 1].name != nullptr);
static_assert(writer_table[WRITER_COUNT - 1].name != nullptr);

} // namespace gridport
