// gridport: converts a mesh of a foreign format into a Trellon case file.
#include "gridport/driver.h"

int main(int argc, char **argv) {
    return gridport::run_gridport(argc, argv);
}
