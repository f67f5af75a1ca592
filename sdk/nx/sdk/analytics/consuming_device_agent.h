#pragma once

#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <nx/kit/debug.h>
#include <nx/sdk/device_info.h>
#include <nx/sdk/i_string_map.h>
#include <nx/sdk/ptr.h>
#include <nx/sdk/result.h>
#include <nx/sdk/settings_response.h>
#include <nx/sdk/analytics/data_packets.h>
#include <nx/sdk/analytics/metadata_packets.h>

namespace nx::sdk::analytics {

/** The host's receiver of the packets that a device agent hands over. */
class IDeviceAgentHandler
{
public:
    virtual ~IDeviceAgentHandler() = default;

    /** The packet stays owned by the agent side; add a reference to keep it. */
    virtual void handleMetadata(IMetadataPacket* packet) = 0;
};

/** Type ids that the host wants from a device agent. */
struct MetadataTypes
{
    std::vector<std::string> eventTypeIds;
    std::vector<std::string> objectTypeIds;
};

using SettingsResult = Result<Ptr<SettingsResponse>>;
using ActiveSettingResult = Result<Ptr<ActiveSettingChangedResponse>>;

/**
 * Base of every device agent: keeps the host's device information and a copy of the host's
 * last setting values, serialises packet deliveries, and turns the host's calls into the
 * operations a plug-in fills in. Nothing thrown below reaches the host.
 */
class ConsumingDeviceAgent: public RefCountable
{
public:
    ConsumingDeviceAgent(const IDeviceInfo* deviceInfo, bool enableOutput, std::string integrationInstanceId = {}):
        m_deviceInfo(shareToPtr(const_cast<IDeviceInfo*>(deviceInfo))),
        m_enableOutput(enableOutput),
        m_integrationInstanceId(std::move(integrationInstanceId))
    {
    }

    // ----------------------------------------------------------------------------------------
    // Host side.

    /** Not owned; must outlive the agent or be reset to null. */
    void setHandler(IDeviceAgentHandler* handler)
    {
        std::lock_guard<std::mutex> lock(m_deliveryMutex);
        m_handler = handler;
    }

    Result<std::string> manifest() const
    {
        return guarded<std::string>([this] { return Result<std::string>(manifestString()); });
    }

    /** Stores the values, then lets the agent apply them. An unreadable map is refused unread. */
    SettingsResult setSettings(const IStringMap* values)
    {
        std::map<std::string, std::string> copy;
        if (!values || values->count() < 0)
            return error(ErrorCode::invalidParams, "Settings map is null or unreadable");
        for (int i = 0; i < values->count(); ++i)
        {
            const char* key = values->key(i);
            const char* value = values->value(i);
            if (!key || !value)
                return error(ErrorCode::invalidParams, "Settings map holds a null key or value");
            copy[key] = value;
        }
        {
            std::lock_guard<std::mutex> lock(m_settingsMutex);
            m_settings = std::move(copy);
        }
        return guarded<Ptr<SettingsResponse>>([this] { return applyReceivedSettings(); });
    }

    /** The agent may leave the result as passed in ("no answer"). */
    void getPluginSideSettings(SettingsResult* outResult)
    {
        if (!outResult)
            return;
        try
        {
            reportCurrentSettings(outResult);
        }
        catch (const std::exception& e)
        {
            *outResult = error(ErrorCode::internalError, e.what());
        }
        catch (...)
        {
            *outResult = error(ErrorCode::internalError, "Unknown error in reportCurrentSettings");
        }
    }

    ActiveSettingResult setActiveSetting(const ActiveSettingChangedAction* action)
    {
        if (!action)
            return error(ErrorCode::invalidParams, "Active setting action is null");
        return guarded<Ptr<ActiveSettingChangedResponse>>(
            [this, action] { return handleActiveSettingChange(action); });
    }

    Result<void> setNeededMetadataTypes(const MetadataTypes& types)
    {
        try
        {
            acceptNeededMetadataTypes(types);
            return {};
        }
        catch (...)
        {
            return error(ErrorCode::internalError, "Error in acceptNeededMetadataTypes");
        }
    }

    /** Hands a video frame or a metadata packet to the agent. */
    Result<void> pushDataPacket(IDataPacket* packet) { return receiveDataPacket(packet); }

    // ----------------------------------------------------------------------------------------
    // Filled in by each device agent.

    virtual std::string manifestString() const = 0;

    /** Default: the values are kept and no settings response is given. */
    virtual SettingsResult applyReceivedSettings() { return SettingsResult(); }

    /** Default: no answer; the host's result stays as it was passed in. */
    virtual void reportCurrentSettings(SettingsResult* /*outResult*/) {}

    virtual ActiveSettingResult handleActiveSettingChange(const ActiveSettingChangedAction* /*action*/)
    {
        return ActiveSettingResult();
    }

    virtual void acceptNeededMetadataTypes(const MetadataTypes& /*types*/) {}
    virtual bool pushCompressedVideoFrame(const CompressedVideoPacket* /*packet*/) { return true; }
    virtual bool pushCustomMetadataPacket(const CustomMetadataPacket* /*packet*/) { return true; }

    // ----------------------------------------------------------------------------------------
    // Services for the agent.

    /** Copy of the values of the host's last settings call. */
    std::map<std::string, std::string> currentSettings() const
    {
        std::lock_guard<std::mutex> lock(m_settingsMutex);
        return m_settings;
    }

    /** The same values as the host's string map. */
    Ptr<StringMap> currentSettingsAsStringMap() const
    {
        auto map = makeRefCounted<StringMap>();
        for (const auto& [key, value]: currentSettings())
            map->addItem(key, value);
        return map;
    }

    const IDeviceInfo* deviceInfo() const { return m_deviceInfo.get(); }
    bool enableOutput() const { return m_enableOutput; }

    /** Takes over the packet's reference; deliveries are serialised. */
    void deliverMetadataPacket(IMetadataPacket* packet)
    {
        Ptr<IMetadataPacket> owned(packet);
        if (!owned)
            return;
        std::lock_guard<std::mutex> lock(m_deliveryMutex);
        if (m_handler)
            m_handler->handleMetadata(owned.get());
    }

    template<class Packet>
    void deliverMetadataPacket(Ptr<Packet> packet) { deliverMetadataPacket(packet.releasePtr()); }

private:
    /**
     * A virtual call, so it runs inside the plug-in module, where its log output lives: the
     * packet's log lines are written together once it is handled.
     */
    virtual Result<void> receiveDataPacket(IDataPacket* packet)
    {
        nx::kit::debug::LineBatch logLines;
        try
        {
            bool accepted = true;
            if (packet && packet->kind() == IDataPacket::Kind::compressedVideo)
                accepted = pushCompressedVideoFrame(static_cast<const CompressedVideoPacket*>(packet));
            else if (!packet || packet->kind() == IDataPacket::Kind::customMetadata)
                accepted = pushCustomMetadataPacket(static_cast<const CustomMetadataPacket*>(packet));
            if (!accepted)
                return error(ErrorCode::otherError, "Packet refused");
            return {};
        }
        catch (const std::exception& e)
        {
            return error(ErrorCode::internalError, e.what());
        }
        catch (...)
        {
            return error(ErrorCode::internalError, "Unknown error while pushing a packet");
        }
    }

    template<typename Value, typename Function>
    static Result<Value> guarded(Function function)
    {
        try
        {
            return function();
        }
        catch (const std::exception& e)
        {
            return error(ErrorCode::internalError, e.what());
        }
        catch (...)
        {
            return error(ErrorCode::internalError, "Unknown error");
        }
    }

private:
    Ptr<IDeviceInfo> m_deviceInfo;
    const bool m_enableOutput;
    const std::string m_integrationInstanceId;

    mutable std::mutex m_settingsMutex;
    std::map<std::string, std::string> m_settings;

    std::mutex m_deliveryMutex;
    IDeviceAgentHandler* m_handler = nullptr;
};

} // namespace nx::sdk::analytics
