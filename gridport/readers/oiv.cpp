// Reader of Open Inventor text files: the points of Coordinate3 nodes become
// nodes, the faces of IndexedFaceSet nodes become fans of triangles, and each
// face set becomes a group. Face indices count from the first point of the
// most recent Coordinate3.
#include <climits>
#include <string>
#include <vector>

#include "gridport/readers/readers.h"

namespace gridport {

namespace {

struct Oiv_State {
    int offset = 0;    // node count when the latest Coordinate3 began
    int triangles = 0; // triangles added so far (their ids)
    int face_set = 0;  // number of the current face set (its group id)
};

// Goes on to the next blank-separated word, on this line or a later one,
// and copies it into word without taking it; false at the end of input.
bool peek_next_word(Reader_Input &in, std::string &word) {
    for (;;) {
        in.peek_word(word);
        if (!word.empty()) return true;
        if (!in.read_line()) return false;
    }
}

// Passes over lines, from the next one, up to one whose first word is
// keyword, then over the word after it (the opening bracket). False at the
// end of input.
bool find_list(Reader_Input &in, const char *keyword) {
    std::string word;
    for (;;) {
        if (!in.read_line()) return false;
        in.read_word(word);
        if (word != keyword) continue;
        if (!peek_next_word(in, word)) return false;
        in.read_word(word);
        return true;
    }
}

// Coordinate triples up to "]". A triple cut off by "]" or by the end of
// input is dropped.
int read_points(Reader_Input &in, Mesh_Model &model, Oiv_State &state) {
    state.offset = model.node_count();
    if (!find_list(in, "point")) return 1;
    std::string word;
    for (;;) {
        double xyz[3];
        for (double &c : xyz) {
            if (!peek_next_word(in, word) || word == "]") return 1;
            c = in.read_word_real();
        }
        if (!model.Add_Node(model.node_count(), xyz[0], xyz[1], xyz[2])) return 0;
    }
}

// The triangles (p0, p1, p2), (p0, p2, p3), ... of a face of three or more
// vertices, members of the current face set's group.
int add_face(Mesh_Model &model, const std::vector<int> &face, Oiv_State &state) {
    for (std::size_t k = 2; k < face.size(); ++k) {
        int nodes[3] = {face[0], face[k - 1], face[k]};
        const int id = state.triangles++;
        if (!model.Add_Element(id, KIND_TRI, nodes)) return 0;
        if (model.Add_Group_Member(state.face_set, MEMBER_ELEMENT, id) == 0) return 0;
    }
    return 1;
}

// Reads one face (indices up to -1) into face; false when the face set ends
// inside it (a "]" or the end of input), then at_end tells which.
bool read_face(Reader_Input &in, std::vector<int> &face, bool &at_end, int offset) {
    std::string word;
    face.clear();
    for (;;) {
        if (!peek_next_word(in, word)) {
            at_end = true;
            return false;
        }
        if (word == "]") return false;
        const int index = in.read_word_int();
        if (index == -1) return true;
        // An index past the int range names no node (the reference check
        // reports it).
        const long long node = static_cast<long long>(index) + offset;
        face.push_back(node > INT_MAX ? INT_MAX : static_cast<int>(node));
    }
}

// Faces up to "]"; the line after the one holding it is passed over. A face
// ended by "]" without its -1 still counts; one cut off by the end of input
// adds nothing.
int read_face_set(Reader_Input &in, Mesh_Model &model, Oiv_State &state) {
    if (!find_list(in, "coordIndex")) return 1;
    std::vector<int> face;
    std::string word;
    for (;;) {
        bool at_end = false;
        bool complete = read_face(in, face, at_end, state.offset);
        if (at_end) return 1;
        if (!add_face(model, face, state)) return 0;
        if (!complete) break;
        if (!peek_next_word(in, word)) return 1;
        if (word == "]") break;
    }
    ++state.face_set;
    in.read_line();
    return 1;
}

} // namespace

int read_oiv(Reader_Input &in, Mesh_Model &model, const Run_Options &) {
    in.set_line_rule(LINES_WHOLE); // words and numbers, on lines of any length
    Oiv_State state;
    std::string word;
    while (in.read_line()) {
        in.read_word(word);
        if (word == "DEF") {
            in.read_word(word); // the name
            in.read_word(word);
        }
        if (word == "Coordinate3") {
            if (!read_points(in, model, state)) return 0;
        } else if (word == "IndexedFaceSet") {
            if (!read_face_set(in, model, state)) return 0;
        }
    }
    return 1;
}

} // namespace gridport
