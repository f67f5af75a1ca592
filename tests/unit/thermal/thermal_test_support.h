#pragma once

// Notification texts as a thermal camera sends them, and a device agent wired to a recorder.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <host/module_host.h>
#include <nx/vms_server_plugins/analytics/thermal/device_agent.h>

namespace thermal_test {

inline constexpr char kThreadAlarm[] = "tns1:RuleEngine/TemperatureAlarm/ThreadAlarm";

struct Message
{
    std::string operation = "Changed";
    /** Inner text of Key; hasKey false: no Key element. */
    std::string key = R"(<tt:SimpleItem Name="AreaId" Value="1"/>)";
    bool hasKey = true;
    /** Inner text of Data; hasData false: no Data element. */
    std::string data = R"(<tt:SimpleItem Name="State" Value="true"/>)";
    bool hasData = true;
};

inline std::string item(const std::string& name, const std::string& value)
{
    return "<tt:SimpleItem Name=\"" + name + "\" Value=\"" + value + "\"/>";
}

inline std::string notification(const std::string& topic, const std::vector<Message>& messages)
{
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<tt:MetadataStream xmlns:tt=\"urn:kx:schema\">\n"
        "<tt:Event>\n"
        "<wsnt:NotificationMessage>\n"
        "<wsnt:Topic Dialect=\"urn:kx:dialect\">" + topic
        + "</wsnt:Topic>\n"
        "<wsnt:Message>\n";
    for (const auto& message: messages)
    {
        text += "<tt:Message UtcTime=\"2024-05-01T10:00:00Z\" PropertyOperation=\"" + message.operation + "\">\n"
            "<tt:Source>" + item("VideoSourceConfigurationToken", "videosource_config_cam3") + "</tt:Source>\n";
        if (message.hasKey)
            text += "<tt:Key>" + message.key + "</tt:Key>\n";
        if (message.hasData)
            text += "<tt:Data>" + message.data + "</tt:Data>\n";
        text += "</tt:Message>\n";
    }
    text += "</wsnt:Message>\n</wsnt:NotificationMessage>\n</tt:Event>\n</tt:MetadataStream>\n";
    return text;
}

inline std::string notification(const std::string& topic, const std::string& data)
{
    Message message;
    message.data = data;
    return notification(topic, std::vector<Message>{message});
}

/** A thermal device agent whose packets go to a recorder, as the host would receive them. */
class AgentUnderTest
{
public:
    AgentUnderTest():
        m_agent(nx::sdk::makeRefCounted<nx::vms_server_plugins::analytics::thermal::DeviceAgent>(
            kx::host::makeDeviceInfo(camera()).get()))
    {
        m_agent->setHandler(&m_recorder);
    }

    ~AgentUnderTest() { m_agent->setHandler(nullptr); }

    nx::vms_server_plugins::analytics::thermal::DeviceAgent& agent() { return *m_agent; }

    /** Pushes the bytes (no terminating zero) and returns the packets handed over for them. */
    std::vector<nlohmann::json> push(const std::string& text, int64_t timestampUs = 1000)
    {
        m_recorder.clear();
        auto packet = nx::sdk::makeRefCounted<nx::sdk::analytics::CustomMetadataPacket>(
            "application/xml", std::vector<char>(text.begin(), text.end()), timestampUs);
        m_lastPushOk = m_agent->pushDataPacket(packet.get()).isOk();
        return m_recorder.packets();
    }

    /** The one event handed over for the text, or null JSON when none was. */
    nlohmann::json event(const std::string& text)
    {
        const auto packets = push(text);
        if (packets.size() != 1 || packets[0]["events"].size() != 1)
            return nullptr;
        return packets[0]["events"][0];
    }

    bool settings(const nlohmann::json& values)
    {
        return m_agent->setSettings(kx::host::makeStringMap(values).get()).isOk();
    }

    bool lastPushOk() const { return m_lastPushOk; }

private:
    static kx::host::CameraDescription camera()
    {
        kx::host::CameraDescription description;
        description.url = "http://127.0.0.1:1/?channel=1";
        return description;
    }

    nx::sdk::Ptr<nx::vms_server_plugins::analytics::thermal::DeviceAgent> m_agent;
    kx::host::PacketRecorder m_recorder;
    bool m_lastPushOk = false;
};

} // namespace thermal_test
