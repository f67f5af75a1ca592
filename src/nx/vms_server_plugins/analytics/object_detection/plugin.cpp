/*
 * The object_detection plug-in object: DescribedPlugin supplies its identity from these texts, and
 * doObtainEngine makes a new Engine on each call.
 */
#include "plugin.h"

#include "engine.h"

namespace nx::vms_server_plugins::analytics::object_detection {

using namespace nx::sdk;

// The id becomes the vendor followed by ".object_detection", and the name the vendor followed by "
// Ai Multiobject".
Plugin::Plugin():
    DescribedPlugin({
        /*idSuffix*/ ".object_detection",
        /*nameSuffix*/ " Ai Multiobject",
        /*description*/ "A plugin for analyzing object metadata.",
        /*blankBeforeDescription*/ true})
{
}

Result<Ptr<nx::sdk::analytics::Engine>> Plugin::doObtainEngine()
{
    return Ptr<nx::sdk::analytics::Engine>(makeRefCounted<Engine>());
}

} // namespace nx::vms_server_plugins::analytics::object_detection
