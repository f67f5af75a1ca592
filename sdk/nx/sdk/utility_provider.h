#pragma once

// The utility provider a host hands to each plug-in it creates.

#include <string>
#include <utility>

#include <nx/sdk/device_info.h>

namespace nx::sdk {

/** Answers fixed when the host makes it; an empty home folder means the plug-in has none. */
class UtilityProvider: public IUtilityProvider
{
public:
    UtilityProvider(std::string serverSdkVersion, std::string homeDir):
        m_serverSdkVersion(std::move(serverSdkVersion)), m_homeDir(std::move(homeDir))
    {
    }

    std::string serverSdkVersion() const override { return m_serverSdkVersion; }
    std::string homeDir() const override { return m_homeDir; }

private:
    const std::string m_serverSdkVersion;
    const std::string m_homeDir;
};

} // namespace nx::sdk
