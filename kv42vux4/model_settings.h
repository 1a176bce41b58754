// The model settings section (206) of a version-4 case file.
#pragma once

#include <cstdint>
#include <vector>

#include "kv42vux4/record_layer.h"
#include "kv42vux4/structured_model.h"

namespace kv42vux4 {

// Reads the whole body of section 206 (the end marker is left for the
// caller) and keeps the temperature-active flag, the conducting flags, the
// pressure flags and the fluid zone number of every cell. Returns 0 or the
// status of the first failing read.
int read_model_settings(Record_Reader &reader, Structured_Model &model);

// Spreads a per-zone list over a per-key table: for k = 1..min(key_limit,
// 132), when key k is in use, table[k] takes the next value of the list
// (non-zero sets the flag). Values beyond the list are not taken.
void pick_zone_values(const Structured_Model &model, const std::vector<std::int32_t> &list,
                      int key_limit, std::uint8_t *table);

} // namespace kv42vux4
