// Zone keys of the structured grid: the conversion of cell-type codes into
// keys, and the names and types of the zones of each key.
#include "kv42vux4/cell_zones.h"

#include <numeric>
#include <unordered_map>
#include <vector>

#include "kv42vux4/case_statuses.h"
#include "kv42vux4/messages.h"

namespace kv42vux4 {

void reset_zone_tables(Structured_Model &model) {
    model.zone_in_use.fill(0);
    model.pressure.fill(0);
    model.conducting.fill(0);
    model.conducting_walls_present = false;
    model.temperature_active = false;
    model.pressure_cell_met = false;
    model.zone_in_use[key_fluid] = 1;
    model.settings_zone_count = 1;
}

namespace {

// Renumbering of the zone numbers of one cell-type code. Renumbering n to m
// changes every cell of the code whose current number is n, the cells
// already treated included; doing that by a sweep over the grid for every
// renumbering would be quadratic, so the current number of a cell is kept as
// a class of equal numbers (union by moving) and the array is written once at
// the end.
class Renumbering {
  public:
    // Registers a number read from the file, before the cells are treated,
    // so that a renumbering reaches the cells not yet treated as well.
    void add_original(int n) {
        if (original_.count(n) != 0) return;
        int c = new_class(n);
        original_.emplace(n, c);
        live_.emplace(n, c);
    }
    // The class of the cells whose number read from the file is n.
    int class_of_original(int n) {
        add_original(n);
        return find(original_.find(n)->second);
    }
    int current(int cls) { return value_[static_cast<std::size_t>(find(cls))]; }
    // Every cell whose current number is `from` gets the number `to`.
    void change(int from, int to) {
        if (from == to) return;
        auto source = live_.find(from);
        if (source == live_.end()) return;
        int moving = find(source->second);
        live_.erase(source);
        auto target = live_.find(to);
        if (target == live_.end()) {
            value_[static_cast<std::size_t>(moving)] = to;
            live_.emplace(to, moving);
        } else {
            parent_[static_cast<std::size_t>(moving)] = find(target->second);
        }
    }
    bool used() const { return !parent_.empty(); }
    // The current number of a cell whose number read from the file is n.
    int resolve(int n) {
        auto found = original_.find(n);
        return found == original_.end() ? n : current(found->second);
    }

  private:
    int new_class(int n) {
        int c = static_cast<int>(parent_.size());
        parent_.push_back(c);
        value_.push_back(n);
        return c;
    }
    int find(int c) {
        while (parent_[static_cast<std::size_t>(c)] != c) {
            int up = parent_[static_cast<std::size_t>(c)];
            parent_[static_cast<std::size_t>(c)] = parent_[static_cast<std::size_t>(up)];
            c = up;
        }
        return c;
    }
    std::vector<int> parent_, value_;
    std::unordered_map<int, int> original_; // number read -> class
    std::unordered_map<int, int> live_;     // current number -> class
};

std::string three(std::int64_t n) {
    return right_aligned(n, 3);
}

void renumber_line(int from, int to) {
    print_line(" (*)- CHANGING BFC ZONE " + three(from) + " TO " + three(to));
}

// Index of the renumbering table of a code (codes 2, 7, 9, 11).
int code_slot(int code) {
    switch (code) {
    case 2:
        return 0;
    case 7:
        return 1;
    case 9:
        return 2;
    case 11:
        return 3;
    }
    return -1;
}

// Fluid cells of a numbered fluid zone: the number must keep the key
// 132 + number + 1 inside the key space. 0, or the status after the message.
int check_fluid_zone_numbers(const Structured_Model &model, std::int64_t cells) {
    for (std::int64_t c = 0; c < cells; ++c) {
        std::int32_t n = model.zone_number[static_cast<std::size_t>(c)];
        if (model.cell_type[static_cast<std::size_t>(c)] == 10 &&
            (n < 0 || n > max_fluid_zone_number - 1)) {
            print_line("ERROR: FLUID ZONE NUMBER " + three(n) + " OUT OF RANGE (0 TO " +
                       three(max_fluid_zone_number - 1) + ").");
            return status_bad_fluid_zone;
        }
    }
    return 0;
}

// The zone numbers read for the renumbered codes, before any cell is treated.
void register_numbers(const Structured_Model &model, std::int64_t cells,
                      Renumbering (&renumbering)[4]) {
    for (std::int64_t c = 0; c < cells; ++c) {
        int slot = code_slot(model.cell_type[static_cast<std::size_t>(c)]);
        if (slot >= 0)
            renumbering[slot].add_original(model.zone_number[static_cast<std::size_t>(c)]);
    }
}

bool key_in_use(const Structured_Model &model, int key) {
    return key >= 1 && key < flagged_key_count && model.zone_in_use[static_cast<std::size_t>(key)];
}

bool number_conducting(const Structured_Model &model, int n) {
    return n >= 0 && n < 132 && model.conducting[static_cast<std::size_t>(n)];
}

// A zone number n above the count of zones of its kind becomes the last one;
// a negative one, which has no key, the first one of its kind (wall zone 1,
// inlet or pressure zone 0). Every cell of that number follows.
void bring_into_range(Renumbering &numbers, int code, int n) {
    const int limit = code == 2 ? 70 : 35;
    if (n > limit) {
        const char *kind = code == 2   ? "WALL"
                           : code == 7 ? "INLET"
                           : code == 9 ? "CONDUCTING WALL"
                                       : "PRESSURE";
        print_line(" (*)-WARNING: ZONE NUMBER " + three(n) + " TOO LARGE.");
        print_line(" (*)-THERE ARE " + three(limit) + " " + padded(kind, 15) + " CELL ZONES.");
        renumber_line(n, limit);
        numbers.change(n, limit);
    } else if (n < 0) {
        const int first = code == 2 || code == 9 ? 1 : 0;
        print_line(" (*)-WARNING: ZONE NUMBER " + three(n) + " IS NEGATIVE.");
        renumber_line(n, first);
        numbers.change(n, first);
    }
}

// Whether the key of zone number n is held by a zone of the other kind that
// shares the keys: wall and conducting wall, inlet and pressure boundary.
bool key_clash(const Structured_Model &model, int code, int n) {
    switch (code) {
    case 2:
        return key_in_use(model, n + 1) && number_conducting(model, n) &&
               model.conducting_walls_present;
    case 9:
        return key_in_use(model, n + 1) &&
               !(number_conducting(model, n) && model.conducting_walls_present);
    case 7:
        return key_in_use(model, key_first_inlet + n) &&
               model.pressure[static_cast<std::size_t>(key_first_inlet + n)] &&
               model.pressure_cell_met;
    case 11:
        return key_in_use(model, key_first_inlet + n) &&
               !(model.pressure[static_cast<std::size_t>(key_first_inlet + n)] &&
                 model.pressure_cell_met);
    }
    return false;
}

// Moves a clashing zone number n to the highest free number up to 35, after
// the warning; when the search passes 0 without a free key (a wall number
// above 35 whose keys 1-36 are all taken), the number stays. Returns the
// number.
int move_off_clash(const Structured_Model &model, Renumbering &numbers, int code, int base, int n) {
    switch (code) {
    case 2:
        print_line("WARNING: CONDUCTING WALL WITH SAME ZONE NUMBER ALREADY EXISTS");
        break;
    case 9:
        print_line("WARNING: WALL WITH SAME ZONE NUMBER ALREADY EXISTS.");
        break;
    case 7:
        print_line("WARNING: PRESSURE BOUNDARY WITH SAME ZONE NUMBER ALREADY EXISTS.");
        break;
    case 11:
        print_line("WARNING: INLET WITH SAME ZONE NUMBER ALREADY EXISTS.");
        break;
    }
    print_line(" (*)- BFC ZONE NUMBER " + three(n));
    int m = 35;
    while (m != n && m >= 0 && key_in_use(model, base + m))
        --m;
    if (m >= 0 && m != n) {
        renumber_line(n, m);
        numbers.change(n, m);
        n = m;
    }
    return n;
}

// The key of a wall, inlet, conducting-wall or pressure cell (codes 2, 7, 9,
// 11) whose zone number read from the file is `number`: the number brought
// into range and moved off a clash; the zone's flags are set.
int numbered_zone_key(Structured_Model &model, Renumbering &numbers, int code, int number) {
    const int cls = numbers.class_of_original(number);
    bring_into_range(numbers, code, numbers.current(cls));
    int n = numbers.current(cls);
    const int base = code == 2 || code == 9 ? 1 : key_first_inlet;
    if (key_clash(model, code, n)) n = move_off_clash(model, numbers, code, base, n);
    const int key = base + n;
    if (code == 9) {
        model.conducting[static_cast<std::size_t>(n)] = 1;
        model.conducting_walls_present = true;
    } else if (code == 11) {
        model.pressure[static_cast<std::size_t>(key)] = 1;
        model.pressure_cell_met = true;
    }
    return key;
}

// The key of cell u from its cell-type code; a code without a key makes the
// cell a wall (key 36) after the warning.
int cell_key(Structured_Model &model, Renumbering (&renumbering)[4], std::size_t u) {
    const int code = model.cell_type[u];
    switch (code) {
    case 1:
        return 1;
    case 3:
        return key_symmetry;
    case 4:
        return key_fluid;
    case 5:
    case 8:
        return key_cyclic;
    case 6:
        return key_outlet;
    case 10:
        model.fluid_zone_number[u] = model.zone_number[u] + 1;
        return key_fluid;
    case 2:
    case 7:
    case 9:
    case 11:
        return numbered_zone_key(model, renumbering[code_slot(code)], code, model.zone_number[u]);
    }
    print_line("CELL TYPE FOUND WHICH IS NOT SUPPORTED,");
    print_line("CELL CONVERTED TO A WALL WZ");
    return 36;
}

// Writes the renumbered zone numbers back into the cells of their codes.
void write_back_numbers(Structured_Model &model, std::int64_t cells,
                        Renumbering (&renumbering)[4]) {
    for (int slot = 0; slot < 4; ++slot) {
        if (!renumbering[slot].used()) continue;
        const int code = slot == 0 ? 2 : slot == 1 ? 7 : slot == 2 ? 9 : 11;
        for (std::int64_t c = 0; c < cells; ++c) {
            const std::size_t u = static_cast<std::size_t>(c);
            if (model.cell_type[u] == code)
                model.zone_number[u] = renumbering[slot].resolve(model.zone_number[u]);
        }
    }
}

} // namespace

int assign_cell_zones(Structured_Model &model) {
    const std::int64_t cells = model.cell_count();
    if (!model.allocated || cells <= 0) return 0;
    if (int status = check_fluid_zone_numbers(model, cells); status != 0) return status;

    for (int k = 1; k < flagged_key_count; ++k)
        model.pressure[static_cast<std::size_t>(k)] = 0;
    model.pressure_cell_met = false;

    Renumbering renumbering[4];
    register_numbers(model, cells, renumbering);
    for (std::int64_t c = 0; c < cells; ++c) {
        const std::size_t u = static_cast<std::size_t>(c);
        const int key = cell_key(model, renumbering, u);
        model.zone[u] = key;
        if (key >= 1 && key < flagged_key_count)
            model.zone_in_use[static_cast<std::size_t>(key)] = 1;
    }
    write_back_numbers(model, cells, renumbering);
    return 0;
}

int zone_key(const Structured_Model &model, std::int64_t c) {
    if (c < 0 || c >= static_cast<std::int64_t>(model.zone.size())) return 1;
    const std::size_t u = static_cast<std::size_t>(c);
    int key = model.zone[u];
    if (key == key_fluid && u < model.fluid_zone_number.size() && model.fluid_zone_number[u] != 0)
        return key_first_fluid_zone + model.fluid_zone_number[u];
    return key;
}

bool is_conducting_wall(const Structured_Model &model, int key) {
    return key >= 1 && key <= 72 && model.temperature_active &&
           model.conducting[static_cast<std::size_t>(key - 1)];
}

bool is_live_cell(const Structured_Model &model, std::int64_t c) {
    if (c < 0 || c >= static_cast<std::int64_t>(model.zone.size())) return false;
    int zone = model.zone[static_cast<std::size_t>(c)];
    return zone == key_fluid || (zone >= 113 && zone <= 131) || zone >= key_first_fluid_zone ||
           is_conducting_wall(model, zone);
}

std::string zone_short_name(int key) {
    auto character = [](int n) {
        if (n < 0 || n > 35) return '?';
        return n < 10 ? static_cast<char>('0' + n) : static_cast<char>('A' + (n - 10));
    };
    std::string name(2, ' ');
    if (key >= 1 && key <= 36) {
        name[0] = 'W';
        name[1] = character(key - 1);
    } else if (key >= 37 && key <= 72) {
        name[0] = 'Z';
        name[1] = character(key - 37);
    } else if (key == key_symmetry) {
        name[0] = 'S';
    } else if (key == key_fluid) {
        name[0] = '.';
    } else if (key == key_cyclic) {
        name[0] = 'C';
    } else if (key == key_outlet) {
        name[0] = 'O';
    } else if (key >= 77 && key <= 112) {
        name[0] = 'I';
        name[1] = character(key - 77);
    } else if (key >= 113 && key <= 122) {
        name[0] = 'F';
        name[1] = character(key - 113);
    } else if (key >= 123 && key <= 131) {
        name[0] = 'R';
        name[1] = character(key - 123);
    } else if (key >= 132 && key < key_count) {
        name[0] = '*';
        name[1] = character(key - 132);
    } else {
        name = "??";
    }
    return name;
}

namespace {

// One row of the zone name and type table.
struct Zone_Kind {
    const char *cell_name;
    int cell_type;
    const char *face_name;
    int face_type;
};

constexpr Zone_Kind conducting_wall_kind{"solid", 17, "interior", 3};
constexpr Zone_Kind fluid_zone_kind{"fluid", 1, "interior", 2};
constexpr Zone_Kind wall_kind{"wall", 1, "wall", 3};
constexpr Zone_Kind fluid_kind{"fluid", 1, "interior", 2};
constexpr Zone_Kind pressure_inlet_kind{"pressure-inlet", 1, "pressure-inlet", 4};
constexpr Zone_Kind velocity_inlet_kind{"velocity-inlet", 1, "velocity-inlet", 10};
constexpr Zone_Kind outlet_kind{"pressure-outlet", 1, "pressure-outlet", 5};
constexpr Zone_Kind symmetry_kind{"symmetry", 1, "symmetry", 7};
constexpr Zone_Kind periodic_kind{"periodic", 1, "periodic", 6};
constexpr Zone_Kind other_kind{"solid", 1, "interior", 3};

// The row of a key, the rows tested in this order.
const Zone_Kind &zone_kind(const Structured_Model &model, int key) {
    if (is_conducting_wall(model, key)) return conducting_wall_kind;
    if (key >= key_first_fluid_zone) return fluid_zone_kind;
    if (key <= 72) return wall_kind;
    if (key == key_fluid) return fluid_kind;
    if (key >= 77 && key <= 112)
        return model.pressure[static_cast<std::size_t>(key)] ? pressure_inlet_kind
                                                             : velocity_inlet_kind;
    if (key == key_outlet) return outlet_kind;
    if (key == key_symmetry) return symmetry_kind;
    if (key == key_cyclic) return periodic_kind;
    return other_kind;
}

} // namespace

const char *cell_zone_name(const Structured_Model &model, int key) {
    return zone_kind(model, key).cell_name;
}

int cell_zone_type(const Structured_Model &model, int key) {
    return zone_kind(model, key).cell_type;
}

const char *face_zone_name(const Structured_Model &model, int key) {
    return zone_kind(model, key).face_name;
}

int face_zone_type(const Structured_Model &model, int key) {
    return zone_kind(model, key).face_type;
}

} // namespace kv42vux4
