// Global vertex numbers for coincident element corners, and the check that
// every connected face has an element on its other side.
//
// A corner takes the number of the first corner (in element order, then
// corner order, among earlier elements only) that lies closer than 1e-4
// times the length of that element's first edge. To find it without
// comparing against every earlier corner, the corners of each finished
// element are put into a hash grid whose cell size is a power of two more
// than four times that element's tolerance (one grid per such size). A match
// is then less than a quarter cell away on each axis, so a corner only needs
// its own cell and the neighbour on the nearer side of each axis (4 cells in
// two dimensions, 8 in three) in each grid; it takes the smallest matching
// element and corner among them, which is the first one in order. A corner
// at the same place as an earlier one with a tolerance at least as wide is
// left out of the grid: the earlier one wins every search it could win.
#include "session.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

namespace vsk2kv {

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

std::uint64_t hash_key(const Cell_Key &k) {
    std::uint64_t h = static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.level));
    for (double v : {k.ix, k.iy, k.iz}) {
        h ^= bits(v) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
    }
    return h;
}

struct Entry {
    int element;
    int corner;
    int next;
};

// Open-addressing table from grid cell to the list of corners in it.
class Corner_Grid {
  public:
    Corner_Grid() { resize(1024); }

    void insert(const Cell_Key &key, int element, int corner) {
        if ((used_ + 1) * 2 > slots_.size()) resize(slots_.size() * 2);
        std::size_t i = find(key);
        if (heads_[i] < 0) {
            slots_[i] = key;
            ++used_;
        }
        entries_.push_back({element, corner, heads_[i]});
        heads_[i] = static_cast<int>(entries_.size()) - 1;
    }
    int head(const Cell_Key &key) const { return heads_[find(key)]; }
    const Entry &entry(int i) const { return entries_[static_cast<std::size_t>(i)]; }

  private:
    std::size_t find(const Cell_Key &key) const {
        std::size_t mask = slots_.size() - 1;
        std::size_t i = static_cast<std::size_t>(hash_key(key)) & mask;
        while (heads_[i] >= 0 && !(slots_[i] == key))
            i = (i + 1) & mask;
        return i;
    }
    void resize(std::size_t size) {
        std::vector<Cell_Key> old_slots = std::move(slots_);
        std::vector<int> old_heads = std::move(heads_);
        slots_.assign(size, Cell_Key{0, 0, 0, 0});
        heads_.assign(size, -1);
        for (std::size_t i = 0; i < old_heads.size(); ++i) {
            if (old_heads[i] < 0) continue;
            std::size_t j = find(old_slots[i]);
            slots_[j] = old_slots[i];
            heads_[j] = old_heads[i];
        }
    }

    std::vector<Cell_Key> slots_;
    std::vector<int> heads_;
    std::vector<Entry> entries_;
    std::size_t used_ = 0;
};

double cell_of(double v, double size) {
    return std::floor(v / size) + 0.0;
}

// A corner as element (1-based) and corner (0-based) number.
struct Corner_Ref {
    int element;
    int corner;
};

// The corners of the session as one flat table (x, y, z per corner) and the
// grids of the finished elements' corners, for the search of the first
// coincident earlier corner.
class Corner_Search {
  public:
    explicit Corner_Search(const Session &s)
        : dimension_(s.dimension), n_(static_cast<std::size_t>(s.corners())) {
        tolerance_.reserve(s.elements.size());
        xyz_.resize(s.elements.size() * n_ * 3);
        for (std::size_t e = 0; e < s.elements.size(); ++e)
            for (std::size_t j = 0; j < n_; ++j) {
                const Session_Element &el = s.elements[e];
                double *p = &xyz_[(e * n_ + j) * 3];
                p[0] = el.x[j];
                p[1] = el.y[j];
                p[2] = dimension_ == 3 ? el.z[j] : 0.0;
            }
    }

    // The first earlier corner (smallest element, then corner) closer to
    // corner j of element e than that corner's element tolerance, if any.
    std::optional<Corner_Ref> first_match(int e, int j) const {
        Corner_Ref best{std::numeric_limits<int>::max(), 0};
        const double *point = corner(e, j);
        for (int level : levels_)
            search_level(level, point, best);
        if (best.element == std::numeric_limits<int>::max()) return std::nullopt;
        return best;
    }

    // Element e is finished: its tolerance is recorded and its corners go
    // into the grid of its cell size.
    void add_element(int e) {
        double tol = 1e-4 * distance(corner(e, 0), corner(e, 1));
        tolerance_.push_back(tol);
        if (!(tol > 0 && std::isfinite(tol))) return;
        // Cells more than four times the tolerance: a match is less than a
        // quarter cell away on every axis, whatever the rounding.
        int level = std::ilogb(tol) + 3;
        bool known = false;
        for (int l : levels_)
            known = known || l == level;
        if (!known) levels_.push_back(level);
        double size = std::ldexp(1.0, level);
        for (std::size_t j = 0; j < n_; ++j) {
            const double *p = corner(e, static_cast<int>(j));
            Cell_Key key{level, cell_of(p[0], size), cell_of(p[1], size), cell_of(p[2], size)};
            if (!covered(key, p, tol)) grid_.insert(key, e, static_cast<int>(j));
        }
    }

  private:
    const double *corner(int e, int j) const {
        return &xyz_[(static_cast<std::size_t>(e - 1) * n_ + static_cast<std::size_t>(j)) * 3];
    }
    double tolerance(int e) const { return tolerance_[static_cast<std::size_t>(e - 1)]; }

    // The same arithmetic as corner_distance.
    double distance(const double *a, const double *b) const {
        double dx = a[0] - b[0], dy = a[1] - b[1];
        double sum = dx * dx + dy * dy;
        if (dimension_ == 3) {
            double dz = a[2] - b[2];
            sum += dz * dz;
        }
        return std::sqrt(sum);
    }

    // Narrows best to the matches in the grid of one level.
    void search_level(int level, const double *point, Corner_Ref &best) const {
        double size = std::ldexp(1.0, level);
        // A match lies less than a quarter cell from the corner on every
        // axis, so only the corner's cell and its neighbour on the nearer
        // side of each axis can hold it.
        double cell[3], other[3];
        for (int a = 0; a < 3; ++a) {
            cell[a] = cell_of(point[a], size);
            other[a] = cell[a] + (point[a] / size - cell[a] < 0.5 ? -1.0 : 1.0);
        }
        int z_cells = dimension_ == 3 ? 2 : 1;
        for (int bx = 0; bx < 2; ++bx)
            for (int by = 0; by < 2; ++by)
                for (int bz = 0; bz < z_cells; ++bz)
                    search_cell(Cell_Key{level, bx ? other[0] : cell[0], by ? other[1] : cell[1],
                                         bz ? other[2] : cell[2]},
                                point, best);
    }

    // Narrows best to the matches in one cell that come before it.
    void search_cell(const Cell_Key &key, const double *point, Corner_Ref &best) const {
        for (int i = grid_.head(key); i >= 0; i = grid_.entry(i).next) {
            const Entry &c = grid_.entry(i);
            if (c.element > best.element || (c.element == best.element && c.corner >= best.corner))
                continue;
            if (distance(point, corner(c.element, c.corner)) < tolerance(c.element))
                best = {c.element, c.corner};
        }
    }

    // An earlier corner at the very same place whose tolerance is at least
    // as wide matches every point this one matches, and comes first: the
    // new corner can never be chosen and stays out of the grid. So a stack
    // of identical elements keeps one entry per place, not one per element.
    bool covered(const Cell_Key &key, const double *p, double tol) const {
        for (int i = grid_.head(key); i >= 0; i = grid_.entry(i).next) {
            const Entry &c = grid_.entry(i);
            const double *q = corner(c.element, c.corner);
            if (q[0] == p[0] && q[1] == p[1] && q[2] == p[2] && tolerance(c.element) >= tol)
                return true;
        }
        return false;
    }

    int dimension_;
    std::size_t n_;                 // corners per element
    std::vector<double> xyz_;       // x, y, z per corner
    std::vector<double> tolerance_; // per finished element
    std::vector<int> levels_;       // grid levels in use
    Corner_Grid grid_;
};

// The elements at each vertex, in element order (one list, growing without
// a fixed capacity, with a start per vertex), and the last element and
// corner at each vertex as its representative.
void list_vertex_elements(Session &s, int vertex_count) {
    int n = s.corners();
    int count = static_cast<int>(s.elements.size());
    s.vertex_count = vertex_count;
    s.vertex_list_start.assign(static_cast<std::size_t>(vertex_count) + 1, 0);
    s.vertex_element.assign(static_cast<std::size_t>(vertex_count), 0);
    s.vertex_corner.assign(static_cast<std::size_t>(vertex_count), 0);
    for (const Session_Element &el : s.elements)
        for (int j = 0; j < n; ++j)
            ++s.vertex_list_start[static_cast<std::size_t>(el.vertex[j]) + 1];
    for (int v = 0; v < vertex_count; ++v)
        s.vertex_list_start[static_cast<std::size_t>(v) + 1] +=
            s.vertex_list_start[static_cast<std::size_t>(v)];
    s.vertex_elements.assign(static_cast<std::size_t>(s.vertex_list_start.back()), 0);
    std::vector<int> fill(s.vertex_list_start.begin(), s.vertex_list_start.end() - 1);
    for (int e = 1; e <= count; ++e) {
        const Session_Element &el = s.elements[static_cast<std::size_t>(e - 1)];
        for (int j = 0; j < n; ++j) {
            std::size_t v = static_cast<std::size_t>(el.vertex[j]);
            s.vertex_elements[static_cast<std::size_t>(fill[v]++)] = e;
            s.vertex_element[v] = e;
            s.vertex_corner[v] = j;
        }
    }
}

} // namespace

void number_vertices(Session &s) {
    int n = s.corners();
    int count = static_cast<int>(s.elements.size());
    Corner_Search search(s);
    int next_vertex = 0;
    for (int e = 1; e <= count; ++e) {
        Session_Element &el = s.elements[static_cast<std::size_t>(e - 1)];
        for (int j = 0; j < n; ++j) {
            if (auto match = search.first_match(e, j))
                el.vertex[j] =
                    s.elements[static_cast<std::size_t>(match->element - 1)].vertex[match->corner];
            else
                el.vertex[j] = next_vertex++;
        }
        search.add_element(e);
    }
    list_vertex_elements(s, next_vertex);
}

namespace {

bool in_list(const Session &s, int vertex, int element) {
    std::size_t v = static_cast<std::size_t>(vertex);
    for (int i = s.vertex_list_start[v]; i < s.vertex_list_start[v + 1]; ++i)
        if (s.vertex_elements[static_cast<std::size_t>(i)] == element) return true;
    return false;
}

} // namespace

void check_faces(const Session &s) {
    int faces = s.face_count();
    int per_face = s.face_vertices();
    for (std::size_t i = 0; i < s.elements.size(); ++i) {
        const Session_Element &el = s.elements[i];
        int e = static_cast<int>(i) + 1;
        for (int f = 1; f <= faces; ++f) {
            const std::string &code = el.condition[0][f - 1].code;
            if (code.empty() || code[0] != 'E') continue;
            const int *corners = face_corners(s.dimension, f);
            std::size_t v0 = static_cast<std::size_t>(el.vertex[corners[0]]);
            bool found = false;
            for (int k = s.vertex_list_start[v0]; k < s.vertex_list_start[v0 + 1] && !found; ++k) {
                int other = s.vertex_elements[static_cast<std::size_t>(k)];
                if (other == e) continue;
                bool all = true;
                for (int c = 1; c < per_face && all; ++c)
                    all = in_list(s, el.vertex[corners[c]], other);
                found = all;
            }
            if (!found)
                std::fprintf(stderr, "error; no matching face for: element %d face %d \n", e, f);
        }
    }
}

} // namespace vsk2kv
