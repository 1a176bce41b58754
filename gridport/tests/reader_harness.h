// The shared harness of the reader tests: a reader run through the reader
// table on given text or bytes, and the rows that compare what it stored.
//
//   Run_Options o;                       // the options of the run
//   gp_reader::Reader_Run r("ANSYS", "N,1,0,0,0\n", o);
//   EXPECT_EQ(r.result, 1);
//   EXPECT_EQ(r.messages, "");           // everything on the error stream
//   EXPECT_EQ(gp_reader::node_rows(r.model), (std::vector<gp_reader::Node_Row>{{1, 0, 0, 0}}));
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gridport/driver.h"
#include "gridport/formats.h"

namespace gridport {

namespace gp_reader {

struct Node_Row {
    int id;
    double x, y, z;
    bool operator==(const Node_Row &o) const {
        return id == o.id && x == o.x && y == o.y && z == o.z;
    }
};

// The element's node ids: Kind_Nodes(kind) of them.
struct Element_Row {
    int id;
    int kind;
    std::vector<int> nodes;
    bool operator==(const Element_Row &o) const {
        return id == o.id && kind == o.kind && nodes == o.nodes;
    }
};

struct Group_Row {
    int id;
    std::string name;
    std::vector<std::pair<int, int>> members; // (member kind, index)
    bool operator==(const Group_Row &o) const {
        return id == o.id && name == o.name && members == o.members;
    }
};

inline void PrintTo(const Node_Row &n, std::ostream *os) {
    *os << "{" << n.id << ", " << n.x << ", " << n.y << ", " << n.z << "}";
}
inline void PrintTo(const Element_Row &e, std::ostream *os) {
    *os << "{" << e.id << ", kind " << e.kind << ",";
    for (int n : e.nodes)
        *os << " " << n;
    *os << "}";
}
inline void PrintTo(const Group_Row &g, std::ostream *os) {
    *os << "{" << g.id << " " << g.name << ":";
    for (auto [k, i] : g.members)
        *os << " " << k << "/" << i;
    *os << "}";
}

inline std::vector<Node_Row> node_rows(const Mesh_Model &m) {
    std::vector<Node_Row> rows;
    for (const Node &n : m.nodes)
        rows.push_back({n.id, n.x, n.y, n.z});
    return rows;
}

inline std::vector<Element_Row> element_rows(const Mesh_Model &m) {
    std::vector<Element_Row> rows;
    for (const Element &e : m.elements)
        rows.push_back({e.id, e.kind,
                        std::vector<int>(e.nodes.begin(), e.nodes.begin() + Kind_Nodes(e.kind))});
    return rows;
}

inline std::vector<Group_Row> group_rows(const Mesh_Model &m) {
    std::vector<Group_Row> rows;
    for (const Group &g : m.groups) {
        Group_Row row{g.id, g.name, {}};
        for (const Member &mb : Listed_Members(g))
            row.members.push_back({mb.member_kind, mb.index});
        rows.push_back(row);
    }
    return rows;
}

// The row of the reader table with that name; -1 when there is none.
inline int reader_row(const char *format) {
    for (int row = 0; row < READER_COUNT; ++row)
        if (std::strcmp(reader_table[row].name, format) == 0) return row;
    return -1;
}

// One run of the named reader (through its table row) on the given bytes
// (text or binary) with the given options, on a fresh model. reader_index
// of the options is set to the row. Holds the options, the model as the
// reader left it, the read operation's result and all that was written on
// the error stream.
class Reader_Run {
  public:
    Reader_Run(const char *format, std::string_view bytes, const Run_Options &run_options)
        : options(run_options) {
        options.reader_index = reader_row(format);
        EXPECT_GE(options.reader_index, 0) << "no reader row " << format;
        if (options.reader_index < 0) return;
        Reader_Input in;
        in.open_text(bytes);
        testing::internal::CaptureStderr();
        result = run_reader(in, model, options);
        messages = testing::internal::GetCapturedStderr();
    }
    Reader_Run(const Reader_Run &) = delete;
    Reader_Run &operator=(const Reader_Run &) = delete;

    Run_Options options;
    Mesh_Model model{options};
    int result = 0;
    std::string messages;
};

} // namespace gp_reader

} // namespace gridport
