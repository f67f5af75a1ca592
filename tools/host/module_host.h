#pragma once

// The host side: loads the built plug-in module the way the host does and drives its objects.

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include <nx/sdk/analytics/consuming_device_agent.h>
#include <nx/sdk/analytics/engine.h>
#include <nx/sdk/analytics/plugin.h>
#include <nx/sdk/device_info.h>

namespace kx::host {

/** A loaded module and its one entry point. */
class Module
{
public:
    /** Empty error text on success. */
    explicit Module(const std::string& path);
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    bool isLoaded() const { return m_handle && m_create; }
    const std::string& errorText() const { return m_error; }

    /** The host's call: a new plug-in with one reference, or null; given the utility provider when there is one. */
    nx::sdk::Ptr<nx::sdk::analytics::Plugin> createPlugin(
        int index, const nx::sdk::Ptr<nx::sdk::IUtilityProvider>& utilityProvider = nullptr) const;

    /** Looks up any exported symbol (null when absent). */
    void* symbol(const char* name) const;

private:
    using CreateFunction = nx::sdk::analytics::Plugin* (*)(int);

    void* m_handle = nullptr;
    CreateFunction m_create = nullptr;
    std::string m_error;
};

/** The camera as the host describes it to a plug-in. */
struct CameraDescription
{
    std::string url;
    std::string vendor = "Kalmero Inc";
    std::string model = "KX-1000";
    std::string login;
    std::string password;
};

nx::sdk::Ptr<nx::sdk::DeviceInfo> makeDeviceInfo(const CameraDescription& camera);

/** A string map from a JSON object of texts (other values are written as JSON). */
nx::sdk::Ptr<nx::sdk::StringMap> makeStringMap(const nlohmann::json& values);

/** Records every packet a device agent hands to the host, in order, as JSON. */
class PacketRecorder: public nx::sdk::analytics::IDeviceAgentHandler
{
public:
    using Listener = std::function<void(const nlohmann::json& packet)>;

    explicit PacketRecorder(Listener listener = {}): m_listener(std::move(listener)) {}

    void handleMetadata(nx::sdk::analytics::IMetadataPacket* packet) override;

    std::vector<nlohmann::json> packets() const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<nlohmann::json> m_packets;
    Listener m_listener;
};

// JSON forms of what the plug-ins hand to the host; the CLI prints exactly these.
nlohmann::json toJson(const nx::sdk::analytics::IMetadataPacket& packet);
nlohmann::json toJson(const nx::sdk::IStringMap* map);
nlohmann::json toJson(const nx::sdk::Error& error);
nlohmann::json settingsResultToJson(const nx::sdk::analytics::SettingsResult& result);
nlohmann::json activeSettingResultToJson(const nx::sdk::analytics::ActiveSettingResult& result);

/** Parses text as JSON; on failure the text itself. */
nlohmann::json parseOrText(const std::string& text);

/** The text with each invalid UTF-8 sequence (its longest valid start, else one byte) as U+FFFD. */
std::string validUtf8(std::string_view text);

/** One line of JSON text, valid UTF-8 as validUtf8 makes it; throws only when out of memory. */
std::string jsonText(const nlohmann::json& json);

} // namespace kx::host
