// The deck of cards and the decoding of settings, elements, curves and
// boundary conditions.
#include "vsk2kv/tests/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace vsk2kv_test;

namespace {

// Returns the cards as strings of their own, because the deck they come from ends with this
// function.
std::vector<std::string> cards_of(const std::string &text) {
    vsk2kv::Card_Deck deck;
    deck.text = text;
    vsk2kv::split_cards(deck);
    std::vector<std::string> out;
    // Card 0 is the filler, so the cards of the text start at index 1.
    for (std::size_t i = 1; i < deck.cards.size(); ++i)
        out.emplace_back(deck.cards[i]);
    return out;
}

// A text and the cards expected from it, without the filler card.
struct Split_Case {
    const char *what;
    std::string text;
    std::vector<std::string> cards;
};

// A card holds at most 399 characters and a longer line runs on into the next card. 400 characters
// give 399 and 1, while 798 give exactly two full cards with no empty third one.
TEST(Deck, SplitsLinesIntoCards) {
    std::string a399(399, 'a'), a400(400, 'b'), a798(798, 'c');
    const Split_Case cases[] = {
        {"empty file", "", {}},
        {"one line", "one\n", {"one"}},
        {"last line without line end is not kept", "one\ntwo", {"one"}},
        {"empty lines are cards", "\n\nx\n", {"", "", "x"}},
        {"carriage return removed", "one\r\ntwo\r\n", {"one", "two"}},
        {"399 characters stay one card", a399 + "\n", {a399}},
        {"400 characters are split", a400 + "\n", {std::string(399, 'b'), "b"}},
        {"798 characters make two full cards",
         a798 + "\n",
         {std::string(399, 'c'), std::string(399, 'c')}},
    };
    for (const Split_Case &c : cases)
        EXPECT_EQ(cards_of(c.text), c.cards) << c.what;
}

// The filler makes a card's index equal its number counted from 1, which is how the error messages
// name cards. last() is therefore the index of the last card, here 1, and not the number of
// entries, here 2.
TEST(Deck, CardZeroIsTheFiller) {
    vsk2kv::Card_Deck deck;
    deck.text = "first\n";
    vsk2kv::split_cards(deck);
    ASSERT_EQ(deck.cards.size(), 2u);
    EXPECT_FALSE(deck.cards[0].empty());
    EXPECT_EQ(deck.cards[1], "first");
    EXPECT_EQ(deck.last(), 1);
}

// Splits and decodes the builder's text directly. A failed decode is reported without stopping,
// since a function that returns a value cannot use ASSERT; the caller then goes on with whatever
// the session holds.
vsk2kv::Session decoded(const Session_Builder &b) {
    vsk2kv::Session s;
    vsk2kv::Card_Deck deck;
    deck.text = b.text();
    vsk2kv::split_cards(deck);
    EXPECT_TRUE(vsk2kv::decode_session(deck, s));
    return s;
}

// The group function is called with the element index from 0, so the two elements get groups 4 and
// 5.
TEST(Decode, SettingsAndElements) {
    Session_Builder b = box(3, 2, 1, 1, [](int i) { return 4 + i; });
    b.order = 7;
    // Three different values, so that mixed-up axes or a wrong corner would show in the checks
    // below.
    b.elements[1].corner[6] = {2.5, 1.25, -3.5};
    vsk2kv::Session s = decoded(b);
    EXPECT_EQ(s.dimension, 3);
    EXPECT_EQ(s.order, 7);
    ASSERT_EQ(s.elements.size(), 2u);
    EXPECT_EQ(s.elements[0].group, 4);
    EXPECT_EQ(s.elements[1].group, 5);
    EXPECT_FLOAT_EQ(s.elements[1].x[6], 2.5f);
    EXPECT_FLOAT_EQ(s.elements[1].y[6], 1.25f);
    EXPECT_FLOAT_EQ(s.elements[1].z[6], -3.5f);
    EXPECT_FLOAT_EQ(s.elements[1].z[0], 0.0f);
    EXPECT_FLOAT_EQ(s.elements[1].z[4], 1.0f);
    // The indices are the field (0 fluid, 1 thermal) and the face, both from 0, but the values
    // count from 1: face 2 of the first element meets element 2 at its face 4.
    EXPECT_EQ(s.elements[0].condition[0][1].code, "E");
    EXPECT_FLOAT_EQ(s.elements[0].condition[0][1].value[0], 2.0f);
    EXPECT_FLOAT_EQ(s.elements[0].condition[0][1].value[1], 4.0f);
    EXPECT_EQ(s.elements[0].condition[0][0].code, "W");
}

struct Switch_Case {
    const char *word;
    bool on;
};

// The switch word is compared as a whole: a lone T in either case turns it on, while TRUE and T.
// leave it off.
TEST(Decode, SwitchWords) {
    const Switch_Case cases[] = {{"T", true}, {"t", true},  {"F", false}, {"TRUE", false},
                                 {"", false}, {"f", false}, {"T.", false}};
    for (const Switch_Case &c : cases) {
        Session_Builder b = box(2, 1, 1, 1);
        // The flow switch stays on because a session with neither flow nor heat is refused, and
        // the cases that turn heat off would then fail to decode.
        b.flow = true;
        b.heat_word = c.word;
        b.heat = true; // thermal conditions are written; the switch word decides
        vsk2kv::Session s;
        vsk2kv::Card_Deck deck;
        deck.text = b.text();
        if (std::string(c.word).empty()) {
            // An empty switch card: replace the whole card.
            std::size_t at = deck.text.find(" T     SWITCH2");
            ASSERT_NE(at, std::string::npos);
            // The 14 characters are the whole text of the card. Its line end stays, so an empty
            // card remains and the later cards keep their numbers.
            deck.text.replace(at, 14, "");
        }
        vsk2kv::split_cards(deck);
        ASSERT_TRUE(vsk2kv::decode_session(deck, s)) << c.word;
        EXPECT_EQ(s.heat, c.on) << "word '" << c.word << "'";
    }
}

// The session stores steady as the opposite of the builder's transient, so setting transient must
// turn steady off.
TEST(Decode, OtherSwitches) {
    Session_Builder b = box(2, 1, 1, 1);
    vsk2kv::Session s = decoded(b);
    EXPECT_TRUE(s.flow);
    EXPECT_FALSE(s.heat);
    EXPECT_TRUE(s.steady);
    EXPECT_FALSE(s.axisymmetric);
    EXPECT_FALSE(s.stress);
    b.transient = b.axisymmetric = b.stress = true;
    s = decoded(b);
    EXPECT_FALSE(s.steady);
    EXPECT_TRUE(s.axisymmetric);
    EXPECT_TRUE(s.stress);
}

struct Code_Case {
    const char *what;
    std::string card;
    std::string code;
};

// A code keeps at most three characters and a leading P is turned into E, so PER becomes EER. A
// code field that starts with a digit gives three blanks, which is not the same as the empty code
// of a blank card.
TEST(Decode, ConditionCodes) {
    const Code_Case cases[] = {
        {"plain code", " W      11   0.0", "W"},
        {"three letters", " SYM    11   0.0", "SYM"},
        {"longer word cut to three", " ABCD   11   0.0", "ABC"},
        {"code field starting with a digit gives blanks", "     1  1   0.0", "   "},
        {"periodic P stored as E", " P      11   2.0", "E"},
        {"periodic PER keeps the rest", " PER    11   2.0", "EER"},
        {"blank card gives an empty code", "    ", ""},
    };
    for (const Code_Case &c : cases) {
        Session_Builder b = box(2, 1, 1, 1);
        // The raw text stands in for the card of the first face. The check on the second face then
        // shows that this card was taken as exactly one card.
        b.fluid[0][0].raw = c.card;
        vsk2kv::Session s = decoded(b);
        EXPECT_EQ(s.elements[0].condition[0][0].code, c.code) << c.what;
        EXPECT_EQ(s.elements[0].condition[0][1].code, "W") << c.what;
    }
}

// The values differ in sign and size, so a value read from the wrong columns or in the wrong order
// would not match.
TEST(Decode, ConditionReals) {
    Session_Builder b = box(2, 1, 1, 1);
    b.fluid[0][2].value = {1.5, -2.5, 3.25, 4e-3, -5e7};
    vsk2kv::Session s = decoded(b);
    const float expected[5] = {1.5f, -2.5f, 3.25f, 4e-3f, -5e7f};
    for (int k = 0; k < 5; ++k)
        EXPECT_FLOAT_EQ(s.elements[0].condition[0][2].value[k], expected[k]);
}

// A code in lower case can be followed by further cards, and the reader must step over the right
// number of them to find the next face. The count is normally the first value, cut to a whole
// number, so 1.9 means one card. With an i in column 4 it is the fourth value instead: moi with 5
// and 3 takes three cards, not five.
TEST(Decode, ContinuationCards) {
    struct Case {
        const char *what;
        std::string card;
        // The number of continuation cards the test adds, which must equal the count the reader
        // takes from the card.
        int extra;
    };
    const Case cases[] = {
        {"lower-case v with 2 at column 12 takes three cards",
         Session_Builder::condition_card({"v", {2, 0, 0, 0, 0}, "", {}}, 1, 1), 2},
        {"lower-case with 0 takes one card",
         Session_Builder::condition_card({"vl", {0, 0, 0, 0, 0}, "", {}}, 1, 1), 0},
        {"count truncated", Session_Builder::condition_card({"t", {1.9, 0, 0, 0, 0}, "", {}}, 1, 1),
         1},
        {"column 4 i takes the count from column 54",
         Session_Builder::condition_card({"moi", {5, 0, 0, 3, 0}, "", {}}, 1, 1), 3},
        {"upper-case code has no continuation",
         Session_Builder::condition_card({"V", {2, 0, 0, 0, 0}, "", {}}, 1, 1), 0},
    };
    for (const Case &c : cases) {
        Session_Builder b = box(2, 1, 1, 1);
        b.fluid[0][0].raw = c.card;
        for (int k = 0; k < c.extra; ++k)
            b.fluid[0][0].continuation.push_back(" W   continuation card that is skipped");
        // The O marks where the second face must be found. Skipping too few cards would read a W
        // from a continuation card there, and skipping too many would read the W of a later face.
        b.fluid[0][1].code = "O";
        vsk2kv::Session s = decoded(b);
        EXPECT_EQ(s.elements[0].condition[0][1].code, "O") << c.what;
        EXPECT_EQ(s.elements[0].condition[0][3].code, "W") << c.what;
    }
}

// The thermal block has no fixed place: it starts where the fluid block ends, and that moves with
// the continuation cards. The v card here brings one, so a reader that did not count it would
// start the thermal block one card early.
TEST(Decode, ThermalBlockFollowsFluidBlock) {
    Session_Builder b = box(2, 2, 1, 1);
    b.heat = true;
    b.fluid[0][0].raw = Session_Builder::condition_card({"v", {1, 0, 0, 0, 0}, "", {}}, 1, 1);
    b.fluid[0][0].continuation.push_back(" extra");
    b.thermal[0][0].code = "T";
    // This card comes right after the F card, so a thermal block read one card late would give E
    // where F is expected.
    b.thermal[1][3].code = "E";
    b.thermal[1][2].code = "F";
    vsk2kv::Session s = decoded(b);
    EXPECT_EQ(s.elements[0].condition[1][0].code, "T");
    EXPECT_EQ(s.elements[1].condition[1][2].code, "F");
    EXPECT_EQ(s.elements[0].condition[0][0].code, "v");
}

// Edges are numbered from 1 on the cards and stored from 0, so edges 1, 5, 10 and 12 land at 0, 4,
// 9 and 11. The numbers 10 and 12 also cover edges past a single digit.
TEST(Decode, CurveCards) {
    Session_Builder b = box(3, 1, 1, 1);
    b.add_curve(1, 1, 0.75, 'C');
    b.add_curve(5, 1, -2.5, 'C');
    b.add_curve(10, 1, 4.0, 'S');
    b.add_curve(12, 1, 1.0, 'C');
    vsk2kv::Session s = decoded(b);
    const vsk2kv::Session_Element &e = s.elements[0];
    EXPECT_EQ(e.curve_type[0], 'C');
    EXPECT_FLOAT_EQ(e.curve_value[0], 0.75f);
    EXPECT_EQ(e.curve_type[4], 'C');
    EXPECT_FLOAT_EQ(e.curve_value[4], -2.5f);
    EXPECT_EQ(e.curve_type[9], 'S');
    EXPECT_FLOAT_EQ(e.curve_value[9], 4.0f);
    EXPECT_EQ(e.curve_type[11], 'C');
    // The eight edges without a card must keep the blank type and the value 0.
    for (int k : {1, 2, 3, 5, 6, 7, 8, 10}) {
        EXPECT_EQ(e.curve_type[k], ' ') << k;
        EXPECT_EQ(e.curve_value[k], 0.0f) << k;
    }
}

// The condition on face 2 removes the curve of edge 2, at index 1. The curve of edge 3 is there to
// show that the neighbouring edge is left alone.
TEST(Decode, MsClearsTheCurveOfItsEdge) {
    for (const char *code : {"ms", "MS"}) {
        Session_Builder b = box(2, 1, 1, 1);
        b.add_curve(2, 1, 3.0, 'C');
        b.add_curve(3, 1, 3.0, 'C');
        b.fluid[0][1].code = code;
        if (code[0] == 'm') b.fluid[0][1].value = {0, 0, 0, 0, 0}; // no continuation cards
        vsk2kv::Session s = decoded(b);
        EXPECT_EQ(s.elements[0].curve_type[1], ' ') << code;
        EXPECT_EQ(s.elements[0].curve_value[1], 0.0f) << code;
        EXPECT_EQ(s.elements[0].curve_type[2], 'C') << code;
    }
}

// One way to spoil a good session. The edit is a plain function pointer, so the lambdas in the
// table cannot capture anything.
struct Bad_Case {
    const char *what;
    std::string (*edit)(std::string);
    const char *message; // a part of the message
};

// Changes the first match and returns the text as it was when there is none, so a caller has to
// check that something changed.
std::string replace_once(std::string text, const std::string &from, const std::string &to) {
    std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Most edits keep the width of the text they replace, because the cards are read by column. The
// continuation case is longer on purpose: it puts the count 900000 in front of the card's own
// values, far more cards than the deck has.
TEST(Decode, BadSessionsFailWithAMessage) {
    const Bad_Case cases[] = {
        {"dimension 4",
         [](std::string t) { return replace_once(t, "   2 DIMENSIONAL", "   4 DIMENSIONAL"); },
         "card 3 gives dimension 4, not 2 or 3"},
        {"negative element count",
         [](std::string t) {
             return replace_once(t, "       2      2      2  ", "      -2      2      2  ");
         },
         "negative count (-1)"},
        {"element count past the deck",
         [](std::string t) {
             return replace_once(t, "       2      2      2  ", "  900000      2      2  ");
         },
         "is past its end"},
        {"no elements",
         [](std::string t) {
             return replace_once(t, "       2      2      2  ", "       0      2      2  ");
         },
         "card 42 gives no elements"},
        {"huge element count",
         [](std::string t) {
             // 1e300 reads as a number but fits no integer type, so it has to be refused before it
             // is used as a count.
             return replace_once(t, "       2      2      2  ", "  1e300       2      2  ");
         },
         "out of range"},
        {"curve count past the deck",
         [](std::string t) { return replace_once(t, "      0 Curved", "   5000 Curved"); },
         "is past its end"},
        {"parameter count past the deck",
         [](std::string t) { return replace_once(t, "  20 PARAMETERS", " 999 PARAMETERS"); },
         "is past its end"},
        {"negative parameter count",
         [](std::string t) { return replace_once(t, "  20 PARAMETERS", " -30 PARAMETERS"); },
         "negative count"},
        {"neither switch",
         [](std::string t) { return replace_once(t, " T     SWITCH1", " F     SWITCH1"); },
         "neither the flow nor the heat switch is on"},
        {"continuation count past the deck",
         [](std::string t) { return replace_once(t, " W      11 ", " w      11   9.000000e+05"); },
         "is past its end"},
        {"infinite coordinate",
         [](std::string t) { return replace_once(t, " 0.000000000e+00", "             inf"); },
         "not a finite number"},
    };
    for (const Bad_Case &c : cases) {
        std::string text = c.edit(box(2, 2, 1, 1).text());
        // Stops the test if the edit found nothing to replace, for instance after a change in the
        // builder's layout; the session would otherwise still be a good one.
        ASSERT_NE(text, box(2, 2, 1, 1).text()) << c.what;
        vsk2kv::Session s;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(convert(text, s)) << c.what;
        std::string error = testing::internal::GetCapturedStderr();
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
}

// A coordinate is read as strtof reads it, whatever its form: the decoded
// value has the bits strtof gives for the same text.
TEST(Decode, CoordinatesReadAsTheCLibraryReadsThem) {
    // The forms cover signs, a missing digit before or after the point, hexadecimal, and the ends
    // of the float range. 1e-50 becomes 0, and 16777217, which is 2 to the power 24 plus 1, has no
    // float of its own and rounds to 16777216.
    const char *forms[] = {"1.5",
                           "-0",
                           "+2.25",
                           "  0x1.8p1",
                           ".5",
                           "5.",
                           "+.5e1",
                           "7E2",
                           "-7e-2",
                           "0.1",
                           "1e-45",
                           "1e-50",
                           "-1.17549e-38",
                           "3.4028234e38",
                           "16777217",
                           "0.30000001192092896",
                           "0.12345678901239",
                           "00012.50",
                           "1.000000000e+00",
                           "-9.99999999e-01"};
    for (const char *form : forms) {
        char field[17];
        // The field is exactly 16 characters wide, like the coordinate it replaces: shorter forms
        // are padded on the left and a longer one is cut. 0.30000001192092896 goes in as
        // 0.30000001192092, which rounds to the same float.
        std::snprintf(field, sizeof field, "%16s", form);
        std::string text = replace_once(box(2, 1, 1, 1).text(), " 0.000000000e+00", field);
        vsk2kv::Session s;
        testing::internal::CaptureStderr();
        const bool ok = convert(text, s);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ok) << form << ": " << err;
        const float expected = std::strtof(form, nullptr);
        // The bytes are compared because == would accept 0 where -0 is expected.
        EXPECT_EQ(std::memcmp(&s.elements[0].x[0], &expected, sizeof expected), 0)
            << form << ": read " << s.elements[0].x[0] << ", strtof " << expected;
    }
}

// 1e99 is a proper number in the text but too large for a float, so it is refused like a written
// inf.
TEST(Decode, CurveValuesMustBeFinite) {
    for (const char *value : {"nan", "inf", "-inf", "1e99"}) {
        Session_Builder b = box(2, 1, 1, 1);
        b.curves.push_back(std::string("1    1 ") + value + " 0.0 0.0 0.0 0.0");
        vsk2kv::Session s;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(convert(b.text(), s)) << value;
        EXPECT_NE(testing::internal::GetCapturedStderr().find(
                      "curve card 48 holds a value that is not a finite number"),
                  std::string::npos)
            << value;
    }
}

// The session is a single element in two dimensions, which is why the message must give the ranges
// 1-4 and 1-1. An edge of 5 would be valid in three dimensions.
TEST(Decode, BadCurveCards) {
    struct Case {
        const char *what;
        std::string card;
    };
    const Case cases[] = {
        {"edge 0", "0    1      1.0"},    {"edge 5 in two dimensions", "5    1      1.0"},
        {"element 0", "1    0      1.0"}, {"element past the last", "1    9      1.0"},
        {"no element number", "1 xyz"},   {"letter that is no edge", "d    1      1.0"},
    };
    for (const Case &c : cases) {
        Session_Builder b = box(2, 1, 1, 1);
        b.curves.push_back(c.card);
        vsk2kv::Session s;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(convert(b.text(), s)) << c.what;
        std::string error = testing::internal::GetCapturedStderr();
        EXPECT_NE(error.find("does not name an edge (1-4) of an element (1-1)"), std::string::npos)
            << c.what << ": " << error;
    }
}

// Every shortened deck either decodes completely or fails with a message;
// none reads past the deck.
TEST(Decode, EveryTruncatedDeckFailsCleanly) {
    for (int dimension : {2, 3}) {
        Session_Builder b = box(dimension, 2, 2, 1);
        // With heat and a curve card the deck has the thermal and curve parts too, so the cuts
        // fall inside those as well.
        b.heat = true;
        b.add_curve(1, 1, 2.0, 'C');
        std::string text = b.text();
        // Offsets just past each line end, so the text up to ends[n] holds exactly n + 1 whole
        // cards.
        std::vector<std::size_t> ends;
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n') ends.push_back(i + 1);
        std::size_t needed = 0; // cards the decoding needs
        for (std::size_t n = 0; n < ends.size(); ++n) {
            vsk2kv::Session s;
            testing::internal::CaptureStderr();
            bool ok = convert(text.substr(0, ends[n]), s);
            std::string error = testing::internal::GetCapturedStderr();
            if (ok) {
                // Keeps the size of the shortest deck that decodes; 0 stands for none so far.
                if (needed == 0) needed = n + 1;
                EXPECT_EQ(s.elements.size(), b.elements.size());
            } else {
                // Once a deck has decoded, adding cards must not make it fail, so a failure is
                // allowed only while needed is still 0.
                EXPECT_EQ(needed, 0u) << "a longer deck failed after a shorter one decoded";
                EXPECT_NE(error.find("is past its end"), std::string::npos) << n << ": " << error;
            }
        }
        // The deck decodes once the last thermal condition card is there.
        EXPECT_EQ(needed, ends.size() - 1) << dimension;
    }
}

} // namespace
