// The parallel set-up's part of the start: the variables of a parallel run,
// the process-group files and the MPI command prefixes.  Runs that are not
// parallel pass through untouched.
//
// Not built yet: both steps leave every launch as it is.  The start
// (start.cpp) already routes an nmpi node launch through
// Launcher::nmpi_node_executable and Launcher::nmpi_node_arguments, which
// write_group_files is to put into the group file.
#include "kvlaunch/launcher.h"

namespace kvlaunch {

void set_parallel_environment(Launcher &, const LaunchRequest &, const LaunchPlan &) {}

void write_group_files(Launcher &, const LaunchRequest &, const LaunchPlan &, std::string &) {}

} // namespace kvlaunch
