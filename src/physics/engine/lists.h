// The engine's ordered lists and object pools.
//
// Ownership is explicit: a list of shared_ptr shares its elements with the game
// (bodies, geometries, joints, controllers); a list of unique_ptr owns them, and
// an element leaves it either into a pool or destroyed, so nothing dropped leaks.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

namespace zk {

// Ordered list of owning pointers; Contains and Remove go by identity.
template <class P>
class IList {
public:
    using Element = typename P::element_type;

    std::vector<P> _list;

    int Count() const { return static_cast<int>(_list.size()); }
    bool IsEmpty() const { return _list.empty(); }
    void Clear() { _list.clear(); }
    bool Contains(const Element* o) const {
        return std::any_of(_list.begin(), _list.end(), [o](const P& e) { return e.get() == o; });
    }
    void Add(P o) { _list.push_back(std::move(o)); }
    // Removes the first element that is o; the order of the rest stays.
    bool Remove(const Element* o) {
        auto it = std::find_if(_list.begin(), _list.end(), [o](const P& e) { return e.get() == o; });
        if (it == _list.end()) return false;
        _list.erase(it);
        return true;
    }
    const P& AtIndex(int i) const { return _list[static_cast<size_t>(i)]; }
    auto begin() { return _list.begin(); }
    auto end() { return _list.end(); }
    auto begin() const { return _list.begin(); }
    auto end() const { return _list.end(); }
};

// Spare objects for reuse. Fetch takes the last spare one or makes a new one;
// Free gives one back as it is (nothing is reset).
template <class T>
class TPool {
public:
    std::vector<std::unique_ptr<T>> _stack;

    virtual ~TPool() = default;

    void InitPool(int n) {
        _stack.reserve(_stack.size() + static_cast<size_t>(std::max(n, 0)));
        for (int i = 0; i < n; ++i) _stack.push_back(_CreatePoolItem());
    }
    virtual std::unique_ptr<T> _CreatePoolItem() = 0;
    std::unique_ptr<T> Fetch() {
        if (_stack.empty()) return _CreatePoolItem();
        std::unique_ptr<T> item = std::move(_stack.back());
        _stack.pop_back();
        return item;
    }
    void Free(std::unique_ptr<T> item) {
        if (item) _stack.push_back(std::move(item));
    }
};

}  // namespace zk
