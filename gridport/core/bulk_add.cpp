// The model grown once for a run of pieces, and the records put into their
// slots.
#include "gridport/core/bulk_add.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>

#include "converters/parallel/touched_memory.h"
#include "converters/progress/progress_line.h"

namespace gridport {

namespace {

// Room for n more records, with the pages of the new slots touched on
// several threads; capacity for expected more beyond them is reserved
// untouched when the array has to move. false when memory is short.
template <class Record>
bool grow_by(std::vector<Record> &records, std::size_t n, std::size_t expected) {
    const std::size_t size = records.size();
    if (n == 0) return true;
    try {
        if (size + n > records.capacity()) {
            const std::size_t wanted = std::max(2 * records.capacity(), size + n);
            try {
                records.reserve(std::max(wanted, size + n + expected));
            } catch (const std::exception &) {
                records.reserve(wanted); // the likely need was too much to ask
            }
        }
        parallel::Touch_Memory(records.data() + size, n * sizeof(Record));
        records.resize(size + n);
    } catch (const std::bad_alloc &) {
        return false;
    } catch (const std::length_error &) {
        return false;
    }
    return true;
}

} // namespace

bool Bulk_Room::make(std::span<const Bulk_Counts> pieces, Bulk_Counts expected) {
    starts_.resize(pieces.size() + 1);
    Bulk_Counts at{model_.nodes.size(), model_.elements.size()};
    const Bulk_Counts before = at;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        starts_[k] = at;
        at.nodes += pieces[k].nodes;
        at.elements += pieces[k].elements;
    }
    starts_[pieces.size()] = at;
    if (!grow_by(model_.nodes, at.nodes - before.nodes, expected.nodes) ||
        !grow_by(model_.elements, at.elements - before.elements, expected.elements)) {
        model_.nodes.resize(before.nodes);
        return false;
    }
    return true;
}

void Bulk_Room::keep_before(std::size_t piece) {
    model_.nodes.resize(starts_[piece].nodes);
    model_.elements.resize(starts_[piece].elements);
    progress::set_count(progress::NODES, static_cast<std::int64_t>(model_.nodes.size()));
    progress::set_count(progress::ELEMENTS, static_cast<std::int64_t>(model_.elements.size()));
}

bool Put_Plain_Node(Node &slot, int id, double x, double y, double z) {
    if (id < 0) return false;
    slot.id = id;
    slot.x = x;
    slot.y = y;
    slot.z = z;
    return true;
}

bool Put_Plain_Element(Element &slot, int id, int kind, const int *node_ids) {
    if (Check_Element(id, kind, node_ids) != ELEMENT_PLAIN) return false;
    slot.id = id;
    slot.kind = kind;
    for (int k = 0; k < KIND_NODES[kind]; ++k)
        slot.nodes[static_cast<std::size_t>(k)] = node_ids[k];
    return true;
}

} // namespace gridport
