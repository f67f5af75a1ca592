/*
 * Passes the plugin's id and name suffixes and its description to the DescribedPlugin base. A new
 * ref-counted Engine is created each time the host asks for one.
 */
#include "plugin.h"

#include "engine.h"

namespace nx::vms_server_plugins::analytics::advanced_intelligent_analysis {

using namespace nx::sdk;

Plugin::Plugin():
    DescribedPlugin({
        /*idSuffix*/ ".advancedIntelligent",
        /*nameSuffix*/ " Advanced Intelligent Analysis",
        /*description*/ "A plugin for Advanced Intelligent Analysis.",
        /*blankBeforeDescription*/ true})
{
}

Result<Ptr<nx::sdk::analytics::Engine>> Plugin::doObtainEngine()
{
    return Ptr<nx::sdk::analytics::Engine>(makeRefCounted<Engine>());
}

} // namespace nx::vms_server_plugins::analytics::advanced_intelligent_analysis
