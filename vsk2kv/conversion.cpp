// The steps from a read session deck to a session ready to be written, in
// run order.
#include "vsk2kv/session.h"

namespace vsk2kv {

bool prepare_session(const Card_Deck &deck, Session &session) {
    if (!decode_session(deck, session)) return false;
    number_vertices(session);
    check_faces(session);
    return make_surface_zones(session);
}

} // namespace vsk2kv
