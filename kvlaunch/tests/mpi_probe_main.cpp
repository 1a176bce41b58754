// kvlaunch_mpi_probe: a small MPI program that stands in for a compute-node
// executable.  Every rank writes one line: its rank, the number of ranks and
// the arguments it received ("mpi rank R of N args: A B ...").
#include <mpi.h>

#include <cstdio>
#include <string>

int main(int argc, char **argv) {
    MPI_Init(&argc, &argv);
    int rank = 0, size = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    std::string line =
        "mpi rank " + std::to_string(rank) + " of " + std::to_string(size) + " args:";
    for (int i = 1; i < argc; ++i)
        line += std::string(" ") + argv[i];
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    MPI_Finalize();
    return 0;
}
