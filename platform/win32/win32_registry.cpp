// The registry of the Windows backend: the system's own registry through
// RegOpenKeyEx, RegEnumValue, RegQueryValueEx, RegSetValueEx, RegDeleteValue
// and RegFlushKey.  Text values are stored with their terminating zero and
// read back without it; other types keep their bytes as they are.
#include "platform/win32/win32_platform.h"

#include <windows.h>

#include <vector>

namespace platform {

namespace {

// Values larger than this are not read (the programs read paths).
constexpr DWORD max_value_bytes = 1u << 20;

// A Registry_Key is the system's handle stored as a number; registry_open() does the opposite
// conversion.
HKEY handle_of(Registry_Key key) {
    return reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(key));
}

Registry_Type type_of(DWORD type) {
    switch (type) {
    case REG_SZ:
        return Registry_Type::text;
    case REG_EXPAND_SZ:
        return Registry_Type::expandable_text;
    case REG_DWORD:
        return Registry_Type::dword;
    case REG_BINARY:
        return Registry_Type::binary;
    default:
        // Types without a counterpart, such as REG_MULTI_SZ, are all reported as other, so the
        // exact type is lost to the caller.
        return Registry_Type::other;
    }
}

DWORD system_type(Registry_Type type) {
    switch (type) {
    case Registry_Type::text:
        return REG_SZ;
    case Registry_Type::expandable_text:
        return REG_EXPAND_SZ;
    case Registry_Type::dword:
        return REG_DWORD;
    case Registry_Type::binary:
        return REG_BINARY;
    default:
        // The type other is written as REG_NONE. A value read as other and set again therefore
        // does not get its former system type back.
        return REG_NONE;
    }
}

bool is_text(Registry_Type type) {
    return type == Registry_Type::text || type == Registry_Type::expandable_text;
}

// The data as the programs see it: text without its terminating zero.
std::string data_of(Registry_Type type, const BYTE *bytes, DWORD size) {
    std::string data(reinterpret_cast<const char *>(bytes), size);
    if (is_text(type)) {
        // The system does not guarantee that a stored text ends with a zero. The four bytes "abc"
        // and zero give "abc", three bytes without a zero are kept whole, and anything after the
        // first zero is dropped.
        const std::size_t zero = data.find('\0');
        if (zero != std::string::npos) data.resize(zero);
    }
    return data;
}

} // namespace

std::optional<Registry_Key> Win32_Platform::registry_open(Registry_Root root, const std::string &key,
                                                          bool write_access) {
    // Any root other than current_user means the local machine.
    HKEY base = root == Registry_Root::current_user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    HKEY opened = nullptr;
    const REGSAM access = KEY_READ | (write_access ? KEY_WRITE : 0);
    const LONG rc = RegOpenKeyExA(base, key.c_str(), 0, access, &opened);
    if (rc != ERROR_SUCCESS) {
        // Registry functions return their error code instead of setting the last error, so rc is
        // noted here and in the functions below, not GetLastError().
        note_error(static_cast<unsigned long>(rc));
        return std::nullopt;
    }
    // The caller owns the opened key and must give it back to registry_close().
    return static_cast<Registry_Key>(reinterpret_cast<std::uintptr_t>(opened));
}

std::optional<std::vector<Registry_Value>> Win32_Platform::registry_values(Registry_Key key) {
    DWORD count = 0, longest_name = 0, longest_data = 0;
    // Asks for the longest name and the longest data first, so that one pair of buffers serves for
    // all values of the key.
    LONG rc = RegQueryInfoKeyA(handle_of(key), nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, &count, &longest_name, &longest_data, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) {
        note_error(static_cast<unsigned long>(rc));
        return std::nullopt;
    }
    std::vector<Registry_Value> values;
    // The reported length does not count the terminating zero, for which RegEnumValueA needs room.
    std::vector<char> name(longest_name + 2);
    std::vector<BYTE> data(std::min(longest_data, max_value_bytes) + 2);
    for (DWORD index = 0;; ++index) {
        // Both sizes are set again in each round because the call overwrites them with the lengths
        // it found. Otherwise a short value would make the buffers seem too small for a longer one
        // after it.
        DWORD name_size = static_cast<DWORD>(name.size());
        DWORD data_size = static_cast<DWORD>(data.size());
        DWORD type = 0;
        rc = RegEnumValueA(handle_of(key), index, name.data(), &name_size, nullptr, &type,
                           data.data(), &data_size);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        // The loop still counts the index up, so the values after the one left out are read.
        if (rc == ERROR_MORE_DATA) continue; // a value too large to be one of ours
        if (rc != ERROR_SUCCESS) {
            note_error(static_cast<unsigned long>(rc));
            // The values collected so far are dropped: the caller gets the full walk or nothing.
            return std::nullopt;
        }
        const Registry_Type t = type_of(type);
        values.push_back(Registry_Value{std::string(name.data(), name_size), t,
                                        data_of(t, data.data(), data_size)});
    }
    return values;
}

std::optional<Registry_Value> Win32_Platform::registry_query(Registry_Key key,
                                                             const std::string &name) {
    DWORD type = 0, size = 0;
    // Without a data buffer the call reports just the type and the size, which is enough to refuse
    // a large value before memory is taken for it.
    LONG rc = RegQueryValueExA(handle_of(key), name.c_str(), nullptr, &type, nullptr, &size);
    if (rc != ERROR_SUCCESS || size > max_value_bytes) {
        // For a value over the limit the call itself succeeded, so rc would read as no error;
        // ERROR_MORE_DATA stands in for it.
        note_error(static_cast<unsigned long>(rc == ERROR_SUCCESS ? ERROR_MORE_DATA : rc));
        return std::nullopt;
    }
    // The extra bytes keep the buffer from being empty when the value has no data; a null pointer
    // would turn the second call into another question for the size.
    std::vector<BYTE> data(size + 2);
    size = static_cast<DWORD>(data.size());
    // Type and size are read again together with the data, so they fit it even if the value
    // changed after the first call. A value that has outgrown the buffer fails here.
    rc = RegQueryValueExA(handle_of(key), name.c_str(), nullptr, &type, data.data(), &size);
    if (rc != ERROR_SUCCESS) {
        note_error(static_cast<unsigned long>(rc));
        return std::nullopt;
    }
    const Registry_Type t = type_of(type);
    return Registry_Value{name, t, data_of(t, data.data(), size)};
}

bool Win32_Platform::registry_set(Registry_Key key, const std::string &name, Registry_Type type,
                                  const std::string &data) {
    std::string bytes = data;
    // The zero counts as part of the stored data: "abc" is written as 4 bytes, and data_of() takes
    // the zero off again when reading.
    if (is_text(type)) bytes += '\0';
    // The same limit as for reading, so a value written here can be read back. With its zero, a
    // text may have at most 1048575 characters.
    if (bytes.size() > max_value_bytes) {
        note_error(ERROR_MORE_DATA);
        return false;
    }
    const LONG rc = RegSetValueExA(handle_of(key), name.c_str(), 0, system_type(type),
                                   reinterpret_cast<const BYTE *>(bytes.data()),
                                   static_cast<DWORD>(bytes.size()));
    if (rc != ERROR_SUCCESS) {
        note_error(static_cast<unsigned long>(rc));
        return false;
    }
    return true;
}

bool Win32_Platform::registry_delete(Registry_Key key, const std::string &name) {
    // Deleting a value that does not exist also gives false, with the code ERROR_FILE_NOT_FOUND
    // noted.
    const LONG rc = RegDeleteValueA(handle_of(key), name.c_str());
    if (rc != ERROR_SUCCESS) {
        note_error(static_cast<unsigned long>(rc));
        return false;
    }
    return true;
}

bool Win32_Platform::registry_flush(Registry_Key key) {
    // The system writes registry changes to disk with a delay; this call waits until they are
    // there. It is costly, and other programs see a change without it.
    const LONG rc = RegFlushKey(handle_of(key));
    if (rc != ERROR_SUCCESS) {
        note_error(static_cast<unsigned long>(rc));
        return false;
    }
    return true;
}

void Win32_Platform::registry_close(Registry_Key key) {
    // The number must not be used after this, since the system may give it to another key. The
    // result of the call is not reported.
    RegCloseKey(handle_of(key));
}

} // namespace platform
