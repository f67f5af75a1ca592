/*
 * Registers the "thermal" demo scenario. It sets up a simulated camera that reports a thermal
 * ability and probes it with plug-in index 2, which the CLI help lists as thermal. It then writes
 * a settings file and two threshold-alarm notifications, and runs one CLI device-agent session
 * that feeds both notifications as metadata. Last, it shows which requests the camera received.
 */
#include "demo.h"

#include "support/camera_simulator.h"

namespace {

using nx::vms_server_plugins::analytics::test::CameraSimulator;

// Builds one threshold-alarm notification for area 3 with a fixed threshold of 80.0. Only the
// state and the maximum temperature vary: the started call passes 86.7, above the threshold, and
// the finished call passes 78.2, below it.
std::string thresholdAlarm(const char* state, const char* maxTemperature)
{
    using kx::demo::simpleItem;
    return kx::demo::notificationXml("tns1:RuleEngine/TemperatureAlarm/SholdAlarm", "Changed",
        "          <tt:Key>" + simpleItem("AreaId", "3") + "</tt:Key>\n"
        "          <tt:Data>\n"
        "            " + simpleItem("State", state) + "\n"
        "            " + simpleItem("TemperatureThreshold", "80.0") + "\n"
        "            " + simpleItem("MaxTemperature", maxTemperature) + "\n"
        "            " + simpleItem("MaxTemperatureCoordinateX", "412") + "\n"
        "            " + simpleItem("MaxTemperatureCoordinateY", "188") + "\n"
        "            " + simpleItem("MinTemperature", "21.4") + "\n"
        "          </tt:Data>");
}

using kx::demo::Demo;

void run(Demo& demo)
{
    CameraSimulator camera;
    // Only the thermal ability answer is set on the simulator, so the probe sees a thermal camera.
    camera.setParams("thermalAbility", "IsThermal=true\nMaxTemperature=550\n");
    // Computed once and reused for both the probe and the run, so both address the same simulator.
    const auto cameraArgs = Demo::cameraArguments(camera);

    demo.section("Thermal: probe the simulated camera for its thermal ability");
    demo.probe(2, camera);

    demo.section("Thermal: a threshold alarm starts and finishes");
    demo.say("The section alarms are switched off; the camera's threshold alarm for area 3 becomes a started");
    demo.say("and then a finished event, its temperature readings as attributes. The agent sends no request.");
    // Only the threshold alarm is the subject here, so the section alarm is switched off.
    const std::string settings = demo.writeFile("thermal_settings.json", R"({
        "thermal.temperatueDiff": "true",
        "thermal.thresholdAlarm": "true",
        "thermal.sectionAlarm": "false",
        "thermal.temperatueRise": "true"
    })");
    const std::string started = demo.writeFile("thermal_started.xml", thresholdAlarm("true", "86.7"));
    const std::string finished = demo.writeFile("thermal_finished.xml", thresholdAlarm("false", "78.2"));
    // With --brief, each settings model prints as its byte count instead of the whole model.
    std::vector<std::string> runArgs{"--brief", "run", "2"};
    runArgs.insert(runArgs.end(), cameraArgs.begin(), cameraArgs.end());
    // The steps run in order: the manifest, then the settings, then the two notifications, whose
    // timestamps are 42 000 000 µs (42 s) apart.
    runArgs.insert(runArgs.end(), {"manifest", "settings", settings,
        "metadata", started, "1765620000000000", "metadata", finished, "1765620042000000"});
    // A non-zero CLI exit status ends the demo as a failure.
    if (demo.runCli(runArgs) != 0)
        demo.fail("the thermal run failed");
    // Lists what the simulator was asked during the run, which lets the reader check the claim
    // that the agent sends no request.
    demo.showRequests(camera);
}

// Holding the call's result in a namespace-scope constant makes the registration run during static
// initialization.
const bool registered = kx::demo::registerScenario({50, "thermal", run});

} // namespace
