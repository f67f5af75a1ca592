#pragma once

// Runs a function on a thread with a given stack size, as hosts give their worker threads.

#include <cstddef>
#include <cstdint>
#include <functional>

#if defined(_WIN32)
    #include <process.h>
    #include <windows.h>
#else
    #include <pthread.h>
#endif

namespace kx::test {

/** Runs the function on a new thread with a stack of the given size and waits for it; false when no thread could be started. */
inline bool runOnThreadWithStack(size_t stackBytes, std::function<void()> function)
{
#if defined(_WIN32)
    const auto run = [](void* argument) -> unsigned
    {
        (*static_cast<std::function<void()>*>(argument))();
        return 0;
    };
    const uintptr_t handle = _beginthreadex(nullptr, static_cast<unsigned>(stackBytes), run, &function,
        STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (handle == 0)
        return false;
    WaitForSingleObject(reinterpret_cast<HANDLE>(handle), INFINITE);
    CloseHandle(reinterpret_cast<HANDLE>(handle));
    return true;
#else
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    const auto run = [](void* argument) -> void*
    {
        (*static_cast<std::function<void()>*>(argument))();
        return nullptr;
    };
    pthread_t thread;
    const bool started = pthread_attr_setstacksize(&attributes, stackBytes) == 0
        && pthread_create(&thread, &attributes, run, &function) == 0;
    pthread_attr_destroy(&attributes);
    if (started)
        pthread_join(thread, nullptr);
    return started;
#endif
}

} // namespace kx::test
