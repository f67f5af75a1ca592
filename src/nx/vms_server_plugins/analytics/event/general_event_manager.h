#pragma once

#include <string>

#include <nx/vms_server_plugins/analytics/common/device_connection.h>

namespace nx::vms_server_plugins::analytics::event {

// Camera vocabulary of the lights (the probe of the engine uses it too).
inline constexpr char kWhiteLedGetPath[] = "/cgi-bin/param.cgi?action=get&type=WhiteLedManualControl&cameraID=";
inline constexpr char kRedBlueLampGetPath[] = "/cgi-bin/sensor.cgi?action=get&type=RedBlueLamp";
inline constexpr char kWhiteLedStartPath[] =
    "/cgi-bin/param.cgi?action=set&type=WhiteLedManualControl&WhiteLedManualMode=1&cameraID=";
inline constexpr char kWhiteLedStopPath[] =
    "/cgi-bin/param.cgi?action=set&type=WhiteLedManualControl&WhiteLedManualMode=0&cameraID=";
inline constexpr char kRedBlueLampStartPath[] =
    "/cgi-bin/sensor.cgi?action=set&type=RedBlueLamp&RedBlueLampMode=1&RedBlueManualDuration=0";
inline constexpr char kRedBlueLampStopPath[] = "/cgi-bin/sensor.cgi?action=set&type=RedBlueLamp&RedBlueLampMode=0";
inline constexpr char kWhiteLedModeWord[] = "WhiteLedManualMode";
inline constexpr char kRedBlueLampModeWord[] = "RedBlueLampMode";
/** Light requests of the probes wait this long; switching uses the transport's default. */
inline constexpr int kLightProbeTimeoutSeconds = 2;

/**
 * Light control of one camera: finds which of its two lights (the white LED, the red and blue
 * lamp) can be switched by hand, offers them to the host, and switches them on button presses.
 * Holds no lock; a manager that was never given a connection sends nothing and offers both.
 */
class GeneralEventManager
{
public:
    GeneralEventManager() = default;

    /** Takes the camera's connection and probes its lights. */
    void setDeviceInfo(const DeviceConnectionInfo& connection);

    /** Clears the flag of each light the camera does not offer; flags are never set back. */
    void probeLightSupport();

    std::string buildEventTypes() const;
    std::string buildManualControlModel() const;

    /** Switches the light that settingName stands for; false with errorText when it failed. */
    bool doManualControl(const std::string& settingName, std::string& errorText);

    std::string buildWhiteEventType() const;
    std::string buildRedBlueEventType() const;
    std::string buildWhiteLedControlGroup() const;
    std::string buildRedBlueLampControlGroup() const;

    bool whiteLedSupported() const { return m_whiteLedSupported; }
    bool redBlueSupported() const { return m_redBlueSupported; }
    const DeviceConnectionInfo& connection() const { return m_connection; }

private:
    /** The transport's result (0 or -1); reply holds the camera's text on success. */
    int get(const std::string& path, std::string& reply, int timeoutSeconds) const;

private:
    DeviceConnectionInfo m_connection;
    bool m_whiteLedSupported = true;
    bool m_redBlueSupported = true;
};

} // namespace nx::vms_server_plugins::analytics::event
