#pragma once
// Weak handles to engine objects. A handle to a destroyed object reads as empty; it never
// dangles. Every GameObject and Component owns a life token that its handles watch.
#include <memory>

namespace qv {

class Object {
public:
    Object() : life_(std::make_shared<bool>(true)) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() { *life_ = false; }

    // False from the moment the object is destroyed (at once or marked for end of frame).
    bool alive() const { return *life_ && !markedForDestroy_; }
    bool markedForDestroy() const { return markedForDestroy_; }
    const std::shared_ptr<bool>& lifeToken() const { return life_; }

protected:
    friend class Engine;
    void kill() { *life_ = false; }
    bool markedForDestroy_ = false;

private:
    std::shared_ptr<bool> life_;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { reset(target); }
    template <class U>
    Ref(const Ref<U>& other) : ptr_(other.raw()), life_(other.token()) {}

    void reset(T* target = nullptr) {
        ptr_ = target;
        life_ = target ? std::weak_ptr<bool>(static_cast<const Object*>(target)->lifeToken())
                       : std::weak_ptr<bool>();
    }

    // Empty once the target is destroyed. An object marked by destroy() stays readable until
    // it is removed at the end of the frame.
    T* get() const {
        auto life = life_.lock();
        if (!life || !*life || !ptr_) return nullptr;
        return ptr_;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }

    T* raw() const { return ptr_; }
    std::weak_ptr<bool> token() const { return life_; }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<bool> life_;
};

}  // namespace qv
