#pragma once
// The components of one type that an engine system keeps, fed from its onComponentAdded and
// onComponentRemoved hooks, so that no frame walks every object to find them.
//
// A walk visits them in the order Engine::findObjectsOfType gives: objects in creation order, then
// each object's components in the order they were added; it skips what that skips (objects not
// alive or, unless asked, not active in the hierarchy; components marked for destruction). A
// component added during a walk (by game code a visit ran) is listed once the walk is over; one
// removed during a walk is skipped from then on.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/game_object.h"

namespace qv {

template <class T>
class ComponentList {
public:
    // Lists c when it is a T; true when it did. Systems call it from onComponentAdded.
    bool add(Component& c) {
        T* item = dynamic_cast<T*>(&c);
        if (!item) return false;
        const Entry e{&c, item, c.gameObject().creationOrder(), c.creationOrder()};
        if (walking_ > 0)
            pending_.push_back(e);
        else
            insert(e);
        return true;
    }
    // Forgets c if it is listed. Systems call it from onComponentRemoved.
    void remove(Component& c) {
        std::erase_if(pending_, [&c](const Entry& e) { return e.component == &c; });
        const Entry key{&c, nullptr, c.gameObject().creationOrder(), c.creationOrder()};
        auto it = std::lower_bound(entries_.begin(), entries_.end(), key, before);
        if (it == entries_.end() || it->component != &c) return;
        if (walking_ > 0) {
            it->component = nullptr;  // swept when the walk is over
            holes_ = true;
        } else {
            entries_.erase(it);
        }
    }

    // Calls f(T&) for each listed component that a walk visits (see the top of this file).
    template <class F>
    void forEach(F&& f, bool includeInactive = false) const {
        Walk walk(*this);
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (visits(entries_[i], includeInactive)) f(*entries_[i].item);
    }
    // The first one a walk would visit for which pred(T&) holds, or null.
    template <class P>
    T* find(P&& pred, bool includeInactive = false) const {
        for (const Entry& e : entries_)
            if (visits(e, includeInactive) && pred(*e.item)) return e.item;
        return nullptr;
    }
    T* first(bool includeInactive = false) const {
        return find([](const T&) { return true; }, includeInactive);
    }
    // What a walk would visit, as Engine::findObjectsOfType returns it.
    std::vector<T*> collect(bool includeInactive = false) const {
        std::vector<T*> out;
        forEach([&out](T& t) { out.push_back(&t); }, includeInactive);
        return out;
    }
    // Listed components, whether a walk would visit them or not.
    std::size_t size() const { return entries_.size() + pending_.size(); }

private:
    struct Entry {
        Component* component;  // null: removed during a walk
        T* item;
        std::uint64_t objectOrder, componentOrder;
    };
    static bool before(const Entry& a, const Entry& b) {
        return a.objectOrder != b.objectOrder ? a.objectOrder < b.objectOrder
                                              : a.componentOrder < b.componentOrder;
    }
    static bool visits(const Entry& e, bool includeInactive) {
        if (!e.component || e.component->markedForDestroy()) return false;
        const GameObject& o = e.component->gameObject();
        return o.alive() && (includeInactive || o.activeInHierarchy());
    }
    void insert(const Entry& e) const {
        // Nearly always at the end: a new component on a new object.
        entries_.insert(std::upper_bound(entries_.begin(), entries_.end(), e, before), e);
    }
    // Holds back changes made while a walk is on; applies them when the outermost walk ends.
    class Walk {
    public:
        explicit Walk(const ComponentList& l) : l_(l) { ++l_.walking_; }
        ~Walk() {
            if (--l_.walking_ > 0) return;
            if (l_.holes_) {
                l_.holes_ = false;
                std::erase_if(l_.entries_, [](const Entry& e) { return !e.component; });
            }
            std::vector<Entry> pending;
            pending.swap(l_.pending_);
            for (const Entry& e : pending) l_.insert(e);
        }
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;

    private:
        const ComponentList& l_;
    };

    // Mutable so that a walk through a const list can still hold changes back and apply them.
    mutable std::vector<Entry> entries_;  // sorted by (objectOrder, componentOrder)
    mutable std::vector<Entry> pending_;  // added during a walk
    mutable int walking_ = 0;
    mutable bool holes_ = false;
};

}  // namespace qv
