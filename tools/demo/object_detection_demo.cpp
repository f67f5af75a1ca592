/*
 * Runs the object-detection scenario. A simulated camera reports full-body and vehicle detection
 * enabled, the CLI probes plug-in 1, and one run feeds two metadata frames between video frames.
 * object and frame build the camera's frame XML by pasting strings together. Registered with order
 * 30.
 */
#include "demo.h"

#include "support/camera_simulator.h"

namespace {

using nx::vms_server_plugins::analytics::test::CameraSimulator;

// box is pasted in as raw attribute text, so the caller writes left, top, right and bottom itself.
// id and likelihood become attribute values, and className becomes the Type text.
std::string object(const std::string& id, const std::string& className, const std::string& box,
    const std::string& likelihood)
{
    return R"(
      <tt:Object ObjectId=")" + id + R"(">
        <tt:Appearance>
          <tt:Shape>
            <tt:BoundingBox )" + box + R"(/>
          </tt:Shape>
          <tt:Class>
            <tt:Type Likelihood=")" + likelihood + R"(">)" + className + R"(</tt:Type>
          </tt:Class>
        </tt:Appearance>
      </tt:Object>)";
}

// Joins the given objects inside one Frame; an empty string yields a frame with no objects.
std::string frame(const std::string& objects)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<tt:MetadataStream xmlns:tt="urn:kx:schema">
  <tt:VideoAnalytics>
    <tt:Frame UtcTime="2026-12-13T10:00:00Z">)" + objects + R"(
    </tt:Frame>
  </tt:VideoAnalytics>
</tt:MetadataStream>
)";
}

using kx::demo::Demo;

void run(Demo& demo)
{
    CameraSimulator camera;
    // faceEnable is 0 while the other two are 1. Per the explanation below, one enabled kind is
    // enough for the camera to be accepted.
    camera.setParams("AIMultiObjectDetectAbility", "faceEnable=0\nfullBodyEnable=1\nvehicleEnable=1\n");
    const auto cameraArgs = Demo::cameraArguments(camera);

    demo.section("Object detection: probe the simulated camera's multi-object detection");
    demo.say("The camera is accepted when its AIMultiObjectDetectAbility reply enables faces, full bodies or vehicles.");
    demo.probe(1, camera);

    demo.section("Object detection: camera frames become tracked objects with best shots");
    demo.say("Metadata before the first video frame is dropped. Each frame becomes one object packet stamped with");
    demo.say("the last video frame's timestamp (boxes turned from the camera's -1..1 axes into frame fractions),");
    demo.say("followed by one whole-frame best shot per object. Object 17 keeps its track id in the second frame,");
    demo.say("where the camera now calls it a Truck; the person 4 has left and the new Bus 23 gets a new track.");
    const std::string first = demo.writeFile("object_frame_1.xml",
        frame(object("4", "Human", R"(left="-0.8" top="0.6" right="-0.4" bottom="-0.6")", "0.91")
            + object("17", "Car", R"(left="0.1" top="0.2" right="0.7" bottom="-0.3")", "0.87")));
    // Object 17 appears in both frames with a new class and a shifted box; object 4 appears only
    // in the first frame and object 23 only in the second.
    const std::string second = demo.writeFile("object_frame_2.xml",
        frame(object("17", "Truck", R"(left="0.2" top="0.2" right="0.8" bottom="-0.3")", "0.9")
            + object("23", "Bus", R"(left="-0.5" top="0.9" right="0" bottom="0.3")", "0.66")));
    std::vector<std::string> runArgs{"--brief", "run", "1"};
    runArgs.insert(runArgs.end(), cameraArgs.begin(), cameraArgs.end());
    // The first copy of frame 1 comes before any video, so it is dropped. Frame 1 is sent again
    // after the first video frame, and frame 2 after the second. The settings also enable faces,
    // although the camera reports face detection off.
    runArgs.insert(runArgs.end(), {"manifest",
        "settings", R"({"ai.person.enable": "true", "ai.face.enable": "true", "ai.vehicle.enable": "true"})",
        "metadata", first, "1765620000000000",
        "video", "1765620000040000",
        "metadata", first, "1765620000050000",
        "video", "1765620000080000",
        "metadata", second, "1765620000090000"});
    if (demo.runCli(runArgs) != 0)
        demo.fail("the object-detection run failed");
    demo.say("The device agent sends no request to the camera:");
    // The probe cleared the log, so this lists only requests made during the run.
    demo.showRequests(camera);
}

const bool registered = kx::demo::registerScenario({30, "object_detection", run});

} // namespace
