#pragma once

#include <exception>
#include <string>

#include <nx/sdk/device_info.h>
#include <nx/sdk/ptr.h>
#include <nx/sdk/result.h>
#include <nx/sdk/analytics/engine.h>

namespace nx::sdk::analytics {


/**
 * Base of every plug-in object. The host calls the public non-virtual operations; a plug-in fills
 * in pluginId, doObtainEngine and manifestString. Nothing thrown below reaches the host.
 */
class Plugin: public RefCountable
{
public:
    // Host side.
    void setUtilityProvider(Ptr<IUtilityProvider> utilityProvider) { m_utilityProvider = std::move(utilityProvider); }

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

    /** The caller owns the engine's first reference. */
    Result<Ptr<Engine>> createEngine()
    {
        try
        {
            return doObtainEngine();
        }
        catch (const std::exception& e)
        {
            return error(ErrorCode::internalError, e.what());
        }
        catch (...)
        {
            return error(ErrorCode::internalError, "Unknown error in doObtainEngine");
        }
    }

    /** Null when the host gave none. */
    IUtilityProvider* utilityProvider() const { return m_utilityProvider.get(); }

    // Filled in by each plug-in.
    virtual std::string pluginId() const = 0;
    virtual Result<Ptr<Engine>> doObtainEngine() = 0;
    virtual std::string manifestString() const = 0;

private:
    Ptr<IUtilityProvider> m_utilityProvider;
};

} // namespace nx::sdk::analytics
