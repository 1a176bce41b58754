// Writes the mesh of a small-field NASTRAN file (GRID, CTETRA and CTRIA3
// cards, as gmsh writes them) as an ANSYS archive in block form, nodes and
// elements in the same order, so that the bench can time the ANSYS reader
// on the very mesh it times the I-DEAS and NASTRAN readers on.
//   make_ansys_copy INPUT.nas OUTPUT.ans
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Field k (from 0) of an 8-column card, as text.
std::string field(const char *line, std::size_t length, int k) {
    const std::size_t start = 8 + 8 * static_cast<std::size_t>(k);
    if (start >= length) return "";
    std::size_t n = length - start < 8 ? length - start : 8;
    return std::string(line + start, n);
}

long int_field(const char *line, std::size_t length, int k) {
    return std::strtol(field(line, length, k).c_str(), nullptr, 10);
}

double real_field(const char *line, std::size_t length, int k) {
    return std::strtod(field(line, length, k).c_str(), nullptr);
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_ansys_copy INPUT.nas OUTPUT.ans\n");
        return 2;
    }
    std::FILE *in = std::fopen(argv[1], "r");
    std::FILE *nodes = std::tmpfile();
    std::FILE *elements = std::tmpfile();
    std::FILE *out = std::fopen(argv[2], "w");
    if (!in || !nodes || !elements || !out) {
        std::fprintf(stderr, "make_ansys_copy: cannot open the files\n");
        return 1;
    }
    char line[512];
    long node_count = 0, element_count = 0;
    while (std::fgets(line, sizeof line, in)) {
        std::size_t length = std::strcspn(line, "\r\n");
        if (std::strncmp(line, "GRID    ", 8) == 0) {
            std::fprintf(nodes, "%9ld%9d%9d%21.13e%21.13e%21.13e\n", int_field(line, length, 0), 0,
                         0, real_field(line, length, 2), real_field(line, length, 3),
                         real_field(line, length, 4));
            ++node_count;
        } else if (std::strncmp(line, "CTETRA  ", 8) == 0 ||
                   std::strncmp(line, "CTRIA3  ", 8) == 0) {
            const int count = line[1] == 'T' && line[2] == 'E' ? 4 : 3;
            std::fprintf(elements, "%9d%9d%9d%9d%9d%9d%9d%9d%9d%9d%9ld", 1, 1, 1, 1, 0, 0, 0, 0,
                         count, 0, int_field(line, length, 0));
            for (int k = 0; k < count; ++k)
                std::fprintf(elements, "%9ld", int_field(line, length, 2 + k));
            std::fputc('\n', elements);
            ++element_count;
        }
    }
    std::fprintf(out, "/PREP7\nNBLOCK,6,SOLID,%9ld,%9ld\n(3i9,6e21.13e3)\n", node_count,
                 node_count);
    std::rewind(nodes);
    std::size_t n;
    while ((n = std::fread(line, 1, sizeof line, nodes)) > 0)
        std::fwrite(line, 1, n, out);
    std::fprintf(out, "N,R5.3,LOC,       -1,\nEBLOCK,19,SOLID,%9ld,%9ld\n(19i9)\n", element_count,
                 element_count);
    std::rewind(elements);
    while ((n = std::fread(line, 1, sizeof line, elements)) > 0)
        std::fwrite(line, 1, n, out);
    std::fprintf(out, "       -1\n");
    return std::fclose(out) == 0 && !std::ferror(in) ? 0 : 1;
}
