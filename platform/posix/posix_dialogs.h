// Desktop dialogs of the POSIX backend: message boxes and the Versions dialog
// shown by zenity when the program runs in a graphical session.
//
// The session is the environment the program was started with (DISPLAY or
// WAYLAND_DISPLAY set and not empty): it is taken once at start-up, because
// the launcher later changes its own environment for the product (PATH, HOME,
// DISPLAY of an X server of its own, library paths) and a dialog belongs to
// the user's session, not to the product's.  zenity is looked up on that PATH
// and started with that environment through an argument vector, never
// through a shell; texts are passed with --no-markup or as list lines on its
// standard input, so no text can change the dialog or run anything.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform {

// How a dialog ended.  not_shown: there is no graphical session, zenity
// cannot be started, it cannot open the display or it failed; the caller
// then uses the text form.
enum class Dialog_Outcome { accepted, declined, not_shown };

struct Dialog_Result {
    Dialog_Outcome outcome = Dialog_Outcome::not_shown;
    std::string output; // zenity's standard output (the list's choice)
};

// One run of zenity: the arguments after the program name and the text on
// its standard input (none when empty).  Every value is joined to its option
// with '=', so a text that begins with a dash is never taken as an option.
struct Zenity_Call {
    std::vector<std::string> arguments;
    std::string input;
};

// A message box with more lines than this is shown in a scrolling text
// window, so that its button stays on the screen (the environment that
// kvlaunchw -env shows, for example).
inline constexpr std::size_t long_message_lines = 24;

// A word (characters between blanks, tabs and line ends) longer than this
// cannot be wrapped into a box that fits the screen: a message that holds
// one is shown in the scrolling text window too, whose width is fixed.
inline constexpr std::size_t long_word_characters = 80;

// The text as the desktop shows it: valid UTF-8, each byte sequence that is
// not UTF-8 (the maximal part of one, as Unicode recommends) and each zero
// byte replaced by U+FFFD, so that zenity neither refuses nor cuts it.
std::string display_text(const std::string &text);

// The number of characters of the longest word of a valid UTF-8 text.
std::size_t longest_word(const std::string &text);

// A message box: --info or --question with the caption as title, the text as
// body, no markup, the information icon or none, and the buttons OK or Yes
// and No; a long text with OK only, or a text with a long word, is
// --text-info with the text on standard input (plain text there) and the
// box's buttons.  Every text is given as display_text.
Zenity_Call zenity_message_call(const Message_Box &box);

// The Versions dialog: an editable one-column list titled with the caption,
// with Run and Exit.  The items are not arguments but lines on standard
// input, as display_text; an item that holds a line end cannot be one line
// and is left out.
Zenity_Call zenity_versions_call(const Versions_Dialog &dialog);

// The selection from a Versions dialog left with Run: the line zenity wrote
// (without its line end), or the initial selection when no row was chosen
// (the first row is the preselected one).  A line that is the display text
// of an item is that item as it was given (the first such item), so that a
// version whose name is not UTF-8 is run by its own name.
std::string versions_selection(const Versions_Dialog &dialog, const std::string &output);

// Text escaped for Pango markup, for the label texts that zenity always reads
// as markup (the list's heading).  Backslashes are doubled as well, because
// zenity expands backslash escapes in such texts.
std::string zenity_markup_text(const std::string &text);

// The graphical session the program started in.
class Desktop_Session {
  public:
    // Takes a copy of env (NAME=value texts, as environ) as the session.
    explicit Desktop_Session(char **env);

    // Whether DISPLAY or WAYLAND_DISPLAY is set and not empty.
    bool graphical() const;

    // Runs zenity with the arguments, input on its standard input (nothing
    // when empty), and waits for it.
    Dialog_Result run_zenity(const Zenity_Call &call) const;

    Dialog_Result message_box(const Message_Box &box) const;
    Dialog_Result versions_dialog(const Versions_Dialog &dialog) const;

  private:
    std::vector<std::string> environment_;
    std::optional<std::string> value(const char *name) const;
};

} // namespace platform
