/*
 * Runs the lights scenario. A simulated camera stores a white LED state and a red and blue lamp
 * state. The host CLI probes plug-in 5 and then presses light buttons through "active" requests,
 * and afterwards the code checks the stored states. Registered with order 60.
 */
#include "demo.h"

#include "support/camera_simulator.h"

namespace {

using nx::vms_server_plugins::analytics::test::CameraOptions;
using nx::vms_server_plugins::analytics::test::CameraSimulator;

// Turns a multi-line parameter reply into one line by dropping trailing breaks and turning inner
// ones into spaces. For example, "RedBlueLampMode=0\nRedBlueManualDuration=0\n" becomes
// "RedBlueLampMode=0 RedBlueManualDuration=0".
std::string oneLine(std::string text)
{
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    for (auto& c: text)
    {
        if (c == '\n')
            c = ' ';
    }
    return text;
}

using kx::demo::Demo;

void run(Demo& demo)
{
    CameraOptions options;
    options.applySetsToStore = true; //< So the lights' state shows what the buttons did.
    CameraSimulator camera(options);
    // Both lights start in the state opposite to the one the final check expects, so that check
    // passes only if the buttons changed each light.
    camera.setParams("WhiteLedManualControl", "WhiteLedManualMode=0\n");
    camera.setParams("RedBlueLamp", "RedBlueLampMode=1\nRedBlueManualDuration=0\n");
    const auto cameraArgs = Demo::cameraArguments(camera);

    demo.section("Event: probe the simulated camera for its lights");
    demo.say("The white LED query answers with its mode word, so the lamp is not asked.");
    demo.probe(5, camera);

    demo.section("Event: the light buttons switch the camera's lights");
    demo.say("The agent probes both lights once, offers their buttons, then the white LED is switched on");
    demo.say("and the red and blue lamp off; a name that is no light button is refused with -1000.");
    std::vector<std::string> runArgs{"run", "5"};
    runArgs.insert(runArgs.end(), cameraArgs.begin(), cameraArgs.end());
    runArgs.insert(runArgs.end(), {"manifest", "current-settings",
        "active", "event.white.start", "active", "event.redblue.stop", "active", "event.white.action"});
    if (demo.runCli(runArgs) != 0)
        demo.fail("the event run failed");
    demo.showRequests(camera);
    demo.say("The camera's lights now: " + oneLine(camera.params("WhiteLedManualControl")) + ", "
        + oneLine(camera.params("RedBlueLamp")));
    if (camera.params("WhiteLedManualControl").find("WhiteLedManualMode=1") == std::string::npos
        || camera.params("RedBlueLamp").find("RedBlueLampMode=0") == std::string::npos)
    {
        demo.fail("the buttons did not switch the lights");
    }
}

const bool registered = kx::demo::registerScenario({60, "event", run});

} // namespace
