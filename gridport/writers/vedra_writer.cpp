// The VEDRA7 writer: the title block, the nodes, and one file group per
// group of the model and element kind, after the zones are linked (no faces
// are made: the file holds elements only).
#include <cstdio>
#include <cstring>
#include <ctime>

#include "converters/casefile/number_text.h"
#include "gridport/core/stages.h"
#include "gridport/core/vedra_geometry.h"
#include "gridport/writers/writers.h"

namespace gridport {

namespace {

// The kinds in the order of the file groups of one model group.
constexpr int KIND_ORDER[] = {KIND_LINE, KIND_TRI,   KIND_QUAD,   KIND_TET,
                              KIND_HEX,  KIND_WEDGE, KIND_PYRAMID};

// Model node positions of a hexahedron and a pyramid in the file's order.
constexpr int HEX_ORDER[8] = {0, 1, 4, 5, 3, 2, 7, 6};
constexpr int PYRAMID_ORDER[5] = {0, 1, 3, 2, 4};

// value right-aligned in width columns ("%<width>d").
void put_int(fileio::Output_File &out, int value, int width) {
    char text[24];
    char *end = casefile::format_dec(text, value);
    for (long pad = width - (end - text); pad > 0; --pad)
        out.put(' ');
    out.put(std::string_view(text, static_cast<std::size_t>(end - text)));
}

int kind_count_in(const Mesh_Model &model, const Group &g, int kind) {
    int count = 0;
    for (int e : model.Zone_Elements(g))
        if (model.elements[static_cast<std::size_t>(e)].kind == kind) ++count;
    return count;
}

int file_group_count(const Mesh_Model &model) {
    int count = 0;
    for (const Group &g : model.groups)
        for (int kind : KIND_ORDER)
            if (kind_count_in(model, g, kind) > 0) ++count;
    return count;
}

void put_title(fileio::Output_File &out, const Mesh_Model &model, const Run_Options &options,
               const char *read_format_name, const std::tm &when) {
    out.put("** VEDRA NEUTRAL FILE\n");
    out.printf("%s to VEDRA7\n", read_format_name);
    out.printf("VERSION   %5.2f\n", 7.0);
    char date[10] = "", time[10] = "";
    if (std::strftime(date, sizeof date, "%d-%b-%y", &when) == 0) date[0] = '\0';
    if (std::strftime(time, sizeof time, "%H:%M:%S", &when) == 0) time[0] = '\0';
    out.printf("%10s  %10s\n", date, time);
    out.put("   NO. OF NODES   NO. ELEMENTS NO. ELT GROUPS          NDFCD          NDFVL\n");
    out.printf("%15d%15d%15d%15d%15d\n", model.node_count(), model.element_count(),
               file_group_count(model), options.dimension, options.dimension);
    out.put("   STEADY/TRANS     TURB. FLAG FREE SURF FLAG    COMPR. FLAG   RESULTS ONLY\n");
    out.printf("%15d%15d%15d%15d%15d\n", 0, 0, 0, 0, 0);
    out.put("TEMPERATURE/SPECIES FLAGS\n");
    out.printf("%2d", 0);
    for (int k = 0; k < 15; ++k)
        out.put(" 0");
    out.put('\n');
    out.put("PRESSURE FLAGS - IDCTS, IPENY MPDF\n");
    out.printf("%10d%10d%10d\n", 1, 1, 0);
}

void put_nodes(fileio::Output_File &out, const Mesh_Model &model, const Run_Options &options) {
    out.put("NODAL COORDINATES\n");
    for (int i = 0; i < model.node_count(); ++i) {
        const Node &n = model.nodes[static_cast<std::size_t>(i)];
        put_int(out, i + 1, 10);
        out.put_e(n.x, 20, 10);
        out.put_e(n.y, 20, 10);
        if (options.dimension == 3) out.put_e(n.z, 20, 10);
        out.put('\n');
    }
}

// The element's nodes as file node numbers (index + 1; 0 for a node that
// no node of the model has), in the file's order.
void put_element_nodes(fileio::Output_File &out, const Element &e) {
    const int count = Kind_Nodes(e.kind);
    for (int k = 0; k < count; ++k) {
        int position = k;
        if (e.kind == KIND_HEX) position = HEX_ORDER[k];
        if (e.kind == KIND_PYRAMID) position = PYRAMID_ORDER[k];
        put_int(out, e.nodes[static_cast<std::size_t>(position)] + 1, 8);
    }
}

// One file group: the elements of one kind of a model group, in the order
// of the group's element list. number counts the elements of the file.
void put_file_group(fileio::Output_File &out, const Mesh_Model &model, const Run_Options &options,
                    const Group &g, int kind, int count, int file_group, int &number) {
    const int code = VEDRA_GEOMETRY[kind];
    const int type = options.surface || Kind_Dimension(kind) == options.dimension ? code : 17;
    out.printf("GROUP:%9d ELEMENTS:%10d NODES:   %10d GEOMETRY:%5d TYPE:%4d\n", file_group, count,
               Kind_Nodes(kind), code, type);
    out.printf("ENTITY NAME:   %s\n", g.name.c_str());
    for (int e : model.Zone_Elements(g)) {
        const Element &element = model.elements[static_cast<std::size_t>(e)];
        if (element.kind != kind) continue;
        put_int(out, ++number, 8);
        put_element_nodes(out, element);
        out.put('\n');
    }
}

void put_groups(fileio::Output_File &out, const Mesh_Model &model, const Run_Options &options) {
    out.put("ELEMENT GROUPS\n");
    int file_group = 0;
    int number = 0;
    for (const Group &g : model.groups) {
        for (int kind : KIND_ORDER) {
            const int count = kind_count_in(model, g, kind);
            if (count > 0)
                put_file_group(out, model, options, g, kind, count, ++file_group, number);
        }
    }
}

} // namespace

int Prepare_Vedra(Mesh_Model &model, const Run_Options &options) {
    if (options.verbose) std::fputs("\n  writing VEDRA7 Neutral file ...", stderr);
    return Prepare_Zones(model, options);
}

int Write_Vedra_Dated(fileio::Output_File &out, Mesh_Model &model, const Run_Options &options,
                      const char *read_format_name, const std::tm &when) {
    put_title(out, model, options, read_format_name, when);
    put_nodes(out, model, options);
    out.put("BOUNDARY CONDITIONS\n");
    out.put("         0         0         0     0.0\n");
    put_groups(out, model, options);
    if (options.verbose) std::fputs(" file successfully written.\n", stderr);
    return 1;
}

int Write_Vedra(fileio::Output_File &out, Mesh_Model &model, const Run_Options &options,
                const char *read_format_name) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) local = std::tm{};
    return Write_Vedra_Dated(out, model, options, read_format_name, local);
}

} // namespace gridport
