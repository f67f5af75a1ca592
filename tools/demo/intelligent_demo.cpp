/*
 * Runs the intelligent-analysis scenario and trims its long host CLI output for reading. A
 * simulated camera holds device info and the limits and parameters of the perimeter, trip-wire and
 * multi-loitering rules, and answers any other read with a switched-off rule. After probing
 * plug-in 0, one CLI run sends two settings calls, reads the current settings, switches an active
 * setting and feeds two notifications. Each JSON line passes through showFocused, which cuts the
 * manifest to its supported types and uses focus to keep only chosen settings, errors and model
 * figures. showFocusedRequests then lists only set requests and perimeter and trip-wire reads.
 */
#include "demo.h"

#include <iostream>

#include <nlohmann/json.hpp>

#include "support/camera_simulator.h"

namespace {

using nx::vms_server_plugins::analytics::test::CameraOptions;
using nx::vms_server_plugins::analytics::test::CameraSimulator;

using kx::demo::Demo;

// Fifteen rules make long lines: the demo shows the settings of the rules it talks about, and of
// each settings model its size and the multi-loitering numbers that its switch brings.
const char* const kShownSettings[] = {"Intrusion.polygon1.", "LineCrossing.line1.",
    "MultiLoitering.limitNumbers", "MultiLoitering.minLimitNumber",
    "MultiLoitering.maxLimitNumber", "MultiLoitering.shortestTime"};

// rfind at position 0 tests only the start of the name, so a name is shown when it begins with a
// listed prefix. The trailing dot in "Intrusion.polygon1." keeps "Intrusion.polygon10.figure" out
// while "Intrusion.polygon1.figure" is kept.
bool isShownSetting(const std::string& name)
{
    for (const char* prefix: kShownSettings)
    {
        if (name.rfind(prefix, 0) == 0)
            return true;
    }
    return false;
}

// Walks a model tree depth-first. Objects and arrays are both structured, and iterating either one
// yields its child values, so a SpinBox is found at any depth. Each multi-loitering SpinBox except
// the alarm interval is recorded by name with its default, minimum and maximum, each 0 when
// absent. A later element with the same name replaces an earlier one.
void collectSpinBoxes(const nlohmann::json& element, nlohmann::json& out)
{
    if (element.is_object())
    {
        const std::string name = element.value("name", "");
        if (element.value("type", "") == "SpinBox" && name.rfind("MultiLoitering.", 0) == 0
            && name != "MultiLoitering.alarmInterval")
        {
            out[name] = {{"defaultValue", element.value("defaultValue", 0)},
                {"minValue", element.value("minValue", 0)},
                {"maxValue", element.value("maxValue", 0)}};
        }
    }
    if (element.is_structured())
    {
        for (const auto& child: element)
            collectSpinBoxes(child, out);
    }
}

// Rewrites a parsed CLI line in place. Under any object key, a "values" or "errors" object is cut
// to the shown settings plus a count of all its entries. A "model" object becomes its section
// count and its multi-loitering spin boxes, and other values are searched further. Arrays are
// never entered, because the walk returns at anything that is not an object.
void focus(nlohmann::json& json)
{
    if (!json.is_object())
        return;
    for (auto& [key, value]: json.items())
    {
        if ((key == "values" || key == "errors") && value.is_object())
        {
            // Errors name the rules that this demo's second call sends no values for.
            nlohmann::json shown = nlohmann::json::object();
            for (const auto& [name, setting]: value.items())
            {
                if (isShownSetting(name))
                    shown[name] = setting;
            }
            // The count comes from the original object before it is replaced. For example, 120
            // values of which 3 match give 4 keys, the last being "(settings in all)": 120.
            shown[key == "values" ? "(settings in all)" : "(rules not written)"] = value.size();
            value = shown;
        }
        else if (key == "model" && value.is_object())
        {
            nlohmann::json spinBoxes = nlohmann::json::object();
            collectSpinBoxes(value, spinBoxes);
            // A model without "sections" reports 0 sections.
            value = {{"sections", value.value("sections", nlohmann::json::array()).size()},
                {"multiLoiteringNumbers", spinBoxes}};
        }
        else
        {
            focus(value);
        }
    }
}

std::string showFocused(const std::string& line)
{
    // Parsing without exceptions lets any line that is not JSON pass through unchanged.
    auto json = nlohmann::json::parse(line, nullptr, /*allow_exceptions*/ false);
    if (json.is_discarded())
        return line;
    if (json.contains("manifest"))
        json["manifest"] = {{"supportedTypes", json["manifest"].value("supportedTypes", nlohmann::json())}};
    focus(json);
    // dump with no indent gives one compact line, matching runCli's one printed line per output
    // line.
    return json.dump();
}

void showFocusedRequests(const CameraSimulator& camera)
{
    const auto requests = camera.requests();
    size_t others = 0;
    for (const auto& request: requests)
    {
        // A request is listed when its target mentions a set action or the perimeter or trip-wire
        // parameters; all other requests are only counted.
        const bool shown = request.target.find("action=set") != std::string::npos
            || request.target.find("type=perimeterParam") != std::string::npos
            || request.target.find("type=tripWireParam") != std::string::npos;
        if (shown)
            std::cout << "    GET " << request.target << "  -> " << request.status << std::endl;
        else
            ++others;
    }
    std::cout << "  and " << others << " reads of the other rules' limits and parameters ("
        << requests.size() << " requests in all)" << std::endl;
}

void run(Demo& demo)
{
    CameraOptions options;
    options.applySetsToStore = true;
    // Every rule is there, switched off, with the camera's defaults.
    options.fallbackReply = {200, "enableFlag=0\n"};
    CameraSimulator camera(options);
    camera.setParams("deviceInfo", "model=KX-2000\nfirmware=1.0\n");
    camera.setParams("perimeterAbility", "alarmOutCount=2\nmaxRegionNum=4\n");
    camera.setParams("perimeterParam",
        "enableFlag=0\nalarmInterval=10\nsensitivity=3\ntargetTypeEnable=0\ntargetType=0\n"
        "alarmOut=0\nalarmOut2=0\nalarmRecord=0\nalarmSMTP=0\nalarmFTP=0\nalarmSound=0\nalarmLED=0\n");
    camera.setParams("tripWireAbility", "alarmOutCount=2\nmaxRegionNum=8\n");
    camera.setParams("tripWireParam", "enableFlag=0\nregionCount=0\n");
    // These ranges are what the explanation expects to reappear in the model once limit numbers is
    // switched on.
    camera.setParams("multiLoiterAbility", "alarmOutCount=2\nmaxRegionNum=4\nminTimeMin=5\n"
        "minTimeMax=60\nminimumMin=2\nminimumMax=20\nmaximumMin=3\nmaximumMax=50\n");
    camera.setParams("multiLoiterParam", "enableFlag=1\nminLoiterTime=10\nforbiddenTypeEnable=0\n"
        "minNum=2\nmaxNum=6\n");
    const auto cameraArgs = Demo::cameraArguments(camera);

    demo.section("Intelligent analysis: probe the simulated camera (Digest authentication)");
    demo.probe(0, camera);

    demo.section("Intelligent analysis: a device agent's road");
    demo.say("The agent reads every rule's limits and parameters; the first settings call shows the camera's");
    demo.say("values; the second draws a polygon for the intrusion rule and a line crossed from the left for");
    demo.say("the line-crossing rule, and writes the two rules to the camera; the current settings read them back");
    demo.say("from the camera: the same polygon vertex by vertex, the same line and direction, the whole week.");
    demo.say("Switching multi-loitering's \"Limit Numbers\" on (an active setting) brings its three numbers");
    demo.say("into the model, with the ranges the camera gave. Then an intrusion notification becomes an event,");
    demo.say("and a people-counting notification an event with its Count.");
    demo.say("(Lines show the settings of these rules only, and of each model its size.)");
    // Only the first polygon slot and the first line slot are drawn; the other seven of each are
    // null, because the host sends every figure of a rule.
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
        "Intrusion.polygon8.figure": "{\"figure\": null}",
        "event.lineCrossing.enable": "true",
        "event.peopleCount.enable": "true",
        "LineCrossing.enable": "true",
        "LineCrossing.limitType": "LineCrossing.limitType.close",
        "LineCrossing.line1.figure": "{\"figure\": {\"color\": \"#536dfe\", \"points\": [[0.2, 0.5], [0.8, 0.5]], \"direction\": \"left\"}, \"label\": \"Gate\", \"showOnCamera\": true}",
        "LineCrossing.line2.figure": "{\"figure\": null}",
        "LineCrossing.line3.figure": "{\"figure\": null}",
        "LineCrossing.line4.figure": "{\"figure\": null}",
        "LineCrossing.line5.figure": "{\"figure\": null}",
        "LineCrossing.line6.figure": "{\"figure\": null}",
        "LineCrossing.line7.figure": "{\"figure\": null}",
        "LineCrossing.line8.figure": "{\"figure\": null}"
    })");
    const std::string limitNumbers = demo.writeFile("limit_numbers.json", R"({
        "MultiLoitering.limitNumbers": "true"
    })");
    const std::string metadata = demo.writeFile("intrusion.xml",
        kx::demo::notificationXml("tns1:RuleEngine/FieldDetector/ObjectsInside", "Changed",
            "          <tt:Data>\n"
            "            " + kx::demo::simpleItem("ObjectId", "12") + "\n"
            "            " + kx::demo::simpleItem("IsInside", "true") + "\n"
            "          </tt:Data>"));
    const std::string counter = demo.writeFile("people_count.xml",
        kx::demo::notificationXml("tns1:RuleEngine/CountAggregation/Counter", "Changed",
            "          <tt:Data>\n"
            "            " + kx::demo::simpleItem("Count", "17") + "\n"
            "          </tt:Data>"));
    std::vector<std::string> runArgs{"run", "0"};
    runArgs.insert(runArgs.end(), cameraArgs.begin(), cameraArgs.end());
    // The order follows the explanation. The "-" settings call comes before the file's values, and
    // current-settings reads back from the camera. "active" then names the switched setting with
    // its file, and the two notifications come last.
    runArgs.insert(runArgs.end(), {"manifest", "settings", "-", "settings", settings,
        "current-settings", "active", "MultiLoitering.limitNumbers", limitNumbers,
        "metadata", metadata, "1765620000000000", "metadata", counter, "1765620001000000"});
    // Output goes through showFocused. The request listing afterwards uses its own filter instead
    // of showRequests.
    demo.runCli(runArgs, showFocused);
    showFocusedRequests(camera);
}

const bool registered = kx::demo::registerScenario({10, "intelligent", run});

} // namespace
