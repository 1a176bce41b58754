// The list of pending temporary output files. The cleanup only reads this
// fixed table of paths prepared in advance and removes each, so that it
// may run in a signal handler.
#include "converters/fileio/temporary_files.h"

#include "converters/fileio/cleanup.h"
#include "converters/fileio/output_system.h"

namespace fileio {

namespace {

// Far more than the outputs one converter has open at a time.
constexpr int slot_count = 32;
const char *volatile pending[slot_count];

} // namespace

void remove_pending_temporaries() {
    for (int i = 0; i < slot_count; ++i) {
        const char *path = pending[i];
        if (path != nullptr) system::remove_file(path);
    }
}

bool remember_temporary(const char *path) {
    Cleanup_Signals_Blocked blocked;
    install_cleanup();
    for (int i = 0; i < slot_count; ++i) {
        if (pending[i] == nullptr) {
            pending[i] = path;
            return true;
        }
    }
    return false;
}

void forget_temporary(const char *path) {
    Cleanup_Signals_Blocked blocked;
    for (int i = 0; i < slot_count; ++i)
        if (pending[i] == path) pending[i] = nullptr;
}

} // namespace fileio
