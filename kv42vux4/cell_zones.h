// Zone keys of the structured grid: every cell carries one key (0-167) that
// says whether it is fluid, solid or a boundary cell, and of which zone.
//
//   1        cell of type 1 (no zone)       2-36    wall zones 1-35
//   37-72    wall zones 36-71               73      symmetry
//   74       fluid (every cell's default)   75      cyclic (periodic)
//   76       outlet                         77-112  inlet or pressure zones 0-35
//   113-131  (no cell-type code gives them) 132-167 fluid zones 132 + number
#pragma once

#include <cstdint>
#include <string>

#include "kv42vux4/structured_model.h"

namespace kv42vux4 {

// Sets the zone tables to their start values before a case file is read:
// every flag cleared, key 74 in use.
void reset_zone_tables(Structured_Model &model);

// Converts the cell-type codes and zone numbers of every cell (model.cell_type,
// model.zone_number, renumbered in place) into zone keys (model.zone), fluid
// zone numbers and the per-zone tables, with the warning lines of the
// conversion. Returns 0, or a positive status (after its message) when a
// fluid cell's zone number is outside 0-34 (its key would leave 0-167); the
// cells are then left as they were.
int assign_cell_zones(Structured_Model &model);

// The effective key of cell c: its zone, except that a fluid cell (key 74)
// with a fluid zone number f has the key 132 + f.
int zone_key(const Structured_Model &model, std::int64_t c);

// True when the cell becomes a cell of the unstructured mesh.
bool is_live_cell(const Structured_Model &model, std::int64_t c);
// True for a wall key (1-72) whose zone number is conducting while the
// energy equation is active.
bool is_conducting_wall(const Structured_Model &model, int key);

// Two-character short name of a key ("W1", "S ", ". ", "*1", ...).
std::string zone_short_name(int key);
const char *cell_zone_name(const Structured_Model &model, int key);
int cell_zone_type(const Structured_Model &model, int key);
const char *face_zone_name(const Structured_Model &model, int key);
int face_zone_type(const Structured_Model &model, int key);

} // namespace kv42vux4
