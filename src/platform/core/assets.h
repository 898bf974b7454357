#pragma once
// Shared data assets (materials, sky materials, texture sets, clips) by name. Each asset type
// registers one loader; loaded assets are cached per name. A name that fails to load is
// remembered too: the log gets one error line for it, and later loads fail at once with the same
// reason (a broken texture on a terrain is asked for every frame, a broken material by every
// road segment). Loading may run on the background scene-load thread, so the cache is locked.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>

namespace qv {

template <class T>
class Asset {
public:
    Asset() = default;
    Asset(std::shared_ptr<T> p, std::string name) : ptr_(std::move(p)), name_(std::move(name)) {}
    T* get() const { return ptr_.get(); }
    T* operator->() const { return ptr_.get(); }
    T& operator*() const { return *ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }
    bool operator==(const Asset& o) const { return ptr_ == o.ptr_; }
    const std::string& name() const { return name_; }
    const std::shared_ptr<T>& shared() const { return ptr_; }

private:
    std::shared_ptr<T> ptr_;
    std::string name_;
};

class Assets {
public:
    template <class T>
    using Loader = std::function<std::shared_ptr<T>(const std::string& name, std::string& error)>;

    template <class T>
    static void setLoader(Loader<T> loader) {
        std::lock_guard lock(mutex());
        loaders()[typeid(T)] = [loader](const std::string& n, std::string& e) {
            return std::static_pointer_cast<void>(loader(n, e));
        };
        forgetFailures(typeid(T).name());  // the new loader may read them
    }

    template <class T>
    static Asset<T> load(const std::string& name, std::string& error) {
        std::lock_guard lock(mutex());
        const std::string key = std::string(typeid(T).name()) + "|" + name;
        auto& cache = cacheMap();
        if (auto it = cache.find(key); it != cache.end())
            return Asset<T>(std::static_pointer_cast<T>(it->second), name);
        if (auto it = failures().find(key); it != failures().end()) {
            error = it->second;
            return {};
        }
        auto l = loaders().find(typeid(T));
        if (l == loaders().end()) {
            error = "no loader for asset '" + name + "'";
            return {};
        }
        auto p = l->second(name, error);
        if (!p) {
            if (error.empty()) error = "asset '" + name + "' not found";
            reportFailure(key, name, error);
            return {};
        }
        cache[key] = p;
        return Asset<T>(std::static_pointer_cast<T>(p), name);
    }

    // Registers an asset made in code under a name.
    template <class T>
    static Asset<T> put(const std::string& name, std::shared_ptr<T> value) {
        std::lock_guard lock(mutex());
        const std::string key = std::string(typeid(T).name()) + "|" + name;
        cacheMap()[key] = value;
        failures().erase(key);
        return Asset<T>(std::move(value), name);
    }

    // Forgets one name's loaded asset or remembered failure (its file has changed); the assets
    // it refers to stay loaded.
    template <class T>
    static void forget(const std::string& name) {
        std::lock_guard lock(mutex());
        const std::string key = std::string(typeid(T).name()) + "|" + name;
        cacheMap().erase(key);
        failures().erase(key);
    }

    // Forgets loaded assets and remembered failures (the files may have changed).
    static void clearCache() {
        std::lock_guard lock(mutex());
        cacheMap().clear();
        failures().clear();
    }

    // Root folder of the game's data (assets/); set once at start-up.
    static void setRoot(std::string root);
    static const std::string& root();

private:
    using AnyLoader = std::function<std::shared_ptr<void>(const std::string&, std::string&)>;
    static std::recursive_mutex& mutex();
    static std::unordered_map<std::type_index, AnyLoader>& loaders();
    static std::unordered_map<std::string, std::shared_ptr<void>>& cacheMap();
    static std::unordered_map<std::string, std::string>& failures();  // key -> reason
    static void reportFailure(const std::string& key, const std::string& name,
                              const std::string& reason);
    static void forgetFailures(const std::string& typePrefix);
};

}  // namespace qv
