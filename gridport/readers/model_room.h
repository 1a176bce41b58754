// Room in the model's node and element arrays made before a reader adds a
// run of them, so that the arrays are not grown and copied on the way and
// their pages are provided at once on several threads rather than one page
// fault at a time on the thread that adds them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>

#include "converters/parallel/touched_memory.h"
#include "gridport/core/mesh_model.h"
#include "gridport/readers/input.h"

namespace gridport {

// Room for more items (at least twice the room there was, so that many
// runs grow an array by amortised steps). When memory is short the array
// grows as the items come, and Add_Node or Add_Element gives the message.
template <class Items> void reserve_more(Items &items, std::int64_t more) {
    if (more <= 0) return;
    const std::size_t needed = items.size() + static_cast<std::size_t>(more);
    if (needed <= items.capacity()) return;
    try {
        parallel::Reserve_Memory_Touched(items, std::max(needed, 2 * items.capacity()));
    } catch (const std::exception &) {
    }
}

// At most count items of which each takes at least item_bytes of the
// input from its position on: a count read from a file is kept to what the
// file can hold. None for an input whose size is not known.
inline std::int64_t items_the_rest_holds(const Reader_Input &in, std::int64_t count,
                                         std::int64_t item_bytes) {
    if (in.size() == Reader_Input::SIZE_UNKNOWN || item_bytes < 1) return 0;
    const std::int64_t rest = in.size() - static_cast<std::int64_t>(in.position());
    return std::min(count, rest / item_bytes + 1);
}

// Room for nodes and elements more in the model.
inline void reserve_model(Mesh_Model &model, std::int64_t nodes, std::int64_t elements) {
    reserve_more(model.nodes, nodes);
    reserve_more(model.elements, elements);
}

} // namespace gridport
