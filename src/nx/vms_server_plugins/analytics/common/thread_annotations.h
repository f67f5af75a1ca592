#pragma once

// Lock annotations that clang checks with -Wthread-safety; other compilers see nothing.
// std::mutex carries no annotations in libstdc++, so guarded state uses Mutex and MutexLock.

#include <mutex>

#if defined(__clang__)
    #define KX_THREAD_ANNOTATION(x) __attribute__((x))
#else
    #define KX_THREAD_ANNOTATION(x)
#endif

#define KX_CAPABILITY(name) KX_THREAD_ANNOTATION(capability(name))
#define KX_SCOPED_CAPABILITY KX_THREAD_ANNOTATION(scoped_lockable)
#define KX_GUARDED_BY(mutex) KX_THREAD_ANNOTATION(guarded_by(mutex))
#define KX_PT_GUARDED_BY(mutex) KX_THREAD_ANNOTATION(pt_guarded_by(mutex))
#define KX_REQUIRES(...) KX_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define KX_EXCLUDES(...) KX_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define KX_ACQUIRE(...) KX_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define KX_RELEASE(...) KX_THREAD_ANNOTATION(release_capability(__VA_ARGS__))

namespace nx::vms_server_plugins::analytics {

/** std::mutex as a capability the analysis knows. */
class KX_CAPABILITY("mutex") Mutex
{
public:
    void lock() KX_ACQUIRE() { m_mutex.lock(); }
    void unlock() KX_RELEASE() { m_mutex.unlock(); }

private:
    std::mutex m_mutex;
};

/** Holds a Mutex for its scope. */
class KX_SCOPED_CAPABILITY MutexLock
{
public:
    explicit MutexLock(Mutex& mutex) KX_ACQUIRE(mutex): m_mutex(mutex) { m_mutex.lock(); }
    ~MutexLock() KX_RELEASE() { m_mutex.unlock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    Mutex& m_mutex;
};

} // namespace nx::vms_server_plugins::analytics
