/*
 * Describes the event plug-in to its base and hands out new engines.
 */
#include "plugin.h"

#include "engine.h"

namespace nx::vms_server_plugins::analytics::event {

using namespace nx::sdk;

Plugin::Plugin():
    DescribedPlugin({
        /*idSuffix*/ ".event",
        /*nameSuffix*/ " EVENT",
        /*description*/ "A plugin for Event Configuration.",
        /*blankBeforeDescription*/ true})
{
}

Result<Ptr<nx::sdk::analytics::Engine>> Plugin::doObtainEngine()
{
    // Each call makes a new reference-counted engine; none is cached.
    return Ptr<nx::sdk::analytics::Engine>(makeRefCounted<Engine>());
}

} // namespace nx::vms_server_plugins::analytics::event
