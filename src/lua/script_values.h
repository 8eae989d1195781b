// The value-name look-up shared by the script functions that answer one value
// of a record by its name (`player`, `item`, `object`, `map`, ...): each keeps
// its names in one table, built on first use, compared as exact bytes (case
// included); a name not in the table answers false.
#pragma once

#include <string_view>
#include <unordered_map>

namespace zk {

template <class Value>
using ValueTable = std::unordered_map<std::string_view, Value>;

template <class Value>
const Value* find_value(const ValueTable<Value>& table, std::string_view name) {
    auto it = table.find(name);
    return it == table.end() ? nullptr : &it->second;
}

}  // namespace zk
