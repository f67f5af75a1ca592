#pragma once

// The demo: each plug-in contributes a scenario that starts simulated cameras and drives the
// plug-in end to end through the host CLI, so a reader sees requests, events and objects.

#include <functional>
#include <string>
#include <vector>

#include "support/camera_simulator.h"

namespace kx::demo {

class Demo
{
public:
    /** A heading for the next part of the output. */
    void section(const std::string& title);

    /** A line of explanation. */
    void say(const std::string& text);

    /** What of a JSON line is shown: the line (without its line break) to show, or nothing. */
    using LineFilter = std::function<std::string(const std::string& line)>;

    /** Runs the host CLI with these arguments (after the program name), echoing the command line
     * and streaming its JSON lines to standard output (through show, when given). Returns the
     * exit status. */
    int runCli(const std::vector<std::string>& arguments, const LineFilter& show = {});

    /** Shows the requests a simulated camera received, one per line with the status it sent
     * (401: the Digest challenge that the next request answers). */
    void showRequests(const nx::vms_server_plugins::analytics::test::CameraSimulator& camera);

    /** The CLI's camera options for a simulated camera on channel 1 with its Digest login (the
     * password in a file of the scratch folder). */
    static std::vector<std::string> cameraArguments(
        const nx::vms_server_plugins::analytics::test::CameraSimulator& camera);

    /** Runs the CLI's probe of one plug-in against the camera and shows what the camera received
     * (the camera's request log is cleared afterwards). */
    void probe(int pluginIndex, nx::vms_server_plugins::analytics::test::CameraSimulator& camera);

    /** Writes a file under the demo's scratch folder and returns its path. */
    std::string writeFile(const std::string& name, const std::string& content);

    const std::string& cliPath() const { return m_cliPath; }
    bool failed() const { return m_failed; }
    void fail(const std::string& why);

    explicit Demo(std::string cliPath, std::string scratchDir);

private:
    std::string m_cliPath;
    std::string m_scratchDir;
    bool m_failed = false;
};

struct Scenario
{
    /** Scenarios run in ascending order. */
    int order = 0;
    std::string name;
    std::function<void(Demo&)> run;
};

/**
 * A camera notification as the camera sends it: one NotificationMessage of the topic whose inner
 * Message (with the given PropertyOperation) names video source 1 and then holds body (its Key
 * and Data elements, indented as the caller writes them).
 */
std::string notificationXml(
    const std::string& topic, const std::string& propertyOperation, const std::string& body);

/** "<tt:SimpleItem Name=... Value=.../>". */
std::string simpleItem(const std::string& name, const std::string& value);

/** Registers a scenario at static-initialisation time; returns true so it can seed a static. */
bool registerScenario(Scenario scenario);

} // namespace kx::demo
