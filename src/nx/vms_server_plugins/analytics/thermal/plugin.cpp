/*
 * Gives the thermal plug-in its identity as suffixes and a description passed to DescribedPlugin,
 * and creates a new Engine on every doObtainEngine call.
 */
#include "plugin.h"

#include "engine.h"

namespace nx::vms_server_plugins::analytics::thermal {

using namespace nx::sdk;

Plugin::Plugin():
    DescribedPlugin({
        /*idSuffix*/ ".thermal",
        /*nameSuffix*/ " Thermal",
        /*description*/ "A plugin for Thermal Alarm.",
        /*blankBeforeDescription*/ false})
{
}

Result<Ptr<nx::sdk::analytics::Engine>> Plugin::doObtainEngine()
{
    return Ptr<nx::sdk::analytics::Engine>(makeRefCounted<Engine>());
}

} // namespace nx::vms_server_plugins::analytics::thermal
