#pragma once

#include <nx/kit/ini_config.h>

namespace nx::vms_server_plugins::analytics {

/** The two switches every plug-in's configuration file holds; read once, at construction. */
class PluginIni: public nx::kit::IniConfig
{
public:
    explicit PluginIni(const char* iniFile): nx::kit::IniConfig(iniFile)
    {
        regBoolParam(&enableOutput, false, "enableOutput", "");
        regBoolParam(&deviceDependent, false, "deviceDependent", "Respective capability in the manifest.");
        reload();
    }

    bool enableOutput = false;
    bool deviceDependent = false;
};

} // namespace nx::vms_server_plugins::analytics
