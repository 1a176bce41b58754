// Global vertex numbers for coincident element corners, and the check that
// every connected face has an element on its other side.
//
// A corner takes the number of the first corner (in element order, then
// corner order, among earlier elements only) that lies closer than 1e-4
// times the length of that element's first edge. To find it without
// comparing against every earlier corner, the corners of all elements are
// put into a hash grid whose cells are a power of two, 32 to 64 times their
// element's tolerance (one grid per such size), centred on its multiples. A
// match is then less than 1/16 of a cell away on each axis, so a corner
// only needs the cells of the points that far from it on either side of
// each axis: mostly its own cell alone. It takes the smallest matching
// corner before its element among them, which is the first one in order. A
// corner at the same place as an earlier one with a tolerance at least as
// wide is left out of the grid: the earlier one wins every search it could
// win.
//
// The grid is shared out among several tables by the hash of the cells,
// each filled in element order on a thread of its own; the searches then
// only read it and run on several threads, and the numbers are given in
// element order at the end.
#include "vsk2kv/session.h"

#include "vsk2kv/parallel_pieces.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

namespace vsk2kv {

namespace {

// Elements searched by one thread at least: fewer are not worth a thread.
constexpr std::size_t elements_per_piece = 5000;
// The level of an element in no grid.
constexpr int no_level = std::numeric_limits<int>::min();

} // namespace

double corner_distance(const Session &s, int e, int j, int k, int m) {
    const Session_Element &a = s.elements[static_cast<std::size_t>(e - 1)];
    const Session_Element &b = s.elements[static_cast<std::size_t>(k - 1)];
    double dx = static_cast<double>(a.x[j]) - static_cast<double>(b.x[m]);
    double dy = static_cast<double>(a.y[j]) - static_cast<double>(b.y[m]);
    double sum = dx * dx + dy * dy;
    if (s.dimension == 3) {
        double dz = static_cast<double>(a.z[j]) - static_cast<double>(b.z[m]);
        sum += dz * dz;
    }
    return std::sqrt(sum);
}

double match_tolerance(const Session &s, int k) {
    return 1e-4 * corner_distance(s, k, 0, k, 1);
}

namespace {

struct Cell_Key {
    int level;
    double ix, iy, iz;
    bool operator==(const Cell_Key &o) const {
        return level == o.level && ix == o.ix && iy == o.iy && iz == o.iz;
    }
};

std::uint64_t bits(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Spreads every bit of v over all bits of the result (the low bits pick
// the slot, and cell numbers differ mostly in their high bits).
std::uint64_t mix(std::uint64_t v) {
    v ^= v >> 33;
    v *= 0xff51afd7ed558ccdULL;
    v ^= v >> 33;
    v *= 0xc4ceb9fe1a85ec53ULL;
    v ^= v >> 33;
    return v;
}

// A grid cell with its hash: the low bits pick the slot of the cell in its
// table, the high bits the table.
struct Cell {
    Cell_Key key;
    std::uint64_t hash;
};

// The cell of a coordinate in cells of size 1 / per_unit (a power of two,
// so the product is the exact quotient): cells are centred on the multiples
// of their size, so that the corners of meshes on a regular lattice lie far
// from the cell borders.
double cell_of(double v, double per_unit) {
    return std::floor(v * per_unit + 0.5) + 0.0;
}

Cell make_cell(int level, double ix, double iy, double iz) {
    Cell c{{level, ix, iy, iz}, static_cast<std::uint64_t>(static_cast<std::uint32_t>(level))};
    for (double v : {ix, iy, iz})
        c.hash = mix(c.hash ^ bits(v));
    return c;
}

// The cells of one size, 2^level: the grid of the elements whose tolerance
// is about 2^(level - 6) (see Element_Grid).
struct Level {
    int level;
    double per_unit; // 2^-level, cells per unit of length
    double reach;    // 2^(level - 4), more than any match's distance on an axis
    explicit Level(int l)
        : level(l), per_unit(std::ldexp(1.0, -l)), reach(std::ldexp(1.0, l - 4)) {}
};

Cell cell_of_point(const Level &l, const double *p) {
    return make_cell(l.level, cell_of(p[0], l.per_unit), cell_of(p[1], l.per_unit),
                     cell_of(p[2], l.per_unit));
}

// A corner in the grid: its place (z is 0 in two dimensions), the tolerance
// of its element, and which corner it is.
struct Grid_Corner {
    double xyz[3];
    double tolerance;
    int element; // 1-based
    int corner;  // 0-based
};

// An earlier corner at the very same place whose tolerance is at least as
// wide matches every point corner c matches, and comes first: c can never
// be chosen and stays out of the grid. So a stack of identical elements
// keeps one entry per place, not one per element.
bool covers(const Grid_Corner &earlier, const Grid_Corner &c) {
    return earlier.xyz[0] == c.xyz[0] && earlier.xyz[1] == c.xyz[1] && earlier.xyz[2] == c.xyz[2] &&
           earlier.tolerance >= c.tolerance;
}

// Open-addressing table from grid cell to the corners in it. It is filled
// in element and corner order; finish() then lays the corners of each cell
// side by side in that order, for the searches.
class Corner_Grid {
  public:
    explicit Corner_Grid(std::size_t expected_cells) {
        std::size_t size = 1024;
        while (size < 2 * expected_cells)
            size *= 2;
        slots_.resize(size);
    }

    // Adds corner c to its cell, unless an earlier corner there covers it.
    // Returns the entry of c, or of the corner that covers it.
    int add(const Cell &cell, const Grid_Corner &c) {
        if ((used_ + 1) * 2 > slots_.size()) resize(slots_.size() * 2);
        Slot &slot = slots_[find(cell)];
        if (slot.size == 0) {
            slot.key = cell.key;
            slot.hash = cell.hash;
            ++used_;
        }
        for (int i = slot.first; i >= 0; i = next_[static_cast<std::size_t>(i)])
            if (covers(corners_[static_cast<std::size_t>(i)], c)) return i;
        corners_.push_back(c);
        next_.push_back(slot.first);
        slot.first = static_cast<int>(corners_.size()) - 1;
        ++slot.size;
        return slot.first;
    }

    // Makes the corners of each cell one run, in the order of insertion.
    // Returns the new entry of every entry.
    std::vector<int> finish() {
        std::vector<Grid_Corner> runs(corners_.size());
        std::vector<int> moved(corners_.size());
        int start = 0;
        for (Slot &slot : slots_) {
            if (slot.size == 0) continue;
            int at = start + slot.size;
            for (int i = slot.first; i >= 0; i = next_[static_cast<std::size_t>(i)]) {
                moved[static_cast<std::size_t>(i)] = --at;
                runs[static_cast<std::size_t>(at)] = corners_[static_cast<std::size_t>(i)];
            }
            slot.first = start;
            start += slot.size;
        }
        corners_ = std::move(runs);
        next_ = std::vector<int>();
        return moved;
    }

    std::size_t size() const { return corners_.size(); }
    const Grid_Corner &entry(std::size_t i) const { return corners_[i]; }

    // After finish: the corners of a cell, in element and corner order.
    std::pair<const Grid_Corner *, const Grid_Corner *> corners_in(const Cell &cell) const {
        const Slot &slot = slots_[find(cell)];
        if (slot.size == 0) return {nullptr, nullptr};
        const Grid_Corner *first = &corners_[static_cast<std::size_t>(slot.first)];
        return {first, first + slot.size};
    }

  private:
    struct Slot {
        Cell_Key key{0, 0, 0, 0};
        std::uint64_t hash = 0;
        int first = -1; // while filling the last corner added, after finish the first
        int size = 0;   // corners in the cell; 0 for a free slot
    };

    std::size_t find(const Cell &cell) const {
        std::size_t mask = slots_.size() - 1;
        std::size_t i = static_cast<std::size_t>(cell.hash) & mask;
        while (slots_[i].size != 0 && !(slots_[i].hash == cell.hash && slots_[i].key == cell.key))
            i = (i + 1) & mask;
        return i;
    }
    void resize(std::size_t size) {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(size, Slot());
        for (const Slot &slot : old)
            if (slot.size != 0) slots_[find(Cell{slot.key, slot.hash})] = slot;
    }

    std::vector<Slot> slots_;
    std::vector<Grid_Corner> corners_;
    std::vector<int> next_; // while filling: the corner added before in the same cell
    std::size_t used_ = 0;
};

// A corner as element (1-based) and corner (0-based) number.
struct Corner_Ref {
    int element;
    int corner;
};

// The tolerance of an element and the level of its grid, whose cells are 32
// to 64 times the tolerance: a match is less than 1/32 of a cell away on
// every axis, less than 1/16 whatever the rounding. Elements whose
// tolerance is not a positive number are in no grid.
struct Element_Grid {
    double tolerance;
    int level; // index in Corner_Search::levels_, -1 when in no grid
};

// The grids of the corners of all elements, for the search of the first
// coincident earlier corner of any corner. The cells are shared out among
// several tables by their hash; each table is filled in element order on a
// thread of its own, and the searches only read them.
//
// The first match of a corner depends only on its place and its element:
// it is the first corner (of any element) that matches the place, when that
// one comes from an earlier element, and none otherwise. So the search is
// made once per entry of the grid, and a corner takes the result of the
// entry at its place (itself, or the earlier corner that covers it).
class Corner_Search {
  public:
    explicit Corner_Search(const Session &s) : s_(s), n_(s.corners()) {
        measure_elements();
        fill_tables();
        search_entries();
    }

    // The first earlier corner (smallest element, then corner) closer to
    // corner j of element e than that corner's element tolerance, if any.
    std::optional<Corner_Ref> first_match(int e, int j) const {
        const int entry = entry_of_[flat(e, j)];
        Corner_Ref first;
        if (entry >= 0) {
            first = first_of_[table_of_corner_[flat(e, j)]][static_cast<std::size_t>(entry)];
        } else {
            double point[3];
            place(e, j, point);
            first = first_at(point, e);
        }
        if (first.element >= e) return std::nullopt;
        return first;
    }

  private:
    std::size_t flat(int e, int j) const {
        return static_cast<std::size_t>(e - 1) * static_cast<std::size_t>(n_) +
               static_cast<std::size_t>(j);
    }

    // Corner j of element e as doubles; z is 0 in two dimensions.
    void place(int e, int j, double *p) const {
        const Session_Element &el = s_.elements[static_cast<std::size_t>(e - 1)];
        p[0] = el.x[j];
        p[1] = el.y[j];
        p[2] = s_.dimension == 3 ? el.z[j] : 0.0;
    }

    // The first corner before element e (any, when e is the largest int)
    // that matches point; element is the largest int when there is none.
    Corner_Ref first_at(const double *point, int e) const {
        Corner_Ref best{std::numeric_limits<int>::max(), 0};
        for (const Level &level : levels_)
            search_level(level, point, e, best);
        return best;
    }

    // The tolerance and grid level of every element, and the levels in use.
    void measure_elements() {
        grid_of_.resize(s_.elements.size());
        std::vector<int> level_of(s_.elements.size());
        std::vector<Piece> pieces = split_into_pieces(s_.elements.size(), elements_per_piece);
        parallel::for_each_piece(pieces.size(), [&](std::size_t p) {
            for (std::size_t i = pieces[p].begin; i < pieces[p].end; ++i) {
                double first[3], second[3];
                place(static_cast<int>(i) + 1, 0, first);
                place(static_cast<int>(i) + 1, 1, second);
                double tol = 1e-4 * distance(first, second);
                grid_of_[i].tolerance = tol;
                level_of[i] = tol > 0 && std::isfinite(tol) ? std::ilogb(tol) + 6 : no_level;
            }
        });
        for (std::size_t i = 0; i < grid_of_.size(); ++i) {
            grid_of_[i].level = -1;
            if (level_of[i] == no_level) continue;
            auto known = std::find_if(levels_.begin(), levels_.end(),
                                      [&](const Level &l) { return l.level == level_of[i]; });
            grid_of_[i].level = static_cast<int>(known - levels_.begin());
            if (known == levels_.end()) levels_.emplace_back(level_of[i]);
        }
    }

    // The table of a cell, from the high bits of its hash.
    std::size_t table_of(const Cell &cell) const {
        return static_cast<std::size_t>(((cell.hash >> 32) * tables_.size()) >> 32);
    }

    // Each table takes the corners of its cells in element and corner order;
    // every corner in a grid learns its entry.
    void fill_tables() {
        const std::size_t count = s_.elements.size();
        std::vector<Piece> pieces = split_into_pieces(count, elements_per_piece);
        const std::size_t tables = std::min<std::size_t>(pieces.size(), 64);
        tables_.assign(tables, Corner_Grid(count / tables));
        table_of_corner_.assign(count * static_cast<std::size_t>(n_), 0);
        entry_of_.assign(count * static_cast<std::size_t>(n_), -1);
        parallel::for_each_piece(pieces.size(), [&](std::size_t p) {
            for (std::size_t i = pieces[p].begin; i < pieces[p].end; ++i)
                for (int j = 0; j < n_; ++j)
                    if (grid_of_[i].level >= 0)
                        table_of_corner_[flat(static_cast<int>(i) + 1, j)] =
                            static_cast<unsigned char>(table_of(corner_cell(i, j)));
        });
        parallel::for_each_piece(tables, [&](std::size_t t) {
            std::vector<std::size_t> members; // the corners of this table, in order
            for (std::size_t i = 0; i < count; ++i) {
                if (grid_of_[i].level < 0) continue;
                for (int j = 0; j < n_; ++j) {
                    const int e = static_cast<int>(i) + 1;
                    if (table_of_corner_[flat(e, j)] != t) continue;
                    Grid_Corner c{{0, 0, 0}, grid_of_[i].tolerance, e, j};
                    place(e, j, c.xyz);
                    entry_of_[flat(e, j)] = tables_[t].add(corner_cell(i, j), c);
                    members.push_back(flat(e, j));
                }
            }
            std::vector<int> moved = tables_[t].finish();
            for (std::size_t m : members)
                entry_of_[m] = moved[static_cast<std::size_t>(entry_of_[m])];
        });
    }

    // The first match of the place of every entry of every table, among all
    // corners.
    void search_entries() {
        first_of_.resize(tables_.size());
        parallel::for_each_piece(tables_.size(), [&](std::size_t t) {
            first_of_[t].resize(tables_[t].size());
            for (std::size_t k = 0; k < tables_[t].size(); ++k)
                first_of_[t][k] =
                    first_at(tables_[t].entry(k).xyz, std::numeric_limits<int>::max());
        });
    }

    // The cell of corner j of element i (0-based) in its element's grid.
    Cell corner_cell(std::size_t i, int j) const {
        double p[3];
        place(static_cast<int>(i) + 1, j, p);
        return cell_of_point(levels_[static_cast<std::size_t>(grid_of_[i].level)], p);
    }

    // The same arithmetic as corner_distance.
    double distance(const double *a, const double *b) const {
        double dx = a[0] - b[0], dy = a[1] - b[1];
        double sum = dx * dx + dy * dy;
        if (s_.dimension == 3) {
            double dz = a[2] - b[2];
            sum += dz * dz;
        }
        return std::sqrt(sum);
    }

    // Narrows best to the matches of element e's corner at point in the
    // grid of one level.
    void search_level(const Level &level, const double *point, int e, Corner_Ref &best) const {
        // A match lies less than reach from the corner on every axis, so
        // only the cells of the points that far on either side can hold it
        // (the cell of a coordinate never decreases as it grows).
        double cells[3][3];
        int count[3];
        for (int a = 0; a < 3; ++a) {
            double cell = cell_of(point[a], level.per_unit);
            double below = cell_of(point[a] - level.reach, level.per_unit);
            double above = cell_of(point[a] + level.reach, level.per_unit);
            count[a] = 0;
            cells[a][count[a]++] = cell;
            if (below != cell) cells[a][count[a]++] = below;
            if (above != cell) cells[a][count[a]++] = above;
        }
        if (s_.dimension == 2) count[2] = 1;
        for (int x = 0; x < count[0]; ++x)
            for (int y = 0; y < count[1]; ++y)
                for (int z = 0; z < count[2]; ++z)
                    search_cell(make_cell(level.level, cells[0][x], cells[1][y], cells[2][z]),
                                point, e, best);
    }

    // Narrows best to the first match in one cell that comes before both
    // element e and best. The cell's corners are in order, so the search
    // ends at the first match or the first corner that is not before them.
    void search_cell(const Cell &cell, const double *point, int e, Corner_Ref &best) const {
        auto [c, end] = tables_[table_of(cell)].corners_in(cell);
        for (; c != end; ++c) {
            if (c->element >= e || c->element > best.element ||
                (c->element == best.element && c->corner >= best.corner))
                return;
            if (distance(point, c->xyz) < c->tolerance) {
                best = {c->element, c->corner};
                return;
            }
        }
    }

    const Session &s_;
    int n_;                             // corners per element
    std::vector<Element_Grid> grid_of_; // per element
    std::vector<Level> levels_;         // grid levels in use
    std::vector<Corner_Grid> tables_;
    std::vector<unsigned char> table_of_corner_;    // per corner: its table
    std::vector<int> entry_of_;                     // per corner: its entry there, -1 for none
    std::vector<std::vector<Corner_Ref>> first_of_; // per table and entry: the first match
};

// For every corner (element by element) the flat number (element - 1) *
// corners + corner of the first earlier corner it coincides with, or -1.
// The searches of pieces of elements run at once.
std::vector<int> first_matches(const Session &s) {
    const Corner_Search search(s);
    const std::size_t n = static_cast<std::size_t>(s.corners());
    std::vector<int> match(s.elements.size() * n, -1);
    std::vector<Piece> pieces = split_into_pieces(s.elements.size(), elements_per_piece);
    parallel::for_each_piece(pieces.size(), [&](std::size_t p) {
        for (std::size_t i = pieces[p].begin; i < pieces[p].end; ++i)
            for (std::size_t j = 0; j < n; ++j)
                if (auto m = search.first_match(static_cast<int>(i) + 1, static_cast<int>(j)))
                    match[i * n + j] = (m->element - 1) * static_cast<int>(n) + m->corner;
    });
    return match;
}

// The elements at each vertex, in element order (one list, growing without
// a fixed capacity, with a start per vertex), and the last element and
// corner at each vertex as its representative; number holds the vertex of
// every corner, element by element.
void list_vertex_elements(Session &s, const std::vector<int> &number, int vertex_count) {
    const std::size_t n = static_cast<std::size_t>(s.corners());
    s.vertex_count = vertex_count;
    s.vertex_list_start.assign(static_cast<std::size_t>(vertex_count) + 1, 0);
    s.vertex_element.assign(static_cast<std::size_t>(vertex_count), 0);
    s.vertex_corner.assign(static_cast<std::size_t>(vertex_count), 0);
    for (int v : number)
        ++s.vertex_list_start[static_cast<std::size_t>(v) + 1];
    for (int v = 0; v < vertex_count; ++v)
        s.vertex_list_start[static_cast<std::size_t>(v) + 1] +=
            s.vertex_list_start[static_cast<std::size_t>(v)];
    s.vertex_elements.assign(static_cast<std::size_t>(s.vertex_list_start.back()), 0);
    std::vector<int> fill(s.vertex_list_start.begin(), s.vertex_list_start.end() - 1);
    for (std::size_t c = 0; c < number.size(); ++c) {
        std::size_t v = static_cast<std::size_t>(number[c]);
        int e = static_cast<int>(c / n) + 1;
        s.vertex_elements[static_cast<std::size_t>(fill[v]++)] = e;
        s.vertex_element[v] = e;
        s.vertex_corner[v] = static_cast<int>(c % n);
    }
}

} // namespace

// A corner takes the number of its first match, or the next new number;
// the numbers are made in one flat array (a match always comes before the
// corner), then copied into the elements in pieces at once.
void number_vertices(Session &s) {
    std::vector<int> number = first_matches(s);
    int next_vertex = 0;
    for (int &m : number)
        m = m >= 0 ? number[static_cast<std::size_t>(m)] : next_vertex++;
    const std::size_t n = static_cast<std::size_t>(s.corners());
    std::vector<Piece> pieces = split_into_pieces(s.elements.size(), elements_per_piece);
    parallel::for_each_piece(pieces.size(), [&](std::size_t p) {
        for (std::size_t i = pieces[p].begin; i < pieces[p].end; ++i)
            std::copy_n(&number[i * n], n, s.elements[i].vertex);
    });
    list_vertex_elements(s, number, next_vertex);
}

namespace {

bool in_list(const Session &s, int vertex, int element) {
    std::size_t v = static_cast<std::size_t>(vertex);
    for (int i = s.vertex_list_start[v]; i < s.vertex_list_start[v + 1]; ++i)
        if (s.vertex_elements[static_cast<std::size_t>(i)] == element) return true;
    return false;
}

} // namespace

namespace {

// Whether connected face f (1-based) of element e has an element on its
// other side: another element at all the face's vertices.
bool has_matching_face(const Session &s, int e, int f) {
    const Session_Element &el = s.elements[static_cast<std::size_t>(e - 1)];
    const int *corners = face_corners(s.dimension, f);
    std::size_t v0 = static_cast<std::size_t>(el.vertex[corners[0]]);
    for (int k = s.vertex_list_start[v0]; k < s.vertex_list_start[v0 + 1]; ++k) {
        int other = s.vertex_elements[static_cast<std::size_t>(k)];
        if (other == e) continue;
        bool all = true;
        for (int c = 1; c < s.face_vertices() && all; ++c)
            all = in_list(s, el.vertex[corners[c]], other);
        if (all) return true;
    }
    return false;
}

} // namespace

// The faces are checked in pieces of elements at once; the warnings are
// then written in element and face order.
void check_faces(const Session &s) {
    const std::size_t faces = static_cast<std::size_t>(s.face_count());
    std::vector<unsigned char> unmatched(s.elements.size() * faces, 0);
    std::vector<Piece> pieces = split_into_pieces(s.elements.size(), elements_per_piece);
    parallel::for_each_piece(pieces.size(), [&](std::size_t p) {
        for (std::size_t i = pieces[p].begin; i < pieces[p].end; ++i)
            for (std::size_t f = 0; f < faces; ++f) {
                const Condition_Code &code = s.elements[i].condition[0][f].code;
                if (code.empty() || code[0] != 'E') continue;
                unmatched[i * faces + f] =
                    !has_matching_face(s, static_cast<int>(i) + 1, static_cast<int>(f) + 1);
            }
    });
    for (std::size_t n = 0; n < unmatched.size(); ++n)
        if (unmatched[n])
            std::fprintf(stderr, "error; no matching face for: element %zu face %zu \n",
                         n / faces + 1, n % faces + 1);
}

} // namespace vsk2kv
