#include "demo.h"

#include "support/camera_simulator.h"

namespace {

using nx::vms_server_plugins::analytics::test::CameraOptions;
using nx::vms_server_plugins::analytics::test::CameraSimulator;

using kx::demo::Demo;

void run(Demo& demo)
{
    CameraOptions options;
    options.applySetsToStore = true;
    CameraSimulator camera(options);
    camera.setParams("deviceInfo", "model=KX-2000\nfirmware=1.0\n");
    camera.setParams("perimeterAbility", "alarmOutCount=2\nmaxRegionNum=4\n");
    camera.setParams("perimeterParam",
        "enableFlag=0\nalarmInterval=10\nsensitivity=3\ntargetTypeEnable=0\ntargetType=0\n"
        "alarmOut=0\nalarmOut2=0\nalarmRecord=0\nalarmSMTP=0\nalarmFTP=0\nalarmSound=0\nalarmLED=0\n");
    const auto cameraArgs = Demo::cameraArguments(camera);

    demo.section("Intelligent analysis: probe the simulated camera (Digest authentication)");
    demo.probe(0, camera);

    demo.section("Intelligent analysis: a device agent's road");
    demo.say("The agent reads every rule's limits and parameters; the first settings call shows the camera's");
    demo.say("values; the second draws a polygon for the intrusion rule and writes it to the camera;");
    demo.say("the current settings read the rule back from the camera: the same polygon, vertex by");
    demo.say("vertex, and the whole week; then an intrusion notification becomes a host event.");
    const std::string settings = demo.writeFile("intrusion_settings.json", R"({
        "event.intrusion.enable": "true",
        "Intrusion.enable": "true",
        "Intrusion.sensitivity": "4",
        "Intrusion.alarmInterval": "10",
        "Intrusion.limitType": "Intrusion.limitType.person",
        "Intrusion.outputChannel": "[\"Intrusion.outputChannel1\"]",
        "Intrusion.polygon1.figure": "{\"figure\": {\"color\": \"#e040fb\", \"points\": [[0.1, 0.1], [0.9, 0.1], [0.9, 0.8], [0.1, 0.8]]}, \"label\": \"Door\", \"showOnCamera\": true}",
        "Intrusion.polygon2.figure": "{\"figure\": null}",
        "Intrusion.polygon3.figure": "{\"figure\": null}",
        "Intrusion.polygon4.figure": "{\"figure\": null}",
        "Intrusion.polygon5.figure": "{\"figure\": null}",
        "Intrusion.polygon6.figure": "{\"figure\": null}",
        "Intrusion.polygon7.figure": "{\"figure\": null}",
        "Intrusion.polygon8.figure": "{\"figure\": null}"
    })");
    const std::string metadata = demo.writeFile("intrusion.xml",
        kx::demo::notificationXml("tns1:RuleEngine/FieldDetector/ObjectsInside", "Changed",
            "          <tt:Data>\n"
            "            " + kx::demo::simpleItem("ObjectId", "12") + "\n"
            "            " + kx::demo::simpleItem("IsInside", "true") + "\n"
            "          </tt:Data>"));
    std::vector<std::string> runArgs{"--brief", "run", "0"};
    runArgs.insert(runArgs.end(), cameraArgs.begin(), cameraArgs.end());
    runArgs.insert(runArgs.end(), {"manifest", "settings", "-", "settings", settings, "current-settings",
        "metadata", metadata, "1765620000000000"});
    demo.runCli(runArgs);
    demo.showRequests(camera);
}

const bool registered = kx::demo::registerScenario({10, "intelligent", run});

} // namespace
