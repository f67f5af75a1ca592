/*
 * Registers the intelligent-analysis plugin under its id and name suffixes and makes a new Engine,
 * bound to this plugin, on each engine request.
 */
#include "plugin.h"

#include "engine.h"

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

using namespace nx::sdk;

Plugin::Plugin():
    DescribedPlugin({
        /*idSuffix*/ ".intelligent",
        /*nameSuffix*/ " Intelligent Analysis",
        /*description*/ "A plugin for Intelligent Analysis.",
        /*blankBeforeDescription*/ true})
{
}

Result<Ptr<nx::sdk::analytics::Engine>> Plugin::doObtainEngine()
{
    return Ptr<nx::sdk::analytics::Engine>(makeRefCounted<Engine>(this));
}

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
