// gridport: converts a mesh of a foreign format into a Trellon case file.
#include "converters/fileio/file_services.h"
#include "gridport/driver.h"

int main(int argc, char **argv) {
    fileio::set_binary_standard_streams();
    return gridport::run_gridport(argc, argv);
}
