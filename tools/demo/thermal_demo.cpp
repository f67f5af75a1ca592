#include "demo.h"

#include "support/camera_simulator.h"

namespace {

using nx::vms_server_plugins::analytics::test::CameraSimulator;

std::string thresholdAlarm(const char* state, const char* maxTemperature)
{
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<tt:MetadataStream xmlns:tt="urn:kx:schema" xmlns:wsnt="urn:kx:notify" xmlns:tns1="urn:kx:topics">
  <tt:Event>
    <wsnt:NotificationMessage>
      <wsnt:Topic Dialect="urn:kx:dialect">tns1:RuleEngine/TemperatureAlarm/SholdAlarm</wsnt:Topic>
      <wsnt:Message>
        <tt:Message UtcTime="2026-12-13T10:00:00Z" PropertyOperation="Changed">
          <tt:Source><tt:SimpleItem Name="VideoSourceConfigurationToken" Value="videosource_config_cam1"/></tt:Source>
          <tt:Key><tt:SimpleItem Name="AreaId" Value="3"/></tt:Key>
          <tt:Data>
            <tt:SimpleItem Name="State" Value=")") + state + R"("/>
            <tt:SimpleItem Name="TemperatureThreshold" Value="80.0"/>
            <tt:SimpleItem Name="MaxTemperature" Value=")" + maxTemperature + R"("/>
            <tt:SimpleItem Name="MaxTemperatureCoordinateX" Value="412"/>
            <tt:SimpleItem Name="MaxTemperatureCoordinateY" Value="188"/>
            <tt:SimpleItem Name="MinTemperature" Value="21.4"/>
          </tt:Data>
        </tt:Message>
      </wsnt:Message>
    </wsnt:NotificationMessage>
  </tt:Event>
</tt:MetadataStream>
)";
}

using kx::demo::Demo;

void run(Demo& demo)
{
    CameraSimulator camera;
    camera.setParams("thermalAbility", "IsThermal=true\nMaxTemperature=550\n");
    const auto cameraArgs = Demo::cameraArguments(camera);

    demo.section("Thermal: probe the simulated camera for its thermal ability");
    demo.probe(2, camera);

    demo.section("Thermal: a threshold alarm starts and finishes");
    demo.say("The section alarms are switched off; the camera's threshold alarm for area 3 becomes a started");
    demo.say("and then a finished event, its temperature readings as attributes. The agent sends no request.");
    const std::string settings = demo.writeFile("thermal_settings.json", R"({
        "thermal.temperatueDiff": "true",
        "thermal.thresholdAlarm": "true",
        "thermal.sectionAlarm": "false",
        "thermal.temperatueRise": "true"
    })");
    const std::string started = demo.writeFile("thermal_started.xml", thresholdAlarm("true", "86.7"));
    const std::string finished = demo.writeFile("thermal_finished.xml", thresholdAlarm("false", "78.2"));
    std::vector<std::string> runArgs{"--brief", "run", "2"};
    runArgs.insert(runArgs.end(), cameraArgs.begin(), cameraArgs.end());
    runArgs.insert(runArgs.end(), {"manifest", "settings", settings,
        "metadata", started, "1765620000000000", "metadata", finished, "1765620042000000"});
    if (demo.runCli(runArgs) != 0)
        demo.fail("the thermal run failed");
    demo.showRequests(camera);
}

const bool registered = kx::demo::registerScenario({50, "thermal", run});

} // namespace
