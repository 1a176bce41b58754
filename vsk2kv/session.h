// The spectral-element session as vsk2kv holds it: the deck of cards, the
// decoded run settings and elements, the global vertices, the boundary faces
// and the zones, and the operations that fill them in run order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fileio {
class Output_File;
}

namespace vsk2kv {

// Session file as numbered cards: card 0 is a filler, card n is line n.
struct Card_Deck {
    std::string text;                    // the whole file
    std::vector<std::string_view> cards; // views into text; cards[0] is the filler
    std::string name;                    // the file name, for messages
    long long last() const { return static_cast<long long>(cards.size()) - 1; }
};

// The code of a boundary condition: at most three characters (a longer
// text keeps its first three). Kept in place, so that elements stay small
// and are copied as plain bytes.
class Condition_Code {
  public:
    Condition_Code() = default;
    explicit Condition_Code(std::string_view text) {
        size_ = static_cast<unsigned char>(std::min(text.size(), sizeof text_));
        text.copy(text_, size_);
    }
    operator std::string_view() const { return {text_, size_}; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    char operator[](std::size_t i) const { return text_[i]; }
    char &operator[](std::size_t i) { return text_[i]; }
    friend bool operator==(const Condition_Code &a, const Condition_Code &b) {
        return std::string_view(a) == std::string_view(b);
    }
    friend bool operator==(const Condition_Code &a, std::string_view b) {
        return std::string_view(a) == b;
    }

  private:
    char text_[3] = {};
    unsigned char size_ = 0;
};

// One boundary condition of one face in one field.
struct Face_Condition {
    Condition_Code code;
    float value[5] = {0, 0, 0, 0, 0};
};

struct Session_Element {
    int group = 0;
    float x[8] = {}, y[8] = {}, z[8] = {};
    char curve_type[12];
    float curve_value[12] = {};
    Face_Condition condition[2][6]; // [field: 0 fluid, 1 thermal][face]
    int vertex[8] = {};
    int subdomain = 0;                           // 1-based
    int face_link[6] = {-1, -1, -1, -1, -1, -1}; // boundary face record or -1
    Session_Element() {
        for (char &c : curve_type)
            c = ' ';
    }
};

struct Boundary_Face {
    int element = 0; // 1-based
    int face = 0;    // 1-based
    int vertices[4] = {0, 0, 0, 0};
    int face_class = -1;
    int zone = -1;
    int part = -1;
};

struct Session_Zone {
    int group = -100;
    int face_record = -1;
    int subdomain_index = -1;
    int output_id = 0;
    bool duplicate = false;
    int partner = 0; // zone index of the other side of an interface, 0 for none
};

struct Session {
    // Run settings.
    int dimension = 2;
    long long order = 0;
    bool flow = false, heat = false, steady = true, axisymmetric = false, stress = false;
    double scale = 1.0; // lengths and velocities
    double pressure_scale = 1.0;

    std::vector<Session_Element> elements; // element e is elements[e - 1]

    // Vertex table: per vertex its elements (compressed rows) and the
    // element and corner that represent it.
    int vertex_count = 0;
    std::vector<int> vertex_list_start; // vertex_count + 1 entries
    std::vector<int> vertex_elements;
    std::vector<int> vertex_element; // representing element (1-based)
    std::vector<int> vertex_corner;  // representing corner (0-based)

    std::vector<Boundary_Face> faces;
    int subdomain_count = 0;
    std::vector<int> subdomain_group;    // [s - 1]
    std::vector<int> subdomain_elements; // element count per subdomain [s - 1]

    int zone_count = 0;              // largest zone index made by the zoning
    std::vector<Session_Zone> zones; // zones[z] for z = 1 .. zone_table_size(); zones[0] unused
    int zone_table_size() const { return static_cast<int>(zones.size()) - 1; }

    // Objects per subdomain: zone indices in index order, [s - 1].
    std::vector<std::vector<int>> objects;
    // Per zone index: its position in its subdomain's list, -1 when in none.
    std::vector<int> object_number;

    int corners() const { return dimension == 3 ? 8 : 4; }
    int face_count() const { return dimension == 3 ? 6 : 4; }
    int face_vertices() const { return dimension == 3 ? 4 : 2; }
    int active_field() const { return heat ? 1 : 0; } // 0 fluid, 1 thermal
};

// Corners (0-based) of face f (1-based), in corner order; 2 in two dimensions.
const int *face_corners(int dimension, int face);

// Appends everything left in the open file to text; after a read error writes
// "Cannot read <kind> file <path>: <reason>" and returns false. A regular
// file larger than the memory the process may use is not read, and any
// other input stops as soon as it passes half that memory, with the reason
// of the memory (ENOMEM), as when the memory for the text cannot be had.
bool read_file(int fd, const std::string &path, const char *kind, std::string &text);
// Reads the open session file into a deck. Returns false after a message.
bool read_deck(int fd, const std::string &path, Card_Deck &deck);
// Splits file text into cards (the rules of the deck).
void split_cards(Card_Deck &deck);
// Decodes settings, elements, curves and boundary conditions.
bool decode_session(const Card_Deck &deck, Session &session);

// Distance between corner j of element e and corner m of element k (corners
// 0-based, elements 1-based), and the matching tolerance of element k.
double corner_distance(const Session &s, int e, int j, int k, int m);
double match_tolerance(const Session &s, int k);
// Numbers the vertices and fills the vertex table.
void number_vertices(Session &session);
// Writes a warning for every connected face without a matching element.
void check_faces(const Session &session);
// Boundary faces, subdomains, classes, parts, zone ids, objects per subdomain.
bool find_boundary_faces(Session &session);
void make_subdomains(Session &session);
// Elements (0-based, in element order) of each subdomain, [s - 1].
std::vector<std::vector<int>> elements_by_subdomain(const Session &session);
bool faces_alike(const Session &session, const Boundary_Face &a, const Boundary_Face &b);
void make_zones(Session &session);
void assign_zone_ids(Session &session);
void make_objects(Session &session);
// The steps above in run order, from the boundary faces to the objects.
bool make_surface_zones(Session &session);
// Subdomain index (0-based) and object number of a zone; false after a message.
bool zone_object(const Session &session, int zone, int &subdomain_index, int &object);

// Decodes the deck and runs every step up to the objects: decode_session,
// number_vertices, check_faces, make_surface_zones. false after a message.
bool prepare_session(const Card_Deck &deck, Session &session);

// Type word for a surface face code.
std::string surface_type_word(std::string_view code);

// Writes the case file; false when the lookup of an object failed.
bool write_case(const Session &session, fileio::Output_File &out);

// Converts the open field file into the data file; false after a message.
// The number of dumps converted is stored in *dumps when given: a field file
// without any (empty, or only blank or short lines) writes nothing.
bool convert_field(const Session &session, int field_fd, const std::string &field_path,
                   fileio::Output_File &out, int *dumps = nullptr);
// The same for the text of a field file already read (read_file).
bool convert_field_text(const Session &session, const std::string &field_text,
                        const std::string &field_path, fileio::Output_File &out,
                        int *dumps = nullptr);

} // namespace vsk2kv
