/*
 * Runs the licence-plate scenario. A simulated camera reports plate recognition enabled with its
 * white list open, the CLI probes plug-in 4, and one run feeds plate notifications between video
 * frames. plateNotification builds each notification from one template and leaves out the ObjectId
 * and Image items when their arguments are empty. Registered with order 40.
 */
#include "demo.h"

#include "support/camera_simulator.h"

namespace {

using nx::vms_server_plugins::analytics::test::CameraSimulator;

// A 164-byte JPEG snapshot, as the camera appends it to a plate notification.
constexpr char kSnapshot[] =
    "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKiss"
    "LS4vMDEyMzQ1Njc4OTo7PD0+P0D/wAARCAAgAEADASIAAhEBAxEB/9oADAMBAAIRAxEAPwBVVVVVVVVVVVVVVVVVVVVV"
    "VVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVV/9k=";

// Every notification carries the same likelihood, label, vehicle details and bounding box; only
// the object id, the plate text and the snapshot vary. The plate text appears twice, once as a
// SimpleItem and once inside LicensePlateInfo.
std::string plateNotification(const std::string& objectId, const std::string& plate, const std::string& snapshot)
{
    using kx::demo::simpleItem;
    const std::string indent = "            ";
    return kx::demo::notificationXml("tns1:RuleEngine/Recognition/LicensePlate", "Initialized",
        "          <tt:Data>\n"
        + (objectId.empty() ? "" : indent + simpleItem("ObjectId", objectId) + "\n")
        + indent + simpleItem("Likelihood", "0.87") + "\n"
        + indent + simpleItem("PlateNumber", plate) + "\n"
        + indent + simpleItem("LicensePlateLabel", "Whitelisted") + "\n"
        + indent + simpleItem("VehicleColor", "Multicolor") + "\n"
        + indent + simpleItem("VehicleOrientation", "Foreward") + "\n"
        + indent + "<tt:ElementItem Name=\"LicensePlateInfo\">\n"
        + indent + "  <tt:LicensePlateInfo><tt:PlateNumber>" + plate + "</tt:PlateNumber></tt:LicensePlateInfo>\n"
        + indent + "</tt:ElementItem>\n"
        + indent + "<tt:ElementItem Name=\"VehicleInfo\">\n"
        + indent + "  <tt:VehicleInfo><tt:Type>Car</tt:Type><tt:Brand>Nordwagen</tt:Brand></tt:VehicleInfo>\n"
        + indent + "</tt:ElementItem>\n"
        + indent + "<tt:ElementItem Name=\"BoundingBox\">\n"
        + indent + "  <tt:Rectangle left=\"-0.2\" top=\"0.1\" right=\"0.3\" bottom=\"-0.15\"/>\n"
        + indent + "</tt:ElementItem>\n"
        + (snapshot.empty() ? "" : indent + simpleItem("Image", snapshot) + "\n")
        + "          </tt:Data>");
}

using kx::demo::Demo;

void run(Demo& demo)
{
    CameraSimulator camera;
    camera.setParams("LprLinkParam", "LprEnable=1\nWhiteListOpen=1\nBlackListOpen=0\n");
    const auto cameraArgs = Demo::cameraArguments(camera);

    demo.section("Licence plates: probe the simulated camera's plate recognition");
    demo.say("The camera is accepted when its LPR link parameters report an open white list.");
    demo.probe(4, camera);

    demo.section("Licence plates: a plate notification becomes a plate object and a JPEG best shot");
    demo.say("Metadata waits for the first video frame; the object carries that frame's timestamp, the vehicle's");
    demo.say("colour, orientation, type and brand as attributes (Multicolor reads as Other), and its best shot the");
    demo.say("camera's JPEG snapshot (imageSize in bytes) under the same track id. A second plate without ObjectId");
    demo.say("and without a snapshot still gets a fresh track id of its own and a whole-frame best shot.");
    const std::string withSnapshot = demo.writeFile("lpr_plate.xml", plateNotification("1024", "KX 2024", kSnapshot));
    const std::string withoutId = demo.writeFile("lpr_plate_no_id.xml", plateNotification("", "KY 77 B", ""));
    std::vector<std::string> runArgs{"--brief", "run", "4"};
    runArgs.insert(runArgs.end(), cameraArgs.begin(), cameraArgs.end());
    // Settings are given inline as JSON text here, not as a file path. The first metadata comes
    // before any video frame, so per the explanation it waits for one. The same notification is
    // sent again after the first frame, and the one without an id or image follows the second
    // frame.
    runArgs.insert(runArgs.end(), {"manifest", "settings", R"({"lpr.attributes.enable": "true"})",
        "metadata", withSnapshot, "1765620000000000",
        "video", "1765620000040000",
        "metadata", withSnapshot, "1765620000050000",
        "video", "1765620000080000",
        "metadata", withoutId, "1765620000090000"});
    if (demo.runCli(runArgs) != 0)
        demo.fail("the licence-plate run failed");
    demo.say("The device agent sends no request to the camera:");
    // The log was cleared after the probe, so this lists only requests made during the run.
    demo.showRequests(camera);
}

const bool registered = kx::demo::registerScenario({40, "lpr", run});

} // namespace
