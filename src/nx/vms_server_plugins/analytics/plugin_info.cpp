/*
 * Builds a plug-in's id and manifest text from the shared vendor and version, plus the
 * description's own texts.
 */
#include "plugin_info.h"

namespace nx::vms_server_plugins::analytics {

std::string makePluginId(const PluginDescription& description)
{
    std::string id(PluginInfo.vendor);
    id += description.idSuffix;
    return id;
}

std::string makePluginManifest(const PluginDescription& description)
{
    std::string text = "{\n";
    text += "    \"id\": \"" + makePluginId(description) + "\",\n";
    text += "    \"name\": \"" + std::string(PluginInfo.vendor) + std::string(description.nameSuffix) + "\",\n";
    // Only the space after the colon depends on the flag; the description value follows in either
    // case.
    text += description.blankBeforeDescription ? "    \"description\": \"" : "    \"description\":\"";
    text += std::string(description.description) + "\",\n";
    text += "    \"version\": \"" + std::string(PluginInfo.version) + "\",\n";
    // The vendor key is always written without a blank after its colon, and as the last key it has
    // no trailing comma.
    text += "    \"vendor\":\"" + std::string(PluginInfo.vendor) + "\"\n";
    text += "}\n";
    return text;
}

} // namespace nx::vms_server_plugins::analytics
