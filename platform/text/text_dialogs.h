// The text form of message boxes and of the Versions dialog, shared by the
// backends for where no window can be shown: the message goes to standard
// output and the answer is read from standard input.
#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"

namespace platform {

// On a terminal (terminal true) the caption is shown above the text and a
// question asks "Yes or No? " until it gets y, yes, n or no (any case);
// without one the text alone is written and any other answer, like the end
// of input, is No.
Message_Answer text_message_box(const Message_Box &box, bool terminal);

// The caption, the items and "Selection [initial]: "; one line of input is
// the selection (an empty line takes the initial one), the end of input is
// Exit.
std::optional<std::string> text_versions_dialog(const Versions_Dialog &dialog);

} // namespace platform
