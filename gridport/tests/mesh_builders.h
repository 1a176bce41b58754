// Small meshes for the tests of reference fixing, faces and the case
// writer: structured blocks of hexahedra (optionally split into wedges or
// tetrahedra) added through the model's operations or written as ANSYS
// archives, and a reader of the case files that the writer produces.
#pragma once

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gridport/core/mesh_model.h"

namespace gridport {

namespace gp_mesh {

// Every face of a model with its nodes and zone, in face order.
inline std::vector<Face_Data> face_list(const Mesh_Model &m) {
    std::vector<Face_Data> faces;
    for (int f = 0; f < m.face_count(); ++f)
        faces.push_back(m.Face_At(f));
    return faces;
}

enum class Split { hex, wedge, tet };

struct Block {
    int nx = 1, ny = 1, nz = 1;
    Split split = Split::hex;
    int first_node_id = 1;
    int first_element_id = 1;
};

inline int node_id(const Block &b, int i, int j, int k) {
    return b.first_node_id + i + (b.nx + 1) * (j + (b.ny + 1) * k);
}

struct Cell {
    int kind;
    std::vector<int> nodes; // ids
};

// The cells of a block, with node ids. A hexahedron is split into two
// wedges along its 0-2 diagonal, or into six tetrahedra round its 0-6
// diagonal.
inline std::vector<Cell> block_cells(const Block &b) {
    std::vector<Cell> cells;
    for (int k = 0; k < b.nz; ++k)
        for (int j = 0; j < b.ny; ++j)
            for (int i = 0; i < b.nx; ++i) {
                int h[8] = {node_id(b, i, j, k),
                            node_id(b, i + 1, j, k),
                            node_id(b, i + 1, j + 1, k),
                            node_id(b, i, j + 1, k),
                            node_id(b, i, j, k + 1),
                            node_id(b, i + 1, j, k + 1),
                            node_id(b, i + 1, j + 1, k + 1),
                            node_id(b, i, j + 1, k + 1)};
                if (b.split == Split::hex) {
                    cells.push_back({KIND_HEX, {h, h + 8}});
                } else if (b.split == Split::wedge) {
                    cells.push_back({KIND_WEDGE, {h[0], h[1], h[2], h[4], h[5], h[6]}});
                    cells.push_back({KIND_WEDGE, {h[0], h[2], h[3], h[4], h[6], h[7]}});
                } else {
                    static const int tets[6][4] = {{0, 1, 2, 6}, {0, 2, 3, 6}, {0, 3, 7, 6},
                                                   {0, 7, 4, 6}, {0, 4, 5, 6}, {0, 5, 1, 6}};
                    for (const auto &t : tets)
                        cells.push_back({KIND_TET, {h[t[0]], h[t[1]], h[t[2]], h[t[3]]}});
                }
            }
    return cells;
}

inline void add_block(Mesh_Model &model, const Block &b, double dx = 1.0) {
    for (int k = 0; k <= b.nz; ++k)
        for (int j = 0; j <= b.ny; ++j)
            for (int i = 0; i <= b.nx; ++i)
                model.Add_Node(node_id(b, i, j, k), i * dx, j * dx, k * dx);
    int id = b.first_element_id;
    for (Cell &c : block_cells(b))
        model.Add_Element(id++, c.kind, c.nodes.data());
}

// The block as an ANSYS archive of node and element commands.
inline std::string block_archive(const Block &b) {
    std::ostringstream text;
    for (int k = 0; k <= b.nz; ++k)
        for (int j = 0; j <= b.ny; ++j)
            for (int i = 0; i <= b.nx; ++i)
                text << "N," << node_id(b, i, j, k) << ',' << i << ',' << j << ',' << k << '\n';
    int id = b.first_element_id;
    for (const Cell &c : block_cells(b)) {
        text << "EN," << id++;
        // Wedges are written as hexahedra with repeated nodes, as the
        // archive's element command does.
        if (c.kind == KIND_WEDGE) {
            const auto &n = c.nodes;
            text << ',' << n[0] << ',' << n[1] << ',' << n[2] << ',' << n[2] << ',' << n[3] << ','
                 << n[4] << ',' << n[5] << ',' << n[5];
        } else {
            for (int n : c.nodes)
                text << ',' << n;
        }
        text << '\n';
    }
    return text.str();
}

// ---- Reading back a written case file --------------------------------------

struct Face_Record {
    int zone;
    std::vector<int> nodes; // node numbers (1-based)
    int c0, c1;
};

struct Zone_Header {
    int id, first, last, type, element_type;
};

struct Case_File {
    int dimension = 0;
    int declared_nodes = 0, declared_faces = 0, declared_cells = 0;
    std::vector<std::array<double, 3>> nodes;
    std::vector<Face_Record> faces;
    std::vector<Zone_Header> face_zones, cell_zones;
    std::vector<int> cell_types; // per cell number - 1 (from uniform or mixed zones)
    std::map<int, std::pair<std::string, std::string>> zone_names; // id -> (type, name)
    bool ok = false;
    std::string error;
};

inline Case_File parse_case(const std::string &text) {
    Case_File c;
    std::istringstream in(text);
    std::string line;
    auto fail = [&](const std::string &why) {
        c.error = why + " at: " + line;
        return c;
    };
    auto hexes = [](const std::string &s) {
        std::vector<int> v;
        std::istringstream f(s);
        std::string w;
        while (f >> w)
            v.push_back(static_cast<int>(std::stoul(w, nullptr, 16)));
        return v;
    };
    while (std::getline(in, line)) {
        unsigned a, b2, c3, d, e;
        if (std::sscanf(line.c_str(), "(2 %u)", &a) == 1 && line.rfind("(2 ", 0) == 0) {
            c.dimension = static_cast<int>(a);
        } else if (std::sscanf(line.c_str(), "(10 (0 1 %x 1))", &a) == 1) {
            c.declared_nodes = static_cast<int>(a);
        } else if (std::sscanf(line.c_str(), "(10 (%x 1 %x 1) (", &a, &b2) == 2) {
            for (unsigned i = 0; i < b2; ++i) {
                if (!std::getline(in, line)) return fail("short node section");
                std::array<double, 3> p{0, 0, 0};
                std::istringstream f(line);
                f >> p[0] >> p[1];
                if (c.dimension == 3) f >> p[2];
                c.nodes.push_back(p);
            }
            std::getline(in, line);
            if (line != "))") return fail("node section end");
        } else if (std::sscanf(line.c_str(), "(13 (0 1 %x 0))", &a) == 1) {
            c.declared_faces = static_cast<int>(a);
        } else if (std::sscanf(line.c_str(), "(13 (%x %x %x %x %x) (", &a, &b2, &c3, &d, &e) == 5) {
            c.face_zones.push_back({int(a), int(b2), int(c3), int(d), int(e)});
            for (unsigned n = b2; n <= c3; ++n) {
                if (!std::getline(in, line)) return fail("short face section");
                std::vector<int> v = hexes(line);
                std::size_t count = e == 0 ? (v.empty() ? 0 : static_cast<std::size_t>(v[0])) : e;
                std::size_t start = e == 0 ? 1 : 0;
                if (v.size() != start + count + 2) return fail("face record size");
                Face_Record r;
                r.zone = static_cast<int>(a);
                r.nodes.assign(v.begin() + static_cast<long>(start),
                               v.begin() + static_cast<long>(start + count));
                r.c0 = v[start + count];
                r.c1 = v[start + count + 1];
                c.faces.push_back(r);
            }
            std::getline(in, line);
            if (line != "))") return fail("face section end");
        } else if (std::sscanf(line.c_str(), "(12 (0 1 %x 0))", &a) == 1) {
            c.declared_cells = static_cast<int>(a);
        } else if (std::sscanf(line.c_str(), "(12 (%x %x %x %x %x)", &a, &b2, &c3, &d, &e) == 5) {
            c.cell_zones.push_back({int(a), int(b2), int(c3), int(d), int(e)});
            if (e != 0) {
                if (line.find(" (") != std::string::npos &&
                    line.find(" (", line.find(')')) != std::string::npos)
                    return fail("uniform cell zone with body");
                for (unsigned n = b2; n <= c3; ++n)
                    c.cell_types.push_back(static_cast<int>(e));
            } else {
                std::string body;
                while (std::getline(in, line)) {
                    body += line + "\n";
                    if (line.find(')') != std::string::npos) break;
                }
                std::vector<int> v = hexes(body.substr(0, body.find(')')));
                if (v.size() != c3 - b2 + 1) return fail("mixed cell body size");
                c.cell_types.insert(c.cell_types.end(), v.begin(), v.end());
            }
        } else if (line.rfind("(45 (", 0) == 0) {
            int id = 0;
            char type[300], name[300];
            if (std::sscanf(line.c_str(), "(45 (%d %299s %299[^)])())", &id, type, name) != 3)
                return fail("zone name line");
            c.zone_names[id] = {type, name};
        }
    }
    c.ok = true;
    return c;
}

struct Vec {
    double x, y, z;
};
inline Vec sub(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec cross(Vec a, Vec b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Checks a volume case file: every face has a first cell; every cell is
// closed by its faces (the area vectors, turned to point out of the cell,
// add up to zero); the right-hand normal of every face points into its first
// cell (in two dimensions the first cell lies to the left). Returns the
// problems found, empty when none.
inline std::string check_structure(const Case_File &c) {
    std::ostringstream problems;
    const int cells = c.declared_cells;
    std::vector<Vec> closure(static_cast<std::size_t>(cells), Vec{0, 0, 0});
    std::vector<Vec> centre(static_cast<std::size_t>(cells), Vec{0, 0, 0});
    std::vector<int> corner_count(static_cast<std::size_t>(cells), 0);
    auto point = [&](int n) {
        const auto &p = c.nodes[static_cast<std::size_t>(n - 1)];
        return Vec{p[0], p[1], p[2]};
    };
    // Area vector with the right-hand rule (2D: the normal to the left of
    // the edge, scaled by its length, so that it points into the first cell).
    auto area = [&](const Face_Record &f) {
        Vec a{0, 0, 0};
        if (f.nodes.size() == 2) {
            Vec d = sub(point(f.nodes[1]), point(f.nodes[0]));
            return Vec{-d.y, d.x, 0};
        }
        Vec o = point(f.nodes[0]);
        for (std::size_t k = 1; k + 1 < f.nodes.size(); ++k) {
            Vec t = cross(sub(point(f.nodes[k]), o), sub(point(f.nodes[k + 1]), o));
            a = {a.x + 0.5 * t.x, a.y + 0.5 * t.y, a.z + 0.5 * t.z};
        }
        return a;
    };
    for (const Face_Record &f : c.faces) {
        for (int n : f.nodes)
            if (n < 1 || n > static_cast<int>(c.nodes.size())) problems << "bad node " << n << "\n";
        if (f.c0 < 1 || f.c0 > cells) {
            problems << "face without first cell\n";
            continue;
        }
        if (f.c1 < 0 || f.c1 > cells) problems << "bad second cell\n";
        Vec a = area(f);
        auto add = [&](int cell, double sign) {
            Vec &s = closure[static_cast<std::size_t>(cell - 1)];
            s = {s.x + sign * a.x, s.y + sign * a.y, s.z + sign * a.z};
            for (int n : f.nodes) {
                Vec p = point(n);
                Vec &m = centre[static_cast<std::size_t>(cell - 1)];
                m = {m.x + p.x, m.y + p.y, m.z + p.z};
                ++corner_count[static_cast<std::size_t>(cell - 1)];
            }
        };
        // The right-hand normal points into c0, so out of c0 is -a.
        add(f.c0, -1);
        if (f.c1 > 0) add(f.c1, +1);
    }
    for (int i = 0; i < cells; ++i) {
        const Vec &s = closure[static_cast<std::size_t>(i)];
        if (std::fabs(s.x) + std::fabs(s.y) + std::fabs(s.z) > 1e-9)
            problems << "cell " << i + 1 << " not closed\n";
        if (corner_count[static_cast<std::size_t>(i)] == 0) problems << "cell without faces\n";
    }
    // Orientation: the centre of the first cell lies on the side the
    // right-hand normal points to.
    for (const Face_Record &f : c.faces) {
        if (f.c0 < 1 || f.c0 > cells) continue;
        const int k = corner_count[static_cast<std::size_t>(f.c0 - 1)];
        Vec m = centre[static_cast<std::size_t>(f.c0 - 1)];
        m = {m.x / k, m.y / k, m.z / k};
        Vec fc{0, 0, 0};
        for (int n : f.nodes) {
            Vec p = point(n);
            fc = {fc.x + p.x / f.nodes.size(), fc.y + p.y / f.nodes.size(),
                  fc.z + p.z / f.nodes.size()};
        }
        if (dot(area(f), sub(m, fc)) <= 0) problems << "face points out of its first cell\n";
    }
    return problems.str();
}

} // namespace gp_mesh

} // namespace gridport
