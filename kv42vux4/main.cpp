// kv42vux4: converts a version-4 structured case file (or grid file) and its
// optional data file into an unstructured case file and data file.
#include <string>
#include <vector>

#include "converters/fileio/file_services.h"
#include "kv42vux4/driver.h"

int main(int argc, char **argv) {
    fileio::set_binary_standard_streams();
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return kv42vux4::run_converter(arguments);
}
