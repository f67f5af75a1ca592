#pragma once

// The one place where an exception stops on its way to the host. Every host-facing entry point
// runs its body through hostBoundary: a failure becomes one log line naming the operation and
// the answer its contract allows. An entry that calls cameras also opens the host operation's
// scope of camera calls here.

#include <exception>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include <nx/kit/debug.h>

#include "camera_operation.h"

namespace nx::vms_server_plugins::analytics {

struct HostEntry
{
    /** Opens the entry's log lines: the base name of the file that serves it. */
    std::string_view logPrefix;
    /** Names the entry in its failure line: "<name> failed: <what>" or "<name> failed". */
    const char* name = "";
    /** Names the host operation whose camera calls the body makes; null when it makes none. */
    const char* cameraOperation = nullptr;
    /** Opens the name in the failure line, "<owner>::<name>"; joined only when one is written,
     *  as an entry taken on every notification must not allocate. Null for none. */
    const char* owner = nullptr;
};

/** The failure line of an entry; what is null for an exception of no known type. */
void logHostEntryFailure(const HostEntry& entry, const char* what) noexcept;

/**
 * body() within the entry's guard. On an exception the answer is onFailure(what) when that is
 * callable with the exception's text (null for an exception of no known type), else onFailure.
 */
template<typename Body, typename OnFailure>
auto hostBoundary(const HostEntry& entry, Body&& body, OnFailure&& onFailure) noexcept
    -> decltype(body())
{
    const auto fail =
        [&](const char* what) -> decltype(body())
        {
            logHostEntryFailure(entry, what);
            if constexpr (std::is_invocable_v<OnFailure, const char*>)
                return onFailure(what);
            else
                return std::forward<OnFailure>(onFailure);
        };
    try
    {
        std::optional<CameraOperation> operation;
        if (entry.cameraOperation)
            operation.emplace(entry.cameraOperation);
        return body();
    }
    catch (const std::exception& e)
    {
        return fail(e.what());
    }
    catch (...)
    {
        return fail(nullptr);
    }
}

} // namespace nx::vms_server_plugins::analytics
