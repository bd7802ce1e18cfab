// How a module's object is reached, and who owns it.
//
// Every module keeps one ModuleSlot: the pointer its accessor function
// returns, published with release and read with acquire, so a task that
// finds the object also sees it fully built. The object itself belongs to
// a ModuleOwner that the program's assembly (or a test's wiring) holds: it
// installs the object when the module is created and, on shutdown, clears
// the slot first and destroys the object after, so a late reader finds
// nothing rather than a dying object.
#pragma once

#include <atomic>
#include <memory>
#include <utility>

namespace framework {

template <typename T> class ModuleSlot {
public:
    constexpr ModuleSlot() = default;
    ModuleSlot(const ModuleSlot&) = delete;
    ModuleSlot& operator=(const ModuleSlot&) = delete;

    void Install(T* object) noexcept { object_.store(object, std::memory_order_release); }
    T* Get() const noexcept { return object_.load(std::memory_order_acquire); }
    // Empties the slot; returns what it held.
    T* Clear() noexcept { return object_.exchange(nullptr, std::memory_order_acq_rel); }
    // Empties the slot only while it still holds `object`.
    void ClearIf(T* object) noexcept {
        object_.compare_exchange_strong(object, nullptr, std::memory_order_acq_rel);
    }

private:
    std::atomic<T*> object_{nullptr};
};

// Owns one module object and keeps its slot pointing at it. The object is
// made (or handed over) where its type is complete; the owner destroys it
// through the deleter captured then, so an owner may hold a module whose
// type its holder only declares.
template <typename T> class ModuleOwner {
public:
    explicit ModuleOwner(ModuleSlot<T>& slot) : slot_(slot) {}
    ModuleOwner(const ModuleOwner&) = delete;
    ModuleOwner& operator=(const ModuleOwner&) = delete;
    ~ModuleOwner() { Reset(); }

    // Replaces any object held before (which goes first) with a new one.
    template <typename U = T, typename... Args> U& Create(Args&&... args) {
        Reset();
        auto made = std::make_unique<U>(std::forward<Args>(args)...);
        U& object = *made;
        Install(std::unique_ptr<T>(std::move(made)));
        return object;
    }
    T& Install(std::unique_ptr<T> object) {
        Reset();
        object_ = object.release();
        destroy_ = [](T* p) { delete p; };
        slot_.Install(object_);
        return *object_;
    }
    // Clears the slot, then destroys the object.
    void Reset() {
        T* object = std::exchange(object_, nullptr);
        if (!object) return;
        slot_.ClearIf(object);
        destroy_(object);
    }
    T* Get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    ModuleSlot<T>& slot_;
    T* object_ = nullptr;
    void (*destroy_)(T*) = nullptr;
};

} // namespace framework
