#pragma once

// Reference counting shared by every object that crosses between the host and the plug-ins.

#include <atomic>
#include <utility>

namespace nx::sdk {

/** A new object starts with one reference; the last release runs the virtual destructor. */
class RefCountable
{
public:
    RefCountable() = default;
    RefCountable(const RefCountable&) = delete;
    RefCountable& operator=(const RefCountable&) = delete;

    int addRef() const { return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1; }

    int releaseRef() const
    {
        const int remaining = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (remaining == 0)
            delete this;
        return remaining;
    }

    int refCount() const { return m_refCount.load(std::memory_order_relaxed); }

protected:
    virtual ~RefCountable() = default;

private:
    mutable std::atomic<int> m_refCount{1};
};

/** Owning smart pointer over a RefCountable. */
template<class T>
class Ptr
{
public:
    Ptr() = default;
    Ptr(std::nullptr_t) {}

    /** Adopts one reference that the caller owned. */
    explicit Ptr(T* ptr): m_ptr(ptr) {}

    Ptr(const Ptr& other): m_ptr(other.m_ptr) { if (m_ptr) m_ptr->addRef(); }
    Ptr(Ptr&& other) noexcept: m_ptr(std::exchange(other.m_ptr, nullptr)) {}

    template<class U>
    Ptr(const Ptr<U>& other): m_ptr(other.get()) { if (m_ptr) m_ptr->addRef(); }

    template<class U>
    Ptr(Ptr<U>&& other) noexcept: m_ptr(other.releasePtr()) {}

    ~Ptr() { reset(); }

    Ptr& operator=(Ptr other) noexcept
    {
        std::swap(m_ptr, other.m_ptr);
        return *this;
    }

    void reset()
    {
        if (m_ptr)
            std::exchange(m_ptr, nullptr)->releaseRef();
    }

    /** Gives up ownership of the reference without releasing it. */
    T* releasePtr() { return std::exchange(m_ptr, nullptr); }

    T* get() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    T& operator*() const { return *m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }

    template<class U>
    bool operator==(const Ptr<U>& other) const { return m_ptr == other.get(); }
    bool operator==(std::nullptr_t) const { return m_ptr == nullptr; }
    bool operator!=(std::nullptr_t) const { return m_ptr != nullptr; }

private:
    T* m_ptr = nullptr;
};

/** Wraps a raw pointer whose reference the caller hands over. */
template<class T>
Ptr<T> toPtr(T* ptr) { return Ptr<T>(ptr); }

/** Adds a reference and wraps: the caller keeps its own. */
template<class T>
Ptr<T> shareToPtr(T* ptr)
{
    if (ptr)
        ptr->addRef();
    return Ptr<T>(ptr);
}

template<class T, class... Args>
Ptr<T> makeRefCounted(Args&&... args)
{
    return Ptr<T>(new T(std::forward<Args>(args)...));
}

} // namespace nx::sdk
