#include "demo.h"

#include "support/camera_simulator.h"

namespace {

using nx::vms_server_plugins::analytics::test::CameraSimulator;

// A 164-byte JPEG snapshot, as the camera appends it to a plate notification.
constexpr char kSnapshot[] =
    "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKiss"
    "LS4vMDEyMzQ1Njc4OTo7PD0+P0D/wAARCAAgAEADASIAAhEBAxEB/9oADAMBAAIRAxEAPwBVVVVVVVVVVVVVVVVVVVVV"
    "VVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVV/9k=";

std::string plateNotification(const std::string& objectId, const std::string& plate, const std::string& snapshot)
{
    const std::string objectIdItem =
        objectId.empty() ? "" : R"(<tt:SimpleItem Name="ObjectId" Value=")" + objectId + R"("/>)";
    const std::string imageItem =
        snapshot.empty() ? "" : R"(<tt:SimpleItem Name="Image" Value=")" + snapshot + R"("/>)";
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<tt:MetadataStream xmlns:tt="urn:kx:schema" xmlns:wsnt="urn:kx:notify" xmlns:tns1="urn:kx:topics">
  <tt:Event>
    <wsnt:NotificationMessage>
      <wsnt:Topic Dialect="urn:kx:dialect">tns1:RuleEngine/Recognition/LicensePlate</wsnt:Topic>
      <wsnt:Message>
        <tt:Message UtcTime="2026-12-13T10:00:00Z" PropertyOperation="Initialized">
          <tt:Source><tt:SimpleItem Name="VideoSourceConfigurationToken" Value="videosource_config_cam1"/></tt:Source>
          <tt:Data>
            )") + objectIdItem + R"(
            <tt:SimpleItem Name="Likelihood" Value="0.87"/>
            <tt:SimpleItem Name="PlateNumber" Value=")" + plate + R"("/>
            <tt:SimpleItem Name="LicensePlateLabel" Value="Whitelisted"/>
            <tt:SimpleItem Name="VehicleColor" Value="Multicolor"/>
            <tt:SimpleItem Name="VehicleOrientation" Value="Foreward"/>
            <tt:ElementItem Name="LicensePlateInfo">
              <tt:LicensePlateInfo><tt:PlateNumber>)" + plate + R"(</tt:PlateNumber></tt:LicensePlateInfo>
            </tt:ElementItem>
            <tt:ElementItem Name="VehicleInfo">
              <tt:VehicleInfo><tt:Type>Car</tt:Type><tt:Brand>Nordwagen</tt:Brand></tt:VehicleInfo>
            </tt:ElementItem>
            <tt:ElementItem Name="BoundingBox">
              <tt:Rectangle left="-0.2" top="0.1" right="0.3" bottom="-0.15"/>
            </tt:ElementItem>
            )" + imageItem + R"(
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
    runArgs.insert(runArgs.end(), {"manifest", "settings", R"({"lpr.attributes.enable": "true"})",
        "metadata", withSnapshot, "1765620000000000",
        "video", "1765620000040000",
        "metadata", withSnapshot, "1765620000050000",
        "video", "1765620000080000",
        "metadata", withoutId, "1765620000090000"});
    if (demo.runCli(runArgs) != 0)
        demo.fail("the licence-plate run failed");
    demo.say("The device agent sends no request to the camera:");
    demo.showRequests(camera);
}

const bool registered = kx::demo::registerScenario({40, "lpr", run});

} // namespace
