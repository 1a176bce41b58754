// The steps from a read session deck to a session ready to be written, in
// run order.
#include "vsk2kv/session.h"

#include "converters/progress/progress_line.h"

namespace vsk2kv {

bool prepare_session(const Card_Deck &deck, Session &session) {
    progress::set_stage("decoding the session");
    if (!decode_session(deck, session)) return false;
    progress::set_stage("numbering the vertices");
    number_vertices(session);
    progress::set_stage("checking the faces");
    check_faces(session);
    progress::set_stage("zoning the surface");
    return make_surface_zones(session);
}

} // namespace vsk2kv
