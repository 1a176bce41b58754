// Statuses of the case reader besides those of the record layer; the
// stages it runs (the zone conversion of section 11, the model settings of
// section 206) end with them too.
#pragma once

namespace kv42vux4 {

constexpr int status_no_memory = 1;
constexpr int status_marker_missing = 2;
constexpr int status_grid_missing = 15; // a section that needs the grid size came before section 6
constexpr int status_bad_zone_key = 16; // a zone key outside 0-167 in section 10
constexpr int status_bad_fluid_zone = 17; // a fluid zone number outside the key space

} // namespace kv42vux4
