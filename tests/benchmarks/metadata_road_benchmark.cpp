// The metadata road of every plug-in that reads camera metadata, timed against its floor: the
// bare tinyxml2 parse of the same bytes. Each benchmark times its contenders round-robin inside
// every iteration, so a busy machine slows floor and road alike; the counters give the time of
// each contender and its ratio to the floor. Argument 0: log output off; 1: on, to a sink that
// drops the lines (all of the formatting and locking, none of the writing). Besides, a figure
// value from the host whose numbers are too large for a double, against its floor: the same
// value with numbers a double holds.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <tinyxml2.h>

#include <nx/kit/debug.h>
#include <nx/sdk/analytics/data_packets.h>
#include <nx/sdk/device_info.h>

#include <host/module_host.h>
#include <nx/vms_server_plugins/analytics/intelligent_analysis/engine.h>
#include <nx/vms_server_plugins/analytics/intelligent_analysis/plugin.h>
#include <nx/vms_server_plugins/analytics/lpr/device_agent.h>
#include <nx/vms_server_plugins/analytics/object_detection/device_agent.h>
#include <nx/vms_server_plugins/analytics/rule_settings/figure_codec.h>
#include <nx/vms_server_plugins/analytics/thermal/device_agent.h>

#include "support/camera_simulator.h"

namespace {

using namespace nx::sdk;
using namespace nx::sdk::analytics;
using namespace nx::vms_server_plugins::analytics;
using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------------------------------------
// Timing.

struct Contender
{
    std::string name;
    std::function<void()> run;
};

/**
 * Runs the contenders once each per iteration, starting with a different one every time; the
 * first is the floor. Reports each contender's mean time in microseconds and its ratio to the
 * floor ("<name>/floor").
 */
void interleave(benchmark::State& state, const std::vector<Contender>& contenders)
{
    std::vector<double> totals(contenders.size(), 0.0);
    std::size_t start = 0;
    for (auto _: state)
    {
        for (std::size_t k = 0; k < contenders.size(); ++k)
        {
            const std::size_t i = (start + k) % contenders.size();
            const auto begin = Clock::now();
            contenders[i].run();
            totals[i] += std::chrono::duration<double, std::micro>(Clock::now() - begin).count();
        }
        start = (start + 1) % contenders.size();
    }
    const double iterations = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    for (std::size_t i = 0; i < contenders.size(); ++i)
    {
        state.counters[contenders[i].name + "_us"] = totals[i] / iterations;
        if (i > 0)
            state.counters[contenders[i].name + "/floor"] = totals[i] / totals[0];
    }
}

void bareParse(const std::string& text)
{
    tinyxml2::XMLDocument document(/*processEntities*/ true, tinyxml2::PRESERVE_WHITESPACE);
    benchmark::DoNotOptimize(document.Parse(text.data(), text.size()));
}

Contender floorOf(const std::string& text)
{
    return {"floor", [&text]() { bareParse(text); }};
}

/** Log output as argument 0 asks; the constructor's own lines are not timed. */
void setLogOutput(const benchmark::State& state)
{
    if (state.range(0) == 0)
        nx::kit::debug::disableOutput();
    else
        nx::kit::debug::setLogSink([](const std::string&) {});
}

class CountingHandler: public IDeviceAgentHandler
{
public:
    void handleMetadata(IMetadataPacket* packet) override { packets += packet ? 1 : 0; }
    long long packets = 0;
};

Ptr<CustomMetadataPacket> metadataPacket(const std::string& text)
{
    return makeRefCounted<CustomMetadataPacket>("xml", std::vector<char>(text.begin(), text.end()), 1);
}

void checkDelivered(benchmark::State& state, const CountingHandler& handler)
{
    if (handler.packets == 0)
        state.SkipWithError("the agent handed nothing over");
}

Ptr<DeviceInfo> deviceInfo(const std::string& url)
{
    auto info = makeRefCounted<DeviceInfo>();
    info->setUrl(url);
    info->setLogin("admin");
    info->setPassword("admin123");
    return info;
}

// ---------------------------------------------------------------------------------------------
// Camera texts.

const char kStreamOpen[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<tt:MetadataStream xmlns:tt=\"urn:kx:schema\" xmlns:wsnt=\"urn:kx:notify\" xmlns:tns1=\"urn:kx:topics\">";
const char kChannel1Source[] =
    "<tt:Source><tt:SimpleItem Name=\"VideoSourceConfigurationToken\" Value=\"videosource_config_cam1\"/></tt:Source>";

std::string notification(const std::string& topic, const std::string& message)
{
    return std::string(kStreamOpen) + "<tt:Event><wsnt:NotificationMessage>"
        "<wsnt:Topic Dialect=\"urn:kx:dialect\">" + topic + "</wsnt:Topic>"
        "<wsnt:Message><tt:Message UtcTime=\"2026-12-13T10:00:00Z\" PropertyOperation=\"Changed\">"
        + message + "</tt:Message></wsnt:Message></wsnt:NotificationMessage></tt:Event></tt:MetadataStream>";
}

std::string item(const std::string& name, const std::string& value)
{
    return "<tt:SimpleItem Name=\"" + name + "\" Value=\"" + value + "\"/>";
}

std::string objectFrame(const std::vector<std::string>& ids)
{
    static const char* const kClasses[] = {"Human", "HumanFace", "Car", "Bus", "Truck"};
    std::string text = std::string(kStreamOpen) + "<tt:VideoAnalytics><tt:Frame UtcTime=\"2026-12-13T10:00:00Z\">";
    for (std::size_t i = 0; i < ids.size(); ++i)
    {
        text += "<tt:Object ObjectId=\"" + ids[i] + "\"><tt:Appearance><tt:Shape>"
            "<tt:BoundingBox left=\"-0.25\" top=\"0.5\" right=\"0.125\" bottom=\"-0.375\"/>"
            "<tt:CenterOfGravity x=\"-0.0625\" y=\"0.0625\"/></tt:Shape><tt:Class>"
            "<tt:Type Likelihood=\"0.87\">" + std::string(kClasses[i % 5]) + "</tt:Type></tt:Class>"
            "</tt:Appearance></tt:Object>";
    }
    return text + "</tt:Frame></tt:VideoAnalytics></tt:MetadataStream>\n";
}

std::vector<std::string> ids(int first, int count)
{
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i)
        result.push_back(std::to_string(first + i));
    return result;
}

std::string base64(const std::vector<unsigned char>& bytes)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3)
    {
        const unsigned n = (unsigned{bytes[i]} << 16) | (i + 1 < bytes.size() ? unsigned{bytes[i + 1]} << 8 : 0U)
            | (i + 2 < bytes.size() ? unsigned{bytes[i + 2]} : 0U);
        text += kAlphabet[(n >> 18) & 63];
        text += kAlphabet[(n >> 12) & 63];
        text += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
    }
    return text;
}

/** A plate notification as the camera sends it, with a JPEG-sized image last. */
std::string plateNotification(std::size_t imageBytes)
{
    std::vector<unsigned char> image(imageBytes);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<unsigned char>(i * 131 + i / 256);
    return notification("tns1:RuleEngine/Recognition/LicensePlate", std::string(kChannel1Source) + "<tt:Data>"
        + item("ObjectId", "17") + item("Likelihood", "0.87") + item("PlateNumber", "ABC123")
        + item("LicensePlateLabel", "Whitelisted") + item("VehicleColor", "Red")
        + item("VehicleOrientation", "Foreward")
        + "<tt:ElementItem Name=\"LicensePlateInfo\"><tt:LicensePlateInfo><tt:PlateNumber>ABC123</tt:PlateNumber>"
          "</tt:LicensePlateInfo></tt:ElementItem>"
          "<tt:ElementItem Name=\"VehicleInfo\"><tt:VehicleInfo><tt:Type>Car</tt:Type>"
          "<tt:Brand>Nordwagen</tt:Brand></tt:VehicleInfo></tt:ElementItem>"
          "<tt:ElementItem Name=\"BoundingBox\"><tt:Rectangle left=\"0\" top=\"0\" right=\"0.5\" bottom=\"-0.5\"/>"
          "</tt:ElementItem>"
        + item("Image", base64(image)) + "</tt:Data>");
}

// ---------------------------------------------------------------------------------------------
// Agents.

/** An intelligent-analysis agent whose camera supports every rule. */
struct RuleRoad
{
    RuleRoad(): camera(everyRuleCamera())
    {
        camera.setParams("perimeterAbility", "alarmOutCount=1\nmaxRegionNum=4\n");
        camera.setParams("perimeterParam", "enableFlag=1\n");
        agent = engine->obtainDeviceAgent(deviceInfo(camera.deviceUrl(1)).get()).value();
        agent->setHandler(&handler);
    }
    ~RuleRoad() { agent->setHandler(nullptr); }

    static test::CameraOptions everyRuleCamera()
    {
        test::CameraOptions options;
        // Each rule's limits and parameters: switched off, with the defaults.
        options.fallbackReply = {200, "enableFlag=0\n"};
        return options;
    }

    test::CameraSimulator camera;
    Ptr<intelligent_analysis::Plugin> plugin = makeRefCounted<intelligent_analysis::Plugin>();
    Ptr<intelligent_analysis::Engine> engine = makeRefCounted<intelligent_analysis::Engine>(plugin.get());
    Ptr<ConsumingDeviceAgent> agent;
    CountingHandler handler;
};

/** A metadata agent that has seen a video frame, so its metadata is not dropped. */
template<typename Agent>
struct VideoAgent
{
    VideoAgent(): agent(makeRefCounted<Agent>(deviceInfo("http://127.0.0.1:1/?channel=1").get()))
    {
        agent->setHandler(&handler);
        const auto video = makeRefCounted<CompressedVideoPacket>(1000000);
        agent->pushDataPacket(video.get());
    }
    ~VideoAgent() { agent->setHandler(nullptr); }

    void push(const Ptr<CustomMetadataPacket>& packet)
    {
        benchmark::DoNotOptimize(agent->pushDataPacket(packet.get()).isOk());
    }

    Ptr<Agent> agent;
    CountingHandler handler;
};

// ---------------------------------------------------------------------------------------------
// Benchmarks.

/** Notifications that the first rule of the collection claims, that the last claims (after every
 *  other rule has looked at it), and that no rule claims. */
void BM_RuleNotification(benchmark::State& state)
{
    RuleRoad road;
    setLogOutput(state);
    auto text = [](const char* topic, const char* stateItem)
    {
        return notification(topic, std::string(kChannel1Source) + "<tt:Data>" + item("ObjectId", "7")
            + item(stateItem, "true") + "</tt:Data>");
    };
    const std::string first = text("tns1:RuleEngine/FieldDetector/ObjectsInside", "IsInside");
    const std::string last = text("tns1:RuleEngine/PeriFieldDetector/ObjectsAccess", "IsObjectsAccess");
    const std::string unclaimed = text("tns1:RuleEngine/UnknownDetector/Happened", "IsInside");
    const auto firstPacket = metadataPacket(first);
    const auto lastPacket = metadataPacket(last);
    const auto unclaimedPacket = metadataPacket(unclaimed);
    auto push = [&road](const Ptr<CustomMetadataPacket>& packet)
    {
        return [&road, packet]() { benchmark::DoNotOptimize(road.agent->pushDataPacket(packet.get()).isOk()); };
    };
    interleave(state, {floorOf(last), {"first", push(firstPacket)}, {"last", push(lastPacket)},
        {"unclaimed", push(unclaimedPacket)}});
    checkDelivered(state, road.handler);
}

void BM_ObjectFrame(benchmark::State& state)
{
    VideoAgent<object_detection::DeviceAgent> road;
    setLogOutput(state);
    const std::string text = objectFrame(ids(100, static_cast<int>(state.range(1))));
    const auto packet = metadataPacket(text);
    interleave(state, {floorOf(text), {"agent", [&]() { road.push(packet); }}});
    checkDelivered(state, road.handler);
}

/** Ten-object frames on a full track map: the same ids every frame against ten new ids each. */
void BM_ObjectFrameNewIdsOnFullMap(benchmark::State& state)
{
    constexpr int kObjects = 10;
    constexpr int kFrames = 200; //< 2000 ids: an id comes round again only after its eviction.
    const int capacity = static_cast<int>(object_detection::kMaxObjectTracks);

    VideoAgent<object_detection::DeviceAgent> stable;
    VideoAgent<object_detection::DeviceAgent> changing;
    nx::kit::debug::disableOutput();
    for (int first = 0; first < capacity; first += 100)
    {
        const auto fill = metadataPacket(objectFrame(ids(1000000 + first, 100)));
        stable.push(fill);
        changing.push(fill);
    }
    std::vector<Ptr<CustomMetadataPacket>> newIdFrames;
    for (int f = 0; f < kFrames; ++f)
        newIdFrames.push_back(metadataPacket(objectFrame(ids(f * kObjects, kObjects))));
    const std::string stableText = objectFrame(ids(1000000, kObjects));
    const auto stablePacket = metadataPacket(stableText);
    if (stable.agent->objectTrackCount() != object_detection::kMaxObjectTracks)
        state.SkipWithError("the track map is not full");

    setLogOutput(state);
    std::size_t next = 0;
    interleave(state, {floorOf(stableText),
        {"stable", [&]() { stable.push(stablePacket); }},
        {"new_ids", [&]() { changing.push(newIdFrames[next++ % newIdFrames.size()]); }}});
    state.counters["new_ids/stable"] = state.counters["new_ids/floor"] / state.counters["stable/floor"];
    if (changing.agent->objectTrackCount() != object_detection::kMaxObjectTracks)
        state.SkipWithError("the track map left its cap");
}

void BM_Plate24KiB(benchmark::State& state)
{
    VideoAgent<lpr::DeviceAgent> road;
    setLogOutput(state);
    const std::string text = plateNotification(24 * 1024);
    const auto packet = metadataPacket(text);
    interleave(state, {floorOf(text), {"agent", [&]() { road.push(packet); }}});
    checkDelivered(state, road.handler);
}

void BM_ThermalAlarm(benchmark::State& state)
{
    VideoAgent<thermal::DeviceAgent> road;
    setLogOutput(state);
    const std::string text = notification("tns1:RuleEngine/TemperatureAlarm/ThreadAlarm",
        "<tt:Source>" + item("VideoSourceConfigurationToken", "videosource_config_cam1") + "</tt:Source>"
        "<tt:Key>" + item("AreaId", "1") + "</tt:Key><tt:Data>" + item("State", "true")
        + item("MaxTemperature", "56.3") + item("MinTemperature", "21.4") + item("MaxTemperatureCoordinateX", "312")
        + item("MaxTemperatureCoordinateY", "188") + "</tt:Data>");
    const auto packet = metadataPacket(text);
    interleave(state, {floorOf(text), {"agent", [&]() { road.push(packet); }}});
    checkDelivered(state, road.handler);
}

/** A figure value of N numbers 1e999 (refused after they are read as 0) against N numbers 1e300
 *  (refused for their count): the time per number stays flat as N grows when the text is read
 *  in linear time. */
void BM_FigureValueTooLarge(benchmark::State& state)
{
    nx::kit::debug::disableOutput();
    const auto numbers = state.range(0);
    auto figureValue = [numbers](const std::string& number)
    {
        std::string points;
        for (std::int64_t i = 0; i < numbers; i += 2)
            points += (i == 0 ? "[[" : ", [") + number + ", " + number + "]";
        return R"({"figure": {"color": "#e040fb", "points": )" + points
            + R"(]}, "label": "", "showOnCamera": true})";
    };
    const std::string held = figureValue("1e300");
    const std::string tooLarge = figureValue("1e999");
    auto read = [](const std::string& text)
    {
        return [&text]()
        {
            PolygonRegion region;
            std::string error;
            benchmark::DoNotOptimize(rule_settings::parseFigureSetting(text, region, error));
        };
    };
    interleave(state, {{"floor", read(held)}, {"too_large", read(tooLarge)}});
    const double perNumber = 1000.0 / static_cast<double>(numbers);
    state.counters["floor_ns/number"] = state.counters["floor_us"] * perNumber;
    state.counters["too_large_ns/number"] = state.counters["too_large_us"] * perNumber;
}

BENCHMARK(BM_RuleNotification)->ArgName("log")->Arg(0)->Arg(1);
BENCHMARK(BM_ObjectFrame)->ArgNames({"log", "objects"})->ArgsProduct({{0, 1}, {1, 10, 50, 200}});
BENCHMARK(BM_ObjectFrameNewIdsOnFullMap)->ArgName("log")->Arg(0)->Arg(1);
BENCHMARK(BM_Plate24KiB)->ArgName("log")->Arg(0)->Arg(1);
BENCHMARK(BM_ThermalAlarm)->ArgName("log")->Arg(0)->Arg(1);
BENCHMARK(BM_FigureValueTooLarge)->ArgName("numbers")->Arg(12500)->Arg(50000)->Arg(200000)
    ->Unit(benchmark::kMillisecond);

} // namespace
