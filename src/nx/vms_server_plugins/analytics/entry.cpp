// The library's one export of its own: the host asks for its plug-ins by index.

#include <nx/kit/export.h>
#include <nx/kit/debug.h>
#include <nx/sdk/analytics/plugin.h>

#include <nx/vms_server_plugins/analytics/advanced_intelligent_analysis/plugin.h>
#include <nx/vms_server_plugins/analytics/common/host_boundary.h>
#include <nx/vms_server_plugins/analytics/event/plugin.h>
#include <nx/vms_server_plugins/analytics/intelligent_analysis/plugin.h>
#include <nx/vms_server_plugins/analytics/lpr/plugin.h>
#include <nx/vms_server_plugins/analytics/object_detection/plugin.h>
#include <nx/vms_server_plugins/analytics/thermal/plugin.h>

// Indexes 0 to 5 each create a new plug-in of a different kind; a negative index or one above 5
// gives null.
extern "C" NX_PLUGIN_API nx::sdk::analytics::Plugin* createNxPluginByIndex(int instanceIndex)
{
    using namespace nx::vms_server_plugins::analytics;
    // The fallback is cast to Plugin* so that it has the same type as the lambda's result rather
    // than std::nullptr_t.
    return hostBoundary({nx::kit::debug::fileBaseName(__FILE__), "createNxPluginByIndex"},
        [instanceIndex]() -> nx::sdk::analytics::Plugin*
        {
            // Compared as unsigned: negative indexes are out of range too.
            switch (static_cast<unsigned int>(instanceIndex))
            {
                // These case values fix which plug-in each index yields, so reordering them
                // changes what the host gets for a given index.
                case 0: return new intelligent_analysis::Plugin();
                case 1: return new object_detection::Plugin();
                case 2: return new thermal::Plugin();
                case 3: return new advanced_intelligent_analysis::Plugin();
                case 4: return new lpr::Plugin();
                case 5: return new event::Plugin();
                default: return nullptr;
            }
        },
        static_cast<nx::sdk::analytics::Plugin*>(nullptr));
}
