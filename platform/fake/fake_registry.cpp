// The fake's registry: keys in a map by "<root>\<key path>" in lower case,
// value names compared ignoring case as the system does.
#include "platform/fake/fake_platform.h"

#include <algorithm>

namespace platform {

namespace {

// Serves registry calls from memory, with switches that make chosen operations fail. Opening a key
// yields a numbered handle, and open_keys leads from it back to the map key; reads, writes and
// flushes start with that lookup and fail for a handle that is not open. The data stays in the
// registry map, so two handles on one key see each other's changes and closing discards no values.
std::string root_name(Registry_Root root) {
    return root == Registry_Root::current_user ? "hkcu" : "hklm";
}

auto find_value(std::vector<Registry_Value> &values, const std::string &name) {
    const std::string wanted = fake_lower(name);
    return std::find_if(values.begin(), values.end(),
                        [&](const Registry_Value &v) { return fake_lower(v.name) == wanted; });
}

} // namespace

std::optional<Registry_Key> Fake_Platform::registry_open(Registry_Root root, const std::string &key,
                                                         bool) {
    // For current_user and "Software\Foo" this gives "hkcu\software\foo"; an entry stored under
    // mixed case would not be found.
    const std::string map_key = root_name(root) + "\\" + fake_lower(key);
    auto it = registry.find(map_key);
    // A missing key and a forced failure look the same to the caller, and neither uses up a handle
    // number.
    if (it == registry.end() || it->second.fail_open) return std::nullopt;
    const Registry_Key handle = next_key++;
    open_keys[handle] = map_key;
    return handle;
}

std::optional<std::vector<Registry_Value>> Fake_Platform::registry_values(Registry_Key key) {
    auto open = open_keys.find(key);
    if (open == open_keys.end()) return std::nullopt;
    // operator[] adds an empty key if the entry has left the map since it was opened.
    Key &k = registry[open->second];
    if (k.fail_values) return std::nullopt;
    return k.values;
}

std::optional<Registry_Value> Fake_Platform::registry_query(Registry_Key key,
                                                            const std::string &name) {
    auto open = open_keys.find(key);
    if (open == open_keys.end()) return std::nullopt;
    Key &k = registry[open->second];
    auto it = find_value(k.values, name);
    if (it == k.values.end()) return std::nullopt;
    return *it;
}

bool Fake_Platform::registry_set(Registry_Key key, const std::string &name, Registry_Type type,
                                 const std::string &data) {
    auto open = open_keys.find(key);
    if (open == open_keys.end()) return false;
    Key &k = registry[open->second];
    // Names in fail_set match only in lower case; the check comes first, so a refused write
    // changes nothing.
    if (k.fail_set.count(fake_lower(name))) return false;
    auto it = find_value(k.values, name);
    if (it == k.values.end()) {
        k.values.push_back(Registry_Value{name, type, data});
    } else {
        // An existing value keeps its name as first written.
        it->type = type;
        it->data = data;
    }
    return true;
}

bool Fake_Platform::registry_delete(Registry_Key key, const std::string &name) {
    auto open = open_keys.find(key);
    if (open == open_keys.end()) return false;
    Key &k = registry[open->second];
    if (k.fail_delete.count(fake_lower(name))) return false;
    auto it = find_value(k.values, name);
    // Deleting an absent value reports failure, just as a forced one does.
    if (it == k.values.end()) return false;
    k.values.erase(it);
    return true;
}

bool Fake_Platform::registry_flush(Registry_Key key) {
    auto open = open_keys.find(key);
    if (open == open_keys.end()) return false;
    // Recorded before the result is decided, so failed flushes are listed too.
    flushed.push_back(open->second);
    return !registry[open->second].fail_flush;
}

void Fake_Platform::registry_close(Registry_Key key) {
    open_keys.erase(key);
}

} // namespace platform
