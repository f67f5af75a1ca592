/*
 * Runs the advanced-analysis scenario against a simulated camera whose stored replies hold three
 * fire and smoke rules, each with an ability reply and a parameter reply. It first probes plug-in
 * 3. It then builds a settings file and a smoke notification and passes both through one host CLI
 * run, then lists what the camera received. The scenario registers itself with order 20 when the
 * program starts.
 */
#include "demo.h"

#include <string>

#include "support/camera_simulator.h"

namespace {

using nx::vms_server_plugins::analytics::test::CameraOptions;
using nx::vms_server_plugins::analytics::test::CameraSimulator;

using kx::demo::Demo;

void run(Demo& demo)
{
    CameraOptions options;
    // Set requests then change what later reads of the stored parameters return, so a read after
    // the settings call sees the written values.
    options.applySetsToStore = true;
    CameraSimulator camera(options);
    camera.setParams("getSupportIntelligences", "deviceType=1\nintelligenceAnalyse=29\n");
    const char* const types[] = {"smokeParam", "fireSmokeParam", "smallFireParam"};
    for (const char* type: types)
    {
        // Each rule type gets two stored replies: its name plus "Ability" (for example
        // "smokeParamAbility") and its plain name, which starts with the rule switched off.
        camera.setParams(std::string(type) + "Ability", "alarmOutCount=2\nmaxRegionNum=8\n");
        camera.setParams(type, "enableFlag=0\nalarmInterval=10\nsensitivity=3\n");
    }
    const auto cameraArgs = Demo::cameraArguments(camera);

    demo.section("Advanced analysis: probe the simulated camera for fire and smoke analytics");
    demo.probe(3, camera);

    demo.section("Advanced analysis: a fire spot box and a smoke and flame event");
    demo.say("The agent reads the smoker, smoke and flame and fire spot rules; the first settings call shows");
    demo.say("the camera's values; the second draws a fire spot box, which goes to the camera in its");
    demo.say("384 by 240 box grid; then a smoke and flame notification becomes a host event.");
    // The host sends every figure value of a rule; a box or polygon not in use is null.
    std::string values =
        "{\n  \"event.fireSpot.enable\": \"true\",\n  \"event.smokeFlame.enable\": \"true\",\n"
        "  \"event.smoker.enable\": \"true\",\n  \"FireSpot.enable\": \"true\",\n"
        "  \"FireSpot.sensitivity\": \"60\",\n  \"SmokeFlame.enable\": \"true\",\n"
        "  \"SmokeFlame.sensitivity\": \"4\",\n  \"Smoker.sensitivity\": \"2\"";
    // The raw string keeps its backslashes, so in the written file this figure sits as escaped
    // JSON inside a JSON string value. Its corners are the fractions (0.25, 0.5) and (0.75, 1.0);
    // on a 384 by 240 grid those fractions would be (96, 120) and (288, 240).
    const std::string fireSpotBox = R"({\"figure\": {\"color\": \"#ff4081\", \"points\": [[0.25, 0.5], [0.75, 1.0]]}, \"label\": \"Stove\", \"showOnCamera\": true})";
    // Three figure names times eight slots give 24 entries. values already holds entries, so each
    // new one starts with a comma, and only FireSpot.box1 carries the drawn box.
    for (const char* figures: {"FireSpot.box", "SmokeFlame.polygon", "Smoker.polygon"})
    {
        for (int n = 1; n <= 8; ++n)
        {
            const bool drawn = n == 1 && std::string(figures) == "FireSpot.box";
            values += ",\n  \"" + std::string(figures) + std::to_string(n) + ".figure\": \""
                + (drawn ? fireSpotBox : std::string(R"({\"figure\": null})")) + "\"";
        }
    }
    // The closing brace is added only here because values was left open for the loop above.
    const std::string settings = demo.writeFile("fire_spot_settings.json", values + "\n}\n");
    const std::string metadata = demo.writeFile("smoke_flame.xml",
        kx::demo::notificationXml("tns1:RuleEngine/FireSmokeDetector/IsFireSmoke", "Initialized",
            "          <tt:Data>\n"
            "            " + kx::demo::simpleItem("ClassTypes", "smoke") + "\n"
            "            " + kx::demo::simpleItem("State", "1") + "\n"
            "          </tt:Data>"));
    std::vector<std::string> runArgs{"--brief", "run", "3"};
    runArgs.insert(runArgs.end(), cameraArgs.begin(), cameraArgs.end());
    // The first settings call gets "-", which is the call the explanation says shows the camera's
    // values; the second takes the file just written.
    runArgs.insert(runArgs.end(), {"manifest", "settings", "-", "settings", settings, "current-settings",
        "metadata", metadata, "1765620000000000"});
    demo.runCli(runArgs);
    demo.showRequests(camera);
}

const bool registered = kx::demo::registerScenario({20, "advanced", run});

} // namespace
