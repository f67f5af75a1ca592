#include "host_boundary.h"

namespace nx::vms_server_plugins::analytics {

void logHostEntryFailure(const HostEntry& entry, const char* what) noexcept
{
    // Logging is best effort here: nothing may leave the boundary, not even a failed line.
    try
    {
        const std::string_view owner = entry.owner ? entry.owner : "";
        const std::string_view joint = entry.owner ? "::" : "";
        if (what)
            NX_PRINT_PREFIX(entry.logPrefix) << owner << joint << entry.name << " failed: " << what;
        else
            NX_PRINT_PREFIX(entry.logPrefix) << owner << joint << entry.name << " failed";
    }
    catch (...)
    {
    }
}

} // namespace nx::vms_server_plugins::analytics
