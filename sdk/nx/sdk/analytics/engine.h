#pragma once

#include <exception>
#include <string>

#include <nx/sdk/device_info.h>
#include <nx/sdk/i_string_map.h>
#include <nx/sdk/ptr.h>
#include <nx/sdk/result.h>
#include <nx/sdk/settings_response.h>
#include <nx/sdk/analytics/consuming_device_agent.h>

namespace nx::sdk::analytics {

/**
 * Base of every engine. The host calls the public non-virtual operations; an engine fills in
 * probeDevice, doObtainDeviceAgent and manifestString. Nothing thrown below reaches the host.
 */
class Engine: public RefCountable
{
public:
    explicit Engine(bool enableOutput, std::string integrationInstanceId = {}):
        m_enableOutput(enableOutput), m_integrationInstanceId(std::move(integrationInstanceId))
    {
    }

    // Host side.
    Result<std::string> manifest() const
    {
        try
        {
            return manifestString();
        }
        catch (const std::exception& e)
        {
            return error(ErrorCode::internalError, e.what());
        }
        catch (...)
        {
            return error(ErrorCode::internalError, "Unknown error in manifestString");
        }
    }

    Result<bool> isCompatible(const IDeviceInfo* deviceInfo)
    {
        if (!deviceInfo)
            return error(ErrorCode::invalidParams, "Device info is null");
        try
        {
            return probeDevice(deviceInfo);
        }
        catch (const std::exception& e)
        {
            return error(ErrorCode::internalError, e.what());
        }
        catch (...)
        {
            return error(ErrorCode::internalError, "Unknown error in probeDevice");
        }
    }

    /** The caller owns the agent's first reference. */
    Result<Ptr<ConsumingDeviceAgent>> obtainDeviceAgent(const IDeviceInfo* deviceInfo)
    {
        if (!deviceInfo)
            return error(ErrorCode::invalidParams, "Device info is null");
        try
        {
            return doObtainDeviceAgent(deviceInfo);
        }
        catch (const std::exception& e)
        {
            return error(ErrorCode::internalError, e.what());
        }
        catch (...)
        {
            return error(ErrorCode::internalError, "Unknown error in doObtainDeviceAgent");
        }
    }

    /** Engines of this library have no settings of their own: no settings response. */
    Result<Ptr<SettingsResponse>> setSettings(const IStringMap* /*values*/) { return {}; }

    // Filled in by each engine.
    virtual bool probeDevice(const IDeviceInfo* deviceInfo) = 0;
    virtual Result<Ptr<ConsumingDeviceAgent>> doObtainDeviceAgent(const IDeviceInfo* deviceInfo) = 0;
    virtual std::string manifestString() const = 0;

    bool enableOutput() const { return m_enableOutput; }

private:
    const bool m_enableOutput;
    const std::string m_integrationInstanceId;
};

} // namespace nx::sdk::analytics
