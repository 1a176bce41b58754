// platform_clipboard: writes the text of the CLIPBOARD selection of the X
// display named by DISPLAY to standard output, as UTF-8 text from its owner.
// The desktop tests copy a dialog's whole text (Ctrl+A, Ctrl+C) and read it
// back with it.  Status 1 when no owner gives text within five seconds, 2
// when the display cannot be opened.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <cstdio>
#include <string>

namespace {

constexpr int wait_ms = 5000;
constexpr long chunk = 65536; // in 32-bit units, as the protocol counts

bool selection_arrived(Display *display, XEvent &event) {
    for (int waited = 0; waited < wait_ms; waited += 50) {
        while (XPending(display) > 0) {
            XNextEvent(display, &event);
            if (event.type == SelectionNotify) return true;
        }
        struct pollfd p = {ConnectionNumber(display), POLLIN, 0};
        ::poll(&p, 1, 50);
    }
    return false;
}

// The bytes of a property holding 8-bit items, read in chunks.
bool property_text(Display *display, Window window, Atom property, std::string &text) {
    long offset = 0;
    while (true) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(display, window, property, offset, chunk, False, AnyPropertyType,
                               &type, &format, &items, &after, &data) != Success)
            return false;
        const bool bytes = format == 8;
        if (bytes) text.append(reinterpret_cast<const char *>(data), items);
        if (data) XFree(data);
        if (!bytes) return false;
        if (after == 0) return true;
        offset += static_cast<long>(items / 4);
    }
}

} // namespace

int main() {
    Display *display = XOpenDisplay(nullptr);
    if (!display) return 2;
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom property = XInternAtom(display, "KV_CLIPBOARD", False);
    XConvertSelection(display, clipboard, utf8, property, window, CurrentTime);
    XFlush(display);
    XEvent event;
    std::string text;
    const bool got = selection_arrived(display, event) && event.xselection.property != None &&
                     property_text(display, window, property, text);
    XCloseDisplay(display);
    if (!got) return 1;
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}
