// Reader of Open Inventor text files: the points of Coordinate3 nodes become
// nodes, the faces of IndexedFaceSet nodes become fans of triangles, and each
// face set becomes a group. Face indices count from the first point of the
// most recent Coordinate3.
//
// An item starts with the first word of a line, or with the word after a
// list's closing "]" and the "}" words that follow it on its line (the
// layout of "] }" and the next item on one line). Its list keyword ("point",
// "coordIndex") stands on the item's own line right after the keyword and
// its "{", or first on a later line. Inside the lists, numbers are separated
// by commas as well as white space ("0,1,2,-1,").
#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "gridport/readers/readers.h"

namespace gridport {

namespace {

struct Oiv_State {
    int offset = 0;    // node count when the latest Coordinate3 began
    int triangles = 0; // triangles added so far (their ids)
    int face_set = 0;  // number of the current face set (its group id)
};

// How reading a list ended: at its "]" (the cursor is on it), at the end of
// input, or with a failed model operation.
enum List_End { LIST_CLOSED, LIST_INPUT_ENDED, LIST_FAILED };

// Goes on to the next blank-separated word, on this line or a later one,
// and copies it into word without taking it; false at the end of input.
bool peek_next_word(Reader_Input &in, std::string &word) {
    for (;;) {
        in.peek_word(word);
        if (!word.empty()) return true;
        if (!in.read_line()) return false;
    }
}

bool is_list_separator(char c) {
    return c == ',' || is_white(c);
}

// The next word of a list, on this line or a later one, where words are
// separated by white space and commas; the cursor is set on its first
// character, and the word stays valid until a line is read. False at the
// end of input.
bool peek_list_word(Reader_Input &in, std::string_view &word) {
    for (;;) {
        const char *line = in.line();
        const char *end = line + in.line_length();
        const char *p = line + in.cursor();
        while (p < end && is_list_separator(*p))
            ++p;
        if (p < end) {
            const char *q = p;
            while (q < end && !is_list_separator(*q))
                ++q;
            in.set_cursor(static_cast<int>(p - line));
            word = std::string_view(p, static_cast<std::size_t>(q - p));
            return true;
        }
        if (!in.read_line()) return false;
    }
}

// Takes the word that peek_list_word gave.
void take_list_word(Reader_Input &in, std::string_view word) {
    in.set_cursor(in.cursor() + static_cast<int>(word.size()));
}

// True when the item's line goes on, after an opening "{" or directly, with
// keyword, which is then taken.
bool list_keyword_follows(Reader_Input &in, const char *keyword) {
    std::string word;
    in.read_word(word);
    if (word == "{") in.read_word(word);
    return word == keyword;
}

// Finds the list of keyword, on the item's line or as the first word of a
// later line, then passes over the word after it (the opening bracket).
// False at the end of input.
bool find_list(Reader_Input &in, const char *keyword) {
    std::string word;
    if (!list_keyword_follows(in, keyword)) {
        do {
            if (!in.read_line()) return false;
            in.read_word(word);
        } while (word != keyword);
    }
    if (!peek_next_word(in, word)) return false;
    in.read_word(word);
    return true;
}

// Coordinate triples up to "]". A triple cut off by "]" or by the end of
// input is dropped.
List_End read_points(Reader_Input &in, Mesh_Model &model, Oiv_State &state) {
    state.offset = model.node_count();
    if (!find_list(in, "point")) return LIST_INPUT_ENDED;
    std::string_view word;
    for (;;) {
        double xyz[3];
        for (double &c : xyz) {
            if (!peek_list_word(in, word)) return LIST_INPUT_ENDED;
            if (word == "]") return LIST_CLOSED;
            c = comma_token_real(word);
            take_list_word(in, word);
        }
        if (!model.Add_Node(model.node_count(), xyz[0], xyz[1], xyz[2])) return LIST_FAILED;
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
    std::string_view word;
    face.clear();
    for (;;) {
        if (!peek_list_word(in, word)) {
            at_end = true;
            return false;
        }
        if (word == "]") return false;
        const int index = comma_token_int(word);
        take_list_word(in, word);
        if (index == -1) return true;
        // An index past the int range names no node (the reference check
        // reports it).
        const long long node = static_cast<long long>(index) + offset;
        face.push_back(node > INT_MAX ? INT_MAX : static_cast<int>(node));
    }
}

// Faces up to "]". A face ended by "]" without its -1 still counts; one cut
// off by the end of input adds nothing.
List_End read_face_set(Reader_Input &in, Mesh_Model &model, Oiv_State &state) {
    if (!find_list(in, "coordIndex")) return LIST_INPUT_ENDED;
    std::vector<int> face;
    std::string_view word;
    for (;;) {
        bool at_end = false;
        bool complete = read_face(in, face, at_end, state.offset);
        if (at_end) return LIST_INPUT_ENDED;
        if (!add_face(model, face, state)) return LIST_FAILED;
        if (!complete) break;
        if (!peek_list_word(in, word)) return LIST_INPUT_ENDED;
        if (word == "]") break;
    }
    ++state.face_set;
    return LIST_CLOSED;
}

// Takes the "]" under the cursor and the "}" words after it on its line.
void pass_list_close(Reader_Input &in) {
    take_list_word(in, "]");
    std::string word;
    for (in.peek_word(word); word == "}"; in.peek_word(word))
        in.read_word(word);
}

// Reads the items of the line from the cursor on: a "DEF name" is passed
// over, then a Coordinate3 or IndexedFaceSet is read; other words before an
// item (`Separator {`, as tools write it on the item's line) are passed
// over; after a list's "]", the rest of that line may hold another item.
// 0 when a model operation failed.
int read_items(Reader_Input &in, Mesh_Model &model, Oiv_State &state) {
    std::string word;
    for (;;) {
        in.read_word(word);
        if (word == "DEF") {
            in.read_word(word); // the name
            in.read_word(word);
        }
        List_End end;
        if (word == "Coordinate3")
            end = read_points(in, model, state);
        else if (word == "IndexedFaceSet")
            end = read_face_set(in, model, state);
        else if (word.empty())
            return 1; // the end of the line
        else
            continue;
        if (end == LIST_FAILED) return 0;
        if (end == LIST_INPUT_ENDED) return 1;
        pass_list_close(in);
    }
}

} // namespace

int read_oiv(Reader_Input &in, Mesh_Model &model, const Run_Options &) {
    in.set_line_rule(LINES_WHOLE); // words and numbers, on lines of any length
    Oiv_State state;
    while (in.read_line())
        if (!read_items(in, model, state)) return 0;
    return 1;
}

} // namespace gridport
