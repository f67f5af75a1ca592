#include "engine.h"

#include "ini.h"

namespace nx::vms_server_plugins::analytics::lpr {

using namespace nx::sdk;

Engine::Engine(): nx::sdk::analytics::Engine(ini().enableOutput)
{
}

bool Engine::probeDevice(const IDeviceInfo* /*deviceInfo*/)
{
    return false;
}

Result<Ptr<nx::sdk::analytics::ConsumingDeviceAgent>> Engine::doObtainDeviceAgent(const IDeviceInfo* /*deviceInfo*/)
{
    return error(ErrorCode::notImplemented, "No device agent yet");
}

std::string Engine::manifestString() const
{
    return "{\n    \"capabilities\": \"\"\n}\n";
}

} // namespace nx::vms_server_plugins::analytics::lpr
