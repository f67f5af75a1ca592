/*
 * Describes the plug-in with an id suffix, a name suffix and a description, and hands the host a
 * new Engine on each doObtainEngine call.
 */
#include "plugin.h"

#include "engine.h"

namespace nx::vms_server_plugins::analytics::lpr {

using namespace nx::sdk;

Plugin::Plugin():
    DescribedPlugin({
        /*idSuffix*/ ".lpr",
        /*nameSuffix*/ " LPR",
        /*description*/ "A plugin for analyzing LPR.",
        /*blankBeforeDescription*/ true})
{
}

Result<Ptr<nx::sdk::analytics::Engine>> Plugin::doObtainEngine()
{
    return Ptr<nx::sdk::analytics::Engine>(makeRefCounted<Engine>());
}

} // namespace nx::vms_server_plugins::analytics::lpr
