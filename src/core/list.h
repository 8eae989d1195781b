// TList: the type-level list of live objects. It keeps insertion order and can
// be walked while any element, the current one included, is removed or added:
// a removed node keeps its forward link, so an iterator standing on it still
// reaches the rest of the list; elements appended during a walk are visited.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <utility>

namespace zk {

template <class T>
class TList {
    // A node lives while the list, an iterator or a removed node before it
    // holds it (`refs`); its memory stays while a link still points at it
    // (`links`). The counts are plain integers: lists belong to the game
    // thread, so a walk pays no atomic operations.
    struct Node {
        std::shared_ptr<T> value;
        Node* next = nullptr;  // holds a reference on the next node
        Node* prev = nullptr;
        uint32_t refs = 1;
        uint32_t links = 0;
        bool removed = false;
    };

    static Node* hold(Node* n) {
        if (n) ++n->refs;
        return n;
    }
    // Drops one reference; frees the node when it was the last one.
    static void release(Node* n) {
        if (n && --n->refs == 0) free_chain(n);
    }
    // Frees an unreferenced node and then its forward chain as far as
    // nothing else holds it, without recursion. Kept out of line: walks
    // only ever take the quick path of `release`.
    [[gnu::noinline]] static void free_chain(Node* n) {
        do {
            Node* next = n->next;  // its reference passes to this loop
            n->next = nullptr;
            ++n->links;            // an element's own link may go with the value
            n->value.reset();
            if (--n->links == 0) delete n;
            n = next;
        } while (n && --n->refs == 0);
    }

    // A link lets go of its node; the last one frees a node nothing holds.
    [[gnu::noinline]] static void drop_link(Node* n) {
        if (--n->links == 0 && n->refs == 0) delete n;
    }

public:
    using Ptr = std::shared_ptr<T>;

    // A handle to an element's place in the list, for removal in constant time.
    // It does not keep the place alive: an element usually holds its own link,
    // and a strong one would tie element and node into a cycle that outlives
    // the removal.
    class Link {
    public:
        Link() = default;
        Link(const Link& o) : node_(o.node_) {
            if (node_) ++node_->links;
        }
        Link(Link&& o) noexcept : node_(std::exchange(o.node_, nullptr)) {}
        Link& operator=(Link o) noexcept {
            std::swap(node_, o.node_);
            return *this;
        }
        ~Link() {
            if (node_) drop_link(node_);
        }
        bool valid() const { return node_ && node_->refs > 0 && !node_->removed; }
        // The element, or null once its place is gone.
        Ptr value() const { return node_ && node_->refs > 0 ? node_->value : Ptr(); }

    private:
        friend class TList;
        explicit Link(Node* n) : node_(n) {
            if (node_) ++node_->links;
        }
        // The node while it lives, else null.
        Node* live() const { return node_ && node_->refs > 0 ? node_ : nullptr; }
        Node* node_ = nullptr;
    };

    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Ptr;
        using difference_type = std::ptrdiff_t;
        using pointer = const Ptr*;
        using reference = const Ptr&;
        iterator() = default;
        iterator(const iterator& o) : cur_(hold(o.cur_)) {}
        iterator(iterator&& o) noexcept : cur_(std::exchange(o.cur_, nullptr)) {}
        iterator& operator=(iterator o) noexcept {
            std::swap(cur_, o.cur_);
            return *this;
        }
        ~iterator() { release(cur_); }
        const Ptr& operator*() const { return cur_->value; }
        const Ptr* operator->() const { return &cur_->value; }
        iterator& operator++() {
            step();
            skip();
            return *this;
        }
        bool operator==(const iterator& o) const { return cur_ == o.cur_; }
        bool operator!=(const iterator& o) const { return cur_ != o.cur_; }
        Link link() const { return Link(cur_); }

    private:
        friend class TList;
        explicit iterator(Node* n) : cur_(hold(n)) { skip(); }
        void step() {
            Node* old = cur_;
            cur_ = hold(old->next);
            release(old);
        }
        void skip() {
            while (cur_ && cur_->removed) step();
        }
        Node* cur_ = nullptr;
    };

    TList() = default;
    TList(const TList&) = delete;
    TList& operator=(const TList&) = delete;
    ~TList() { clear(); }

    iterator begin() const { return iterator(head_); }
    iterator end() const { return iterator(); }

    Link add(Ptr value) {
        Node* n = new Node;
        n->value = std::move(value);
        n->prev = tail_;
        if (tail_) tail_->next = n;
        else head_ = n;
        tail_ = n;
        ++count_;
        return Link(n);
    }

    Link add_first(Ptr value) {
        Node* n = new Node;
        n->value = std::move(value);
        n->next = head_;
        if (head_) head_->prev = n;
        else tail_ = n;
        head_ = n;
        ++count_;
        return Link(n);
    }

    // Inserts before the element at `at`; appends when `at` is invalid. A walk
    // standing before `at` visits the new element, one standing on or after it
    // does not.
    Link insert_before(const Link& at, Ptr value) {
        Node* n = at.live();
        if (!n || n->removed) return add(std::move(value));
        Node* w = new Node;
        w->value = std::move(value);
        w->prev = n->prev;
        w->next = n;  // takes over the reference that pointed at n
        if (n->prev) n->prev->next = w;
        else head_ = w;
        n->prev = w;
        ++count_;
        return Link(w);
    }

    // Removes the element at `link`; a link already removed is ignored.
    void remove(const Link& link) {
        Node* n = link.live();
        if (!n || n->removed) return;
        unlink(n);
    }

    // Removes the first element that is this very object; returns whether found.
    bool remove(const T* object) {
        for (Node* n = head_; n; n = n->next)
            if (n->value.get() == object) {
                unlink(n);
                return true;
            }
        return false;
    }
    bool remove(const Ptr& object) { return remove(object.get()); }

    bool contains(const T* object) const {
        for (Node* n = head_; n; n = n->next)
            if (n->value.get() == object) return true;
        return false;
    }

    // The link that holds this very object, or an invalid link.
    Link find_link(const T* object) const {
        for (Node* n = head_; n; n = n->next)
            if (n->value.get() == object) return Link(n);
        return Link();
    }

    void clear() {
        while (head_) unlink(head_);
    }

    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    Ptr first() const { return head_ ? head_->value : Ptr(); }
    Ptr last() const { return tail_ ? tail_->value : Ptr(); }

private:
    void unlink(Node* n) {
        // The reference the list held on n (from its predecessor or the head)
        // moves to this function; n keeps its own reference on the next node,
        // so that an iterator standing on n can go on.
        n->removed = true;
        if (n->next) {
            n->next->prev = n->prev;
            hold(n->next);  // the predecessor (or the head) now points at it too
        } else {
            tail_ = n->prev;
        }
        if (n->prev) n->prev->next = n->next;
        else head_ = n->next;
        n->prev = nullptr;
        --count_;
        release(n);
    }

    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    size_t count_ = 0;
};

}  // namespace zk
