#pragma once

#include <string>
#include <string_view>

#include <nx/sdk/analytics/plugin.h>
#include <nx/vms_server_plugins/analytics/common/device_connection.h>

namespace nx::vms_server_plugins::analytics {

/** Vendor and version that the plug-ins' manifests name. */
struct PluginInfoRecord
{
    std::string_view vendor;
    std::string_view version;
};

// constexpr: every reader sees the values from the first host call on, whatever the
// order of static initialisation.
inline constexpr PluginInfoRecord PluginInfo{SupportedDevices.vendor, "1.0.3.8"};

/** The fixed texts of one plug-in's identity. */
struct PluginDescription
{
    std::string_view idSuffix;
    std::string_view nameSuffix;
    std::string_view description;
    /** The thermal manifest writes no blank after the description's colon. */
    bool blankBeforeDescription = true;
};

/** The vendor followed directly by the plug-in's suffix. */
std::string makePluginId(const PluginDescription& description);

/** The plug-in manifest, one key to a line. */
std::string makePluginManifest(const PluginDescription& description);

/** A plug-in object answering its identity from its description; it only adds its engine. */
class DescribedPlugin: public nx::sdk::analytics::Plugin
{
public:
    explicit DescribedPlugin(const PluginDescription& description): m_description(description) {}

    std::string pluginId() const override { return makePluginId(m_description); }
    std::string manifestString() const override { return makePluginManifest(m_description); }

private:
    const PluginDescription m_description;
};

} // namespace nx::vms_server_plugins::analytics
