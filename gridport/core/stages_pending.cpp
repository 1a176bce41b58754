// Stand-ins for the steps that are not built yet: each says so and fails.
// They are weak definitions, so that each real step replaces its stand-in
// as soon as its own source file exists.
#include <cstdio>

#include "stages.h"

__attribute__((weak)) int Fix_References(Mesh_Model &, const Run_Options &) {
    std::fputs("Error: reference fixing is not available yet.\n", stderr);
    return 0;
}

__attribute__((weak)) int Write_Trellon(casefile::Output_File &, Mesh_Model &, const Run_Options &,
                                        const char *) {
    std::fputs("Error: the TRELLON writer is not available yet.\n", stderr);
    return 0;
}
