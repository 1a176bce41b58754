// Formats whose reader (or writer) is not built yet: each says so and fails.
// The stand-ins are weak definitions: a reader's own source file replaces
// its stand-in without any change here.
#include <cstdio>

#include "readers.h"

namespace {

int not_available(const char *format) {
    std::fprintf(stderr, "Error: the %s format is not available yet.\n", format);
    return 0;
}

} // namespace

#define PENDING_READER(function, format)                                                           \
    __attribute__((weak)) int function(Reader_Input &, Mesh_Model &, const Run_Options &) {        \
        return not_available(format);                                                              \
    }

PENDING_READER(read_cfx, "CFX")
PENDING_READER(read_vedra, "VEDRA7")
PENDING_READER(read_pelvan, "PELVAN")
PENDING_READER(read_hyper, "HYPER")
PENDING_READER(read_ideas, "IDEAS")
PENDING_READER(read_nastran, "NASTRAN")
PENDING_READER(read_oiv, "OIV")
PENDING_READER(read_patran, "PATRAN")
PENDING_READER(read_plot3d_binary, "PLOT3DB")
PENDING_READER(read_plot3d_formatted, "PLOT3DF")
PENDING_READER(read_proe, "PROE")
PENDING_READER(read_star16, "STAR16")
PENDING_READER(read_stl, "STL")
PENDING_READER(read_ktl, "KTL")
PENDING_READER(read_tecplot, "TECPLOT")

__attribute__((weak)) int Write_Vedra(casefile::Output_File &, Mesh_Model &, const Run_Options &,
                                      const char *) {
    return not_available("VEDRA7 output");
}
