// TList: the type-level list of live objects. It keeps insertion order and can
// be walked while any element, the current one included, is removed or added:
// a removed node keeps its forward link, so an iterator standing on it still
// reaches the rest of the list; elements appended during a walk are visited.
#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>

namespace zk {

template <class T>
class TList {
    struct Node {
        std::shared_ptr<T> value;
        std::shared_ptr<Node> next;
        Node* prev = nullptr;
        bool removed = false;
    };

public:
    using Ptr = std::shared_ptr<T>;

    // A handle to an element's place in the list, for removal in constant time.
    // It does not keep the place alive: an element usually holds its own link,
    // and a strong one would tie element and node into a cycle that outlives
    // the removal.
    class Link {
    public:
        Link() = default;
        bool valid() const {
            auto n = node_.lock();
            return n && !n->removed;
        }
        // The element, or null once its place is gone.
        Ptr value() const {
            auto n = node_.lock();
            return n ? n->value : Ptr();
        }

    private:
        friend class TList;
        explicit Link(const std::shared_ptr<Node>& n) : node_(n) {}
        std::weak_ptr<Node> node_;
    };

    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Ptr;
        using difference_type = std::ptrdiff_t;
        using pointer = const Ptr*;
        using reference = const Ptr&;
        iterator() = default;
        explicit iterator(std::shared_ptr<Node> n) : cur_(std::move(n)) { skip(); }
        const Ptr& operator*() const { return cur_->value; }
        const Ptr* operator->() const { return &cur_->value; }
        iterator& operator++() {
            cur_ = cur_->next;
            skip();
            return *this;
        }
        bool operator==(const iterator& o) const { return cur_ == o.cur_; }
        bool operator!=(const iterator& o) const { return cur_ != o.cur_; }
        Link link() const { return Link(cur_); }

    private:
        void skip() {
            while (cur_ && cur_->removed) cur_ = cur_->next;
        }
        std::shared_ptr<Node> cur_;
    };

    TList() = default;
    TList(const TList&) = delete;
    TList& operator=(const TList&) = delete;
    ~TList() { clear(); }

    iterator begin() const { return iterator(head_); }
    iterator end() const { return iterator(); }

    Link add(Ptr value) {
        auto n = std::make_shared<Node>();
        n->value = std::move(value);
        n->prev = tail_;
        if (tail_) tail_->next = n;
        else head_ = n;
        tail_ = n.get();
        ++count_;
        return Link(n);
    }

    Link add_first(Ptr value) {
        auto n = std::make_shared<Node>();
        n->value = std::move(value);
        n->next = head_;
        if (head_) head_->prev = n.get();
        else tail_ = n.get();
        head_ = n;
        ++count_;
        return Link(n);
    }

    // Inserts before the element at `at`; appends when `at` is invalid. A walk
    // standing before `at` visits the new element, one standing on or after it
    // does not.
    Link insert_before(const Link& at, Ptr value) {
        auto held = at.node_.lock();
        Node* n = held.get();
        if (!n || n->removed) return add(std::move(value));
        auto w = std::make_shared<Node>();
        w->value = std::move(value);
        w->prev = n->prev;
        if (n->prev) {
            w->next = std::move(n->prev->next);
            n->prev->next = w;
        } else {
            w->next = std::move(head_);
            head_ = w;
        }
        n->prev = w.get();
        ++count_;
        return Link(w);
    }

    // Removes the element at `link`; a link already removed is ignored.
    void remove(const Link& link) {
        auto held = link.node_.lock();
        if (!held || held->removed) return;
        unlink(held.get());
    }

    // Removes the first element that is this very object; returns whether found.
    bool remove(const T* object) {
        for (Node* n = head_.get(); n; n = n->next.get())
            if (n->value.get() == object) {
                unlink(n);
                return true;
            }
        return false;
    }
    bool remove(const Ptr& object) { return remove(object.get()); }

    bool contains(const T* object) const {
        for (Node* n = head_.get(); n; n = n->next.get())
            if (n->value.get() == object) return true;
        return false;
    }

    // The link that holds this very object, or an invalid link.
    Link find_link(const T* object) const {
        for (auto it = begin(); it != end(); ++it)
            if (it->get() == object) return it.link();
        return Link();
    }

    void clear() {
        // Unlink iteratively so that a long list never recurses in destructors.
        while (head_) unlink(head_.get());
    }

    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    Ptr first() const { return head_ ? head_->value : Ptr(); }
    Ptr last() const { return tail_ ? tail_->value : Ptr(); }

private:
    void unlink(Node* n) {
        std::shared_ptr<Node> keep = n->prev ? n->prev->next : head_;  // hold n while relinking
        n->removed = true;
        if (n->next) n->next->prev = n->prev;
        else tail_ = n->prev;
        if (n->prev) n->prev->next = n->next;
        else head_ = n->next;
        n->prev = nullptr;
        --count_;
        // n->next stays so that an iterator standing on n can go on; when nothing
        // holds n any more the chain of removed nodes is freed without recursion.
        if (keep.use_count() == 1) {
            std::shared_ptr<Node> rest = std::move(n->next);
            keep.reset();
            while (rest && rest->removed && rest.use_count() == 1) rest = std::move(rest->next);
        }
    }

    std::shared_ptr<Node> head_;
    Node* tail_ = nullptr;
    size_t count_ = 0;
};

}  // namespace zk
