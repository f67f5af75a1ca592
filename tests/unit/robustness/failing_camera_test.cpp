// A camera that fails its calls (no answer, refuses the login) costs one host operation two call
// time-outs (four over HTTP when its web server answers the challenge but its CGI never answers)
// and two failed logins at most, however many rules the operation reads or writes, and its server
// errors, however late, no more than that; a new agent, whether or not the camera could be read
// when it was made, never costs the user's configuration, what only the host holds included, and
// every rule that could not read or write is named in the settings answer; a failing web server
// (5xx) withdraws no rule, nor does any error reply to a rule the camera has sent; a page in place
// of a rule's values (a camera's application still starting), or the rule's keys with nothing after
// the "=", is no read of them, and costs no rule its values or schedule; a healthy camera on a long
// link, or slow to answer, keeps every setting: through the built module, as the host calls it.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nx/sdk/analytics/consuming_device_agent.h>
#include <nx/sdk/analytics/data_packets.h>
#include <nx/sdk/analytics/engine.h>

#include "../rule_settings/rule_test_support.h"
#include "support/camera_simulator.h"
#include "support/hostile_camera.h"
#include "support/test_host.h"

namespace nx::vms_server_plugins::analytics {
namespace {

using namespace std::chrono_literals;
using nx::sdk::Ptr;
using nx::sdk::analytics::ConsumingDeviceAgent;
using Seconds = std::chrono::duration<double>;

enum class Operation { agentCreation, settings, currentSettings };

enum class Camera
{
    /** Accepts connections and never answers. */
    silent,
    /** Silence and a quick 404 by turns. */
    silenceAnd404,
    /** A well-behaved camera that the agent's password does not open. */
    wrongPassword,
    /** Its web server answers the Digest challenge; its CGI never answers a signed request. */
    silentCgi,
    /** Its web server answers the Digest challenge, then each signed request 502 once its own
     *  wait for the CGI ends: 0.8 s over HTTP, 3 s over HTTPS. */
    lateServerErrors,
};

struct Row
{
    const char* name;
    bool https;
    int pluginIndex;
    Operation operation;
    Camera camera;
    /** Requests the camera reads in the operation, over plain HTTP. */
    std::size_t maxRequests = 2;
    /** Call time-outs that the operation may wait. */
    int timeOuts = 2;
};

std::ostream& operator<<(std::ostream& stream, const Row& row) { return stream << row.name; }

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

Seconds timed(const std::function<void()>& operation)
{
    const auto start = std::chrono::steady_clock::now();
    operation();
    return std::chrono::steady_clock::now() - start;
}

/** The row's camera, as the test counts its requests and the failed logins among them. */
class RowCamera
{
public:
    RowCamera(Camera kind, bool https)
    {
        switch (kind)
        {
            case Camera::silent:
                m_hostile = std::make_unique<test::HostileCamera>(
                    [](const test::HostileRequest&, std::size_t) { return test::HostileCamera::silence(); });
                break;
            case Camera::silenceAnd404:
                m_hostile = std::make_unique<test::HostileCamera>([](const test::HostileRequest&, std::size_t index)
                    {
                        return index % 2 == 0 ? test::HostileCamera::silence() : test::HostileCamera::reply(404, "");
                    });
                break;
            case Camera::wrongPassword:
            case Camera::silentCgi:
            case Camera::lateServerErrors:
            {
                test::CameraOptions options;
                options.https = https;
                m_simulator = std::make_unique<test::CameraSimulator>(options);
                test::Rule failure;
                if (kind == Camera::silentCgi)
                    failure.reply.fault = test::Fault::neverAnswer;
                else if (kind == Camera::lateServerErrors)
                    failure.reply = {502, "", https ? 3000ms : 800ms};
                if (kind != Camera::wrongPassword)
                    m_simulator->addRule(failure);
                break;
            }
        }
    }

    int port() const { return m_hostile ? m_hostile->port() : m_simulator->port(); }
    std::size_t requests() const
    {
        return m_hostile ? m_hostile->requests().size() : m_simulator->requests().size();
    }
    /** Signed requests that the camera refused. */
    std::size_t failedLogins() const { return m_simulator ? m_simulator->rejectedAuthorizations() : 0; }

private:
    std::unique_ptr<test::HostileCamera> m_hostile;
    std::unique_ptr<test::CameraSimulator> m_simulator;
};

class FailingCamera: public ::testing::TestWithParam<Row>
{
};

TEST_P(FailingCamera, OneOperationCostsAtMostTwoFailedCalls)
{
    const Row& row = GetParam();
    const Seconds bound = row.timeOuts * (row.https ? 10s : 2s) + 1.5s;
    const RowCamera camera(row.camera, row.https);

    const auto plugin = kx::test::builtModule().createPlugin(row.pluginIndex);
    ASSERT_TRUE(plugin);
    auto engine = plugin->createEngine();
    ASSERT_TRUE(engine.isOk());
    const auto device = kx::host::makeDeviceInfo({std::string(row.https ? "https" : "http")
        + "://127.0.0.1:" + std::to_string(camera.port()) + "/?channel=1", "Kalmero Inc", "KX-1000",
        "admin", row.camera == Camera::wrongPassword ? "wrong" : "admin123"});

    Ptr<ConsumingDeviceAgent> agent;
    const Seconds creation = timed([&] { agent = engine.value()->obtainDeviceAgent(device.get()).value(); });
    ASSERT_TRUE(agent);
    EXPECT_LE(camera.failedLogins(), 2u);
    const std::size_t requestsAtCreation = camera.requests();
    // The first settings call shows what the camera holds (each rule that could not read it at
    // the creation tries once more); the host sends that back, and every rule writes it.
    nx::sdk::analytics::SettingsResult first;
    const Seconds firstCall =
        timed([&] { first = agent->setSettings(kx::host::makeStringMap(nlohmann::json::object()).get()); });
    ASSERT_TRUE(first.isOk() && first.value());
    EXPECT_LE(firstCall.count(), bound.count());
    // Each server error is the rule's own, until the camera has cost what a silent one costs.
    if (row.camera == Camera::lateServerErrors)
    {
        EXPECT_EQ(kx::host::toJson(first.value()->errors()).size(), 15u);
    }
    const auto values = kx::host::makeStringMap(kx::host::toJson(first.value()->values()));
    const std::size_t loginsBefore = camera.failedLogins();
    const std::size_t requestsBefore = camera.requests();

    Seconds spent = creation;
    if (row.operation == Operation::settings)
        spent = timed([&] { agent->setSettings(values.get()); });
    else if (row.operation == Operation::currentSettings)
        spent = timed([&] { nx::sdk::analytics::SettingsResult result; agent->getPluginSideSettings(&result); });
    EXPECT_LE(spent.count(), bound.count());
    EXPECT_LE(camera.failedLogins() - loginsBefore, 2u);

    // Over plain HTTP the camera reads every request it is sent.
    if (!row.https)
    {
        const std::size_t requests = row.operation == Operation::agentCreation
            ? requestsAtCreation : camera.requests() - requestsBefore;
        EXPECT_LE(requests, row.maxRequests);
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, FailingCamera, ::testing::Values(
    Row{"IntelligentAgentCreationOverHttp", false, 0, Operation::agentCreation, Camera::silent},
    Row{"IntelligentSettingsOverHttp", false, 0, Operation::settings, Camera::silent},
    Row{"IntelligentCurrentSettingsOverHttp", false, 0, Operation::currentSettings, Camera::silent},
    Row{"AdvancedAgentCreationOverHttp", false, 3, Operation::agentCreation, Camera::silent},
    Row{"IntelligentAgentCreationOverHttps", true, 0, Operation::agentCreation, Camera::silent},
    Row{"IntelligentSettingsOverHttps", true, 0, Operation::settings, Camera::silent},
    Row{"SilenceAnd404AgentCreationOverHttp", false, 0, Operation::agentCreation, Camera::silenceAnd404, 3},
    // Each refused call is a challenge and a refused answer.
    Row{"WrongPasswordCurrentSettingsOverHttp", false, 0, Operation::currentSettings,
        Camera::wrongPassword, 4},
    Row{"WrongPasswordSettingsOverHttps", true, 0, Operation::settings, Camera::wrongPassword},
    // Each call that got no answer to a signed request tries once more: a challenge and a signed
    // request again, and another time-out.
    Row{"SilentCgiSettingsOverHttp", false, 0, Operation::settings, Camera::silentCgi, 8, 4},
    // However many server errors, and however late each comes: no longer than a silent camera.
    Row{"LateServerErrorsSettingsOverHttp", false, 0, Operation::settings, Camera::lateServerErrors, 10, 4},
    Row{"LateServerErrorsCurrentSettingsOverHttps", true, 0, Operation::currentSettings,
        Camera::lateServerErrors}),
    [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

/** What every rule of the test cameras holds: its limits and a configuration away from its
 *  starting values (a polygon rule's figure among them). */
constexpr char kHeldConfiguration[] =
    "alarmOutCount=2\nmaxRegionNum=4\nenableFlag=1\nalarmInterval=30\nsensitivity=3\n"
    "targetTypeEnable=1\ntargetType=1\nalarmOut=1\nalarmRecord=1\nalarmSound=1\n"
    "regionCount=1\nregionBegin=1\npointCount=3\npointBegin=1\npointX=12.5\npointY=25\n"
    "next_pointURL=2\npointX=62.5\npointY=25\nnext_pointURL=3\npointX=50\npointY=75\npointEnd=3\n"
    "regionEnd=1\n";

/** What a camera's web server answers while the camera's application starts. */
constexpr char kStartingPage[] = "<!DOCTYPE html>\n<html><head><title>Camera</title></head>\n"
    "<body>System is starting, please wait</body></html>\n";

/** A read that is no read: the first rule's error text up to the reply's quoted start. */
#define KX_INTRUSION_READ "GetPerimeterParam:the camera's reply holds none of Intrusion's values: "
#define KX_SMOKER_READ "GetSmokeParam:the camera's reply holds none of Smoker's values: "
/** kStartingPage's quoted start. */
#define KX_STARTING_PAGE_QUOTED "\"<!DOCTYPE html> <html><head><title>Camera</title></head> <body>S...\""

/** Where every read meets a page: each rule's error text says so, with the page's start. */
constexpr char kEmptyPageEnd[] = "'s values: \"\"";
constexpr char kStartingPageEnd[] = "'s values: " KX_STARTING_PAGE_QUOTED;
/** A rule's keys run past the quoted start. */
constexpr char kKeyLayoutEnd[] = "...\"";
/** The first rule's error text where its keys come with nothing, or a placeholder, after the
 *  "=". */
constexpr char kIntrusionLayoutRead[] =
    KX_INTRUSION_READ "\"enableFlag= alarmInterval= sensitivity= targetTypeEnable= target...\"";
constexpr char kSmokerLayoutRead[] =
    KX_SMOKER_READ "\"enableFlag= alarmInterval= alarmOut= alarmOut2= alarmRecord= ala...\"";
constexpr char kIntrusionNullLayoutRead[] =
    KX_INTRUSION_READ "\"enableFlag=(null) alarmInterval=(null) sensitivity=(null) target...\"";
constexpr char kSmokerNullLayoutRead[] =
    KX_SMOKER_READ "\"enableFlag=(null) alarmInterval=(null) alarmOut=(null) alarmOut2...\"";

/** Every read is answered with page until the rules are cleared: the camera's web server is up,
 *  its application is not. */
void answerReadsWithPage(test::CameraSimulator& camera, const char* page)
{
    camera.answerReads({{"", page}});
}

/** A camera every rule of which holds kHeldConfiguration until the agent writes its own. */
std::unique_ptr<test::CameraSimulator> holdingCamera(test::CameraOptions options = {})
{
    options.applySetsToStore = true;
    options.fallbackReply = {200, kHeldConfiguration};
    return std::make_unique<test::CameraSimulator>(options);
}

/** A settings answer as the host reads it. */
struct Answer
{
    nlohmann::json values;
    nlohmann::json errors;
    /** The rules that its model shows, each by its Section. */
    std::size_t sections = 0;
};

Answer answerOf(const nx::sdk::analytics::SettingsResult& result)
{
    if (!result.isOk() || !result.value())
        return {};
    const auto model = nlohmann::json::parse(result.value()->model(), nullptr, /*allow_exceptions*/ false);
    return {kx::host::toJson(result.value()->values()), kx::host::toJson(result.value()->errors()),
        model.is_object() ? model.value("sections", nlohmann::json::array()).size() : 0};
}

Answer settingsCall(ConsumingDeviceAgent& agent, const nlohmann::json& values)
{
    const auto result = agent.setSettings(kx::host::makeStringMap(values).get());
    EXPECT_TRUE(result.isOk() && result.value());
    return answerOf(result);
}

/** The answer to the host's current-settings request; nothing when the agent gives none. */
std::optional<Answer> currentSettings(ConsumingDeviceAgent& agent)
{
    nx::sdk::analytics::SettingsResult result = nx::sdk::error(nx::sdk::ErrorCode::otherError, "unanswered");
    agent.getPluginSideSettings(&result);
    if (!result.isOk())
        return std::nullopt;
    return answerOf(result);
}

Ptr<ConsumingDeviceAgent> agentOn(const test::CameraSimulator& camera, int pluginIndex = 0,
    const char* login = "admin", const char* password = "admin123")
{
    const auto engine = kx::test::builtModule().createPlugin(pluginIndex)->createEngine().value();
    const auto device = kx::host::makeDeviceInfo({camera.deviceUrl(1), "Kalmero Inc", "KX-1000", login, password});
    return engine->obtainDeviceAgent(device.get()).value();
}

std::vector<std::string> setTargets(const test::CameraSimulator& camera)
{
    std::vector<std::string> targets;
    for (const auto& set: camera.setRequests())
        targets.push_back(set.target);
    return targets;
}

// Another login's refused credentials on the same camera cost a working agent nothing: its calls
// stay signed at once, one request each.
TEST(FailingLogin, LeavesAnotherLoginsAgentSigningAtOnce)
{
    test::CameraSimulator camera;
    camera.setParams("perimeterAbility", "alarmOutCount=2\nmaxRegionNum=4\n");
    camera.setParams("perimeterParam", "enableFlag=1\n");
    const auto working = agentOn(camera);
    ASSERT_TRUE(working);
    ASSERT_TRUE(agentOn(camera, 0, "operator", "guess"));
    ASSERT_GT(camera.rejectedAuthorizations(), 0u);

    camera.clearLog();
    nx::sdk::analytics::SettingsResult result;
    working->getPluginSideSettings(&result);
    const auto requests = camera.requests();
    ASSERT_FALSE(requests.empty());
    for (const auto& request: requests)
        EXPECT_TRUE(request.authenticated) << request.target;
}

constexpr std::size_t kIntelligentRules = 15;
constexpr std::size_t kAdvancedRules = 3;

/** A notification of one rule, its state item on. */
struct Notice
{
    const char* topic;
    const char* stateItem;
    const char* value;
};

/** What a restart of one plug-in's agent is tried with. */
struct RestartPlugin
{
    int index;
    std::size_t rules;
    /** The first rule's enable setting: where the answer names its failure. */
    const char* firstEnable;
    /** The first rule's CGI type of its parameter read. */
    const char* firstParamType;
    /** What the user changes in the call after the first. */
    const char* changedSetting;
    /** The camera's parameters of rules whose figures kHeldConfiguration does not draw. */
    std::vector<std::pair<const char*, std::string>> cameraParams;
    /** What the user chose of what only the host holds. */
    std::map<std::string, std::string> hostChoices;
    /** Figures the user gave a colour of their own and showed on the camera's image. */
    std::vector<const char*> recolouredFigures;
    /** Host values that differ from what the camera holds (its enable flag, a figure's points). */
    std::map<std::string, std::string> cameraDifferences;
    std::vector<Notice> notices;
    /** The events of the notices whose rules still report, in order. */
    std::vector<std::string> reportedEvents;
};

const RestartPlugin kIntelligentRestart{0, kIntelligentRules, "Intrusion.enable", "perimeterParam",
    "Intrusion.alarmInterval",
    {{"tripWireParam", "enableFlag=1\nalarmInterval=30\ntargetTypeEnable=1\ntargetType=1\nalarmOut=1\n"
        "regionCount=1\nregionBegin=1\nisBidirection=0\ntriggerDirection=2\nlineCrossStartX=12.5\n"
        "lineCrossStartY=25\nlineCrossEndX=87.5\nlineCrossEndY=75\nregionEnd=1\n"}},
    {{"event.intrusion.enable", "false"}, {"event.lineCrossing.enable", "false"},
        {"event.fall.enable", "false"}},
    {"Intrusion.polygon1.figure", "LineCrossing.line1.figure"},
    {{"Intrusion.enable", "false"},
        {"Intrusion.polygon1.figure", R"({"figure": {"color": "#123456", "points": )"
            R"([[0.1, 0.1], [0.9, 0.1], [0.5, 0.8]]}, "label": "Intrusion#1#", "showOnCamera": true})"}},
    {{"tns1:RuleEngine/FieldDetector/ObjectsInside", "IsInside", "true"},
        {"tns1:RuleEngine/LineDetector/Crossed", "ObjectId", "1"},
        {"tns1:RuleEngine/FallingDetector/Falling", "IsFalling", "true"},
        {"tns1:RuleEngine/EnterArea/ObjectsInside", "IsInside", "true"}},
    {"intelligent.enterArea"}};

const RestartPlugin kAdvancedRestart{3, kAdvancedRules, "Smoker.enable", "smokeParam",
    "FireSpot.alarmInterval",
    {{"smallFireParam", "enableFlag=1\nalarmInterval=30\nsensitivity=3\nalarmOut=1\nregionCount=1\n"
        "regionBegin=1\nmotionDetectionAreaCount=1\nmotionDetectionAction=cover\n"
        "motionDetectionAreaBegin=1\ntopX=96\ntopY=120\nwidth=192\nheight=120\n"
        "motionDetectionAreaEnd=1\nregionEnd=1\n"},
        {"smokeParam", "enableFlag=1\nalarmInterval=30\nalarmOut=1\nregionCount=2\nregionBegin=1\n"
            "pointCount=3\npointBegin=1\npointX=12.5\npointY=25\nnext_pointURL=2\npointX=62.5\npointY=25\n"
            "next_pointURL=3\npointX=50\npointY=75\npointEnd=3\nnext_regionURL=2\npointCount=3\npointBegin=1\n"
            "pointX=20\npointY=20\nnext_pointURL=2\npointX=80\npointY=20\nnext_pointURL=3\npointX=50\n"
            "pointY=80\npointEnd=3\nregionEnd=2\n"}},
    {{"event.fireSpot.enable", "false"}, {"Smoker.sensitivity", "4"}},
    {"FireSpot.box1.figure", "Smoker.polygon2.figure"},
    {},
    {{"tns1:RuleEngine/SmallFireDetector/IsSmallFire", "State", "1"},
        {"tns1:RuleEngine/FireSmokeDetector/IsFireSmoke", "State", "true"},
        {"tns1:RuleEngine/SmokingDetector/IsSmoking", "State", "true"}},
    {"advancedIntelligent.flameSmoke", "advancedIntelligent.smoker"}};

/** The types of the events that the agent hands to the host for the notices, in order. */
std::vector<std::string> reportedEvents(ConsumingDeviceAgent& agent, const std::vector<Notice>& notices)
{
    kx::host::PacketRecorder recorder;
    agent.setHandler(&recorder);
    int64_t timestamp = 1;
    for (const Notice& notice: notices)
    {
        const std::string text = test::metadataStream(test::notificationXml(
            notice.topic, "Changed", "videosource_cam1", test::item(notice.stateItem, notice.value)));
        const auto packet = nx::sdk::makeRefCounted<nx::sdk::analytics::CustomMetadataPacket>(
            "xml", std::vector<char>(text.begin(), text.end()), timestamp++);
        EXPECT_TRUE(agent.pushDataPacket(packet.get()).isOk());
    }
    agent.setHandler(nullptr);
    std::vector<std::string> types;
    for (const auto& packet: recorder.packets())
    {
        for (const auto& event: packet.value("events", nlohmann::json::array()))
            types.push_back(event.value("typeId", ""));
    }
    return types;
}

struct MissedRow
{
    const char* name;
    /** Requests of the camera that fail from the agent's creation on; -1: every one. */
    int failingRequests;
    const RestartPlugin* plugin = &kIntelligentRestart;
    /** The host's stored values differ from the camera's in what the camera holds. */
    bool hostDiffers = false;
    /** 0: the camera cannot be reached, its connections close unanswered. Else its web server
     *  answers the Digest challenge, then every signed read with this status and page. */
    int serverStatus = 0;
    /** The CGI types whose parameter reads fail, each as often; empty: every read. */
    std::vector<const char*> failingTypes{};
    /** What the answers say of the first rule's failed read, where every read fails. */
    const char* firstError = "Post Get Request Fail";
    bool https = false;
    /** What the first answer names where only some types fail. */
    std::map<std::string, std::string> named{};
    /** The body of the failed reads' answers. */
    const char* page = "";
    /** How every rule's error text ends where every read fails; none: by the status. */
    const char* errorEnd = nullptr;
    /** The failed reads are answered with each rule's keys, this after each "=" (none: with
     *  page). */
    const char* keyLayout = nullptr;
};

std::ostream& operator<<(std::ostream& stream, const MissedRow& row) { return stream << row.name; }

/** Every rule's keys as the plug-in writes them to a camera holding the restart's
 *  configuration, each once, with unset after the "=": by the CGI type that reads them. */
std::map<std::string, std::string> keyLayoutsOf(const RestartPlugin& plugin, const std::string& unset = "")
{
    const auto camera = holdingCamera();
    for (const auto& [type, params]: plugin.cameraParams)
        camera->setParams(type, params);
    const auto agent = agentOn(*camera, plugin.index);
    EXPECT_TRUE(agent);
    if (!agent)
        return {};
    settingsCall(*agent, settingsCall(*agent, nlohmann::json::object()).values);
    const auto layouts = test::keyLayouts(camera->setRequests(), unset);
    EXPECT_EQ(layouts.size(), plugin.rules);
    return layouts;
}

void startOutage(test::CameraSimulator& camera, const MissedRow& row)
{
    if (row.serverStatus == 0)
    {
        test::Rule fault;
        fault.times = row.failingRequests;
        fault.reply.fault = test::Fault::closeWithoutAnswer;
        fault.beforeAuth = true;
        camera.addRule(fault);
        return;
    }
    std::map<std::string, std::string> bodies;
    if (row.keyLayout)
        bodies = keyLayoutsOf(*row.plugin, row.keyLayout);
    for (const char* type: row.failingTypes)
        bodies[type] = row.page;
    if (bodies.empty())
        bodies[""] = row.page;
    camera.answerReads(bodies, row.failingRequests, row.serverStatus);
}

test::CameraOptions transportOf(const MissedRow& row)
{
    test::CameraOptions options;
    options.https = row.https;
    return options;
}

/** The host's store: what an earlier agent showed of the camera, with the user's choices of
 *  what the camera never holds. */
nlohmann::json storedValues(const test::CameraSimulator& camera, const RestartPlugin& plugin)
{
    nlohmann::json stored;
    {
        const auto earlier = agentOn(camera, plugin.index);
        EXPECT_TRUE(earlier);
        if (!earlier)
            return stored;
        stored = settingsCall(*earlier, nlohmann::json::object()).values;
    }
    EXPECT_EQ(stored.value(plugin.firstEnable, ""), "true");
    for (const auto& [name, value]: plugin.hostChoices)
        stored[name] = value;
    for (const char* figure: plugin.recolouredFigures)
    {
        const std::string drawn = stored.value(figure, "");
        EXPECT_NE(drawn.find("\"points\""), std::string::npos) << "the camera holds no " << figure;
        stored[figure] = test::withLooks(drawn, "#123456", /*shown*/ true);
    }
    return stored;
}

/** The host's values of a restart: the store, or what differs from the camera's in it. */
nlohmann::json sentValues(const MissedRow& row, const nlohmann::json& stored)
{
    nlohmann::json sent = stored;
    if (row.hostDiffers)
    {
        for (const auto& [name, value]: row.plugin->cameraDifferences)
            sent[name] = value;
    }
    return sent;
}

class CameraMissedAtCreation: public ::testing::TestWithParam<MissedRow>
{
};

// The host restarts, with the camera reachable or not, or with its web server failing. Its stored
// values come back from the first settings call as they were: what the camera holds as the camera
// holds it, what only the host holds (report switches, figure colours and on-camera flags, the
// smoker's sensitivity) as the user chose it, and every value as sent while the camera cannot be
// read. Every rule stays in the model, and the rules the user silenced stay silent. The next
// change writes exactly what a healthy agent writes, or nothing while the camera stays away;
// every rule that could not read or write is named in the answer's errors. Once the camera
// answers again, the next change goes through unnamed and current settings are answered with
// every rule. A healthy camera beside it shows the same with no errors at all.
TEST_P(CameraMissedAtCreation, NeverCostsTheUsersConfiguration)
{
    const MissedRow& row = GetParam();
    const RestartPlugin& plugin = *row.plugin;
    const auto healthy = holdingCamera(transportOf(row));
    const auto missed = holdingCamera(transportOf(row));
    for (const auto& [type, params]: plugin.cameraParams)
    {
        healthy->setParams(type, params);
        missed->setParams(type, params);
    }
    const nlohmann::json stored = storedValues(*healthy, plugin);
    ASSERT_FALSE(::testing::Test::HasFailure());
    const nlohmann::json sent = sentValues(row, stored);

    startOutage(*missed, row);

    std::vector<std::string> writes[2];
    for (auto* camera: {healthy.get(), missed.get()})
    {
        const bool isMissed = camera == missed.get();
        SCOPED_TRACE(isMissed ? "camera missed at creation" : "healthy camera");
        const bool down = isMissed && row.failingRequests < 0;
        const auto agent = agentOn(*camera, plugin.index);
        ASSERT_TRUE(agent);
        const Answer first = settingsCall(*agent, sent);
        EXPECT_EQ(first.values, down ? sent : stored);
        EXPECT_EQ(first.sections, plugin.rules);
        EXPECT_EQ(reportedEvents(*agent, plugin.notices), plugin.reportedEvents);

        nlohmann::json changed = first.values;
        changed[plugin.changedSetting] = "45";
        const Answer second = settingsCall(*agent, changed);
        EXPECT_EQ(second.values.value(plugin.changedSetting, ""), "45");
        EXPECT_EQ(second.sections, plugin.rules);
        writes[isMissed] = setTargets(*camera);

        if (!down)
        {
            nlohmann::json named = nlohmann::json::object();
            if (isMissed)
                named = row.named;
            EXPECT_EQ(first.errors, named);
            EXPECT_EQ(second.errors, nlohmann::json::object());
        }
        else
        {
            // Each rule is named under its enable switch, in both answers: a server error costs
            // no rule its own read.
            for (const Answer* answer: {&first, &second})
            {
                EXPECT_EQ(answer->errors.size(), plugin.rules) << answer->errors.dump();
                EXPECT_EQ(answer->errors.value(plugin.firstEnable, ""), row.firstError);
                // HTTPS fails every error status alike.
                const std::string end = row.errorEnd ? row.errorEnd
                    : row.https ? "Post Get Request Fail" : ":Error,return=" + std::to_string(row.serverStatus);
                for (const auto& [name, text]: answer->errors.items())
                {
                    EXPECT_TRUE(stored.contains(name)) << name;
                    EXPECT_TRUE(row.serverStatus == 0 || endsWith(text.get<std::string>(), end)) << text;
                }
            }
            EXPECT_EQ(second.values, changed);
        }

        camera->clearRules();
        changed[plugin.changedSetting] = "46";
        const Answer recovered = settingsCall(*agent, changed);
        EXPECT_EQ(recovered.errors, nlohmann::json::object());
        EXPECT_EQ(recovered.values, changed);
        const auto current = currentSettings(*agent);
        ASSERT_TRUE(current);
        EXPECT_EQ(current->sections, plugin.rules);
        EXPECT_EQ(current->values.value(plugin.changedSetting, ""), "46");
    }
    EXPECT_EQ(writes[0].size(), plugin.rules);
    EXPECT_EQ(writes[1], row.failingRequests < 0 ? std::vector<std::string>() : writes[0]);
}

// The camera answers again after a restart in an outage, and the host's next call asks for current
// settings (the user opens the dialog): the answer is the host's store, the camera's values with
// the looks and switches that the user chose. The rules the user silenced stay silent. Pages of
// the camera's application starting in between answer no current settings.
TEST_P(CameraMissedAtCreation, CurrentSettingsOnceItAnswersKeepTheUsersChoices)
{
    const MissedRow& row = GetParam();
    const RestartPlugin& plugin = *row.plugin;
    const auto camera = holdingCamera(transportOf(row));
    for (const auto& [type, params]: plugin.cameraParams)
        camera->setParams(type, params);
    const nlohmann::json stored = storedValues(*camera, plugin);
    ASSERT_FALSE(::testing::Test::HasFailure());

    startOutage(*camera, row);
    const auto agent = agentOn(*camera, plugin.index);
    ASSERT_TRUE(agent);
    settingsCall(*agent, sentValues(row, stored));
    camera->clearRules();
    answerReadsWithPage(*camera, kStartingPage);
    EXPECT_FALSE(currentSettings(*agent));
    camera->clearRules();

    const auto current = currentSettings(*agent);
    ASSERT_TRUE(current);
    EXPECT_EQ(current->values, stored);
    EXPECT_EQ(current->errors, nlohmann::json::object());
    EXPECT_EQ(current->sections, plugin.rules);
    EXPECT_EQ(reportedEvents(*agent, plugin.notices), plugin.reportedEvents);
}

INSTANTIATE_TEST_SUITE_P(Cameras, CameraMissedAtCreation, ::testing::Values(
    // The creation's two failed calls end its reads: it reads nothing.
    MissedRow{"FirstConnectionsFail", 2},
    MissedRow{"DownThroughout", -1},
    // The camera's enable flag and figure points stand, in the user's colour and flag.
    MissedRow{"HostDiffersFromTheCamera", 2, &kIntelligentRestart, true},
    MissedRow{"AdvancedFirstConnectionsFail", 2, &kAdvancedRestart},
    MissedRow{"AdvancedDownThroughout", -1, &kAdvancedRestart},
    // A camera still booting, or a proxy whose backend is down: no rule is withdrawn.
    MissedRow{"ServerErrorsThroughout", -1, &kIntelligentRestart, false, 503, {},
        "GetPerimeterParam:Error,return=503"},
    MissedRow{"AdvancedServerErrorsThroughout", -1, &kAdvancedRestart, false, 503, {},
        "GetSmokeParam:Error,return=503"},
    MissedRow{"DownThroughoutOverHttps", -1, &kIntelligentRestart, false, 0, {}, "Post Get Request Fail", true},
    MissedRow{"ServerErrorsThroughoutOverHttps", -1, &kIntelligentRestart, false, 503, {},
        "Post Get Request Fail", true},
    MissedRow{"AdvancedDownThroughoutOverHttps", -1, &kAdvancedRestart, false, 0, {}, "Post Get Request Fail",
        true},
    MissedRow{"AdvancedServerErrorsThroughoutOverHttps", -1, &kAdvancedRestart, false, 503, {},
        "Post Get Request Fail", true},
    // The creation's read and the first call's: every other rule's values are the camera's.
    MissedRow{"OneRuleServerErrorTwice", 2, &kIntelligentRestart, false, 500, {"perimeterParam"}, "", false,
        {{"Intrusion.enable", "GetPerimeterParam:Error,return=500"}}},
    // Quick server errors of two CGI types keep every other rule going.
    MissedRow{"TwoRulesServerErrorTwice", 2, &kIntelligentRestart, false, 500, {"perimeterParam", "tripWireParam"},
        "", false, {{"Intrusion.enable", "GetPerimeterParam:Error,return=500"},
            {"LineCrossing.enable", "GetTripWireParam:Error,return=500"}}},
    // A web server up before the camera's application: empty answers, or its page. No rule is
    // read, nor withdrawn.
    MissedRow{"EmptyPagesThroughout", -1, &kIntelligentRestart, false, 200, {}, KX_INTRUSION_READ "\"\"",
        false, {}, "", kEmptyPageEnd},
    MissedRow{"StartingPagesThroughoutOverHttps", -1, &kIntelligentRestart, false, 200, {},
        KX_INTRUSION_READ KX_STARTING_PAGE_QUOTED, true, {}, kStartingPage, kStartingPageEnd},
    MissedRow{"AdvancedEmptyPagesThroughoutOverHttps", -1, &kAdvancedRestart, false, 200, {},
        KX_SMOKER_READ "\"\"", true, {}, "", kEmptyPageEnd},
    MissedRow{"AdvancedStartingPagesThroughout", -1, &kAdvancedRestart, false, 200, {},
        KX_SMOKER_READ KX_STARTING_PAGE_QUOTED, false, {}, kStartingPage, kStartingPageEnd},
    // A camera whose CGI prints each rule's keys before its configuration is loaded, with
    // nothing after the "=", or with a placeholder word that is no key's value.
    MissedRow{"KeyLayoutsThroughout", -1, &kIntelligentRestart, false, 200, {}, kIntrusionLayoutRead, false,
        {}, "", kKeyLayoutEnd, ""},
    MissedRow{"KeyLayoutsThroughoutOverHttps", -1, &kIntelligentRestart, false, 200, {}, kIntrusionLayoutRead,
        true, {}, "", kKeyLayoutEnd, ""},
    MissedRow{"AdvancedKeyLayoutsThroughoutOverHttps", -1, &kAdvancedRestart, false, 200, {}, kSmokerLayoutRead,
        true, {}, "", kKeyLayoutEnd, ""},
    MissedRow{"AdvancedKeyLayoutsThroughout", -1, &kAdvancedRestart, false, 200, {}, kSmokerLayoutRead, false,
        {}, "", kKeyLayoutEnd, ""},
    MissedRow{"NullLayoutsThroughout", -1, &kIntelligentRestart, false, 200, {}, kIntrusionNullLayoutRead,
        false, {}, "", kKeyLayoutEnd, "(null)"},
    MissedRow{"NullLayoutsThroughoutOverHttps", -1, &kIntelligentRestart, false, 200, {}, kIntrusionNullLayoutRead,
        true, {}, "", kKeyLayoutEnd, "(null)"},
    MissedRow{"AdvancedNullLayoutsThroughoutOverHttps", -1, &kAdvancedRestart, false, 200, {},
        kSmokerNullLayoutRead, true, {}, "", kKeyLayoutEnd, "(null)"},
    MissedRow{"AdvancedNullLayoutsThroughout", -1, &kAdvancedRestart, false, 200, {}, kSmokerNullLayoutRead,
        false, {}, "", kKeyLayoutEnd, "(null)"},
    MissedRow{"NullWordLayoutsThroughout", -1, &kIntelligentRestart, false, 200, {},
        KX_INTRUSION_READ "\"enableFlag=null alarmInterval=null sensitivity=null targetTypeEn...\"", false, {},
        "", kKeyLayoutEnd, "null"},
    MissedRow{"AdvancedDashLayoutsThroughoutOverHttps", -1, &kAdvancedRestart, false, 200, {},
        KX_SMOKER_READ "\"enableFlag=- alarmInterval=- alarmOut=- alarmOut2=- alarmRecord=...\"", true, {}, "",
        kKeyLayoutEnd, "-"},
    MissedRow{"NotApplicableLayoutsThroughoutOverHttps", -1, &kIntelligentRestart, false, 200, {},
        KX_INTRUSION_READ "\"enableFlag=N/A alarmInterval=N/A sensitivity=N/A targetTypeEnabl...\"", true, {},
        "", kKeyLayoutEnd, "N/A"},
    MissedRow{"AdvancedUndefinedLayoutsThroughout", -1, &kAdvancedRestart, false, 200, {},
        KX_SMOKER_READ "\"enableFlag=undefined alarmInterval=undefined alarmOut=undefined ...\"", false, {},
        "", kKeyLayoutEnd, "undefined"}),
    [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

struct MidLifeRow
{
    const char* name;
    int status;
    /** The CGI types whose reads get the status; empty: every signed request, writes too. */
    std::vector<const char*> refusedReads;
    /** Rules that a change of every rule names while the camera answers so. */
    std::size_t namedInChange;
    bool https = false;
};

std::ostream& operator<<(std::ostream& stream, const MidLifeRow& row) { return stream << row.name; }

class ErrorReplyMidLife: public ::testing::TestWithParam<MidLifeRow>
{
};

std::size_t supportedTypes(ConsumingDeviceAgent& agent)
{
    const auto manifest = agent.manifest();
    if (!manifest.isOk())
        return 0;
    const auto parsed = nlohmann::json::parse(manifest.value(), nullptr, /*allow_exceptions*/ false);
    return parsed.is_object() ? parsed.value("supportedTypes", nlohmann::json::array()).size() : 0;
}

// A camera that has sent a rule's parameters has the rule: an error reply to a later request, a
// failing web server's or the camera's own, fails that request only. The rule keeps its values,
// its Section, its report switch and its events; current settings give no answer while a re-read
// fails, and are answered with every rule once the camera answers again.
TEST_P(ErrorReplyMidLife, NeverWithdrawsARuleTheCameraHasSent)
{
    const MidLifeRow& row = GetParam();
    test::CameraOptions options;
    options.https = row.https;
    const auto camera = holdingCamera(options);
    const auto agent = agentOn(*camera);
    ASSERT_TRUE(agent);
    const Answer first = settingsCall(*agent, nlohmann::json::object());
    ASSERT_EQ(first.errors, nlohmann::json::object());
    ASSERT_EQ(first.sections, kIntelligentRules);

    if (row.refusedReads.empty())
    {
        test::Rule outage;
        outage.reply.status = row.status;
        camera->addRule(outage);
    }
    for (const char* type: row.refusedReads)
        camera->script("/cgi-bin/param.cgi", "get", type, {row.status, ""});
    EXPECT_FALSE(currentSettings(*agent));

    nlohmann::json changed = first.values;
    for (auto& [name, value]: changed.items())
    {
        if (name.rfind("event.", 0) != 0 && endsWith(name, ".enable"))
            value = "false";
    }
    const Answer change = settingsCall(*agent, changed);
    EXPECT_EQ(change.errors.size(), row.namedInChange) << change.errors.dump();
    EXPECT_EQ(change.sections, kIntelligentRules);
    EXPECT_EQ(supportedTypes(*agent), kIntelligentRules);
    EXPECT_EQ(reportedEvents(*agent, {kIntelligentRestart.notices.front()}),
        std::vector<std::string>{"intelligent.intrusion"});

    camera->clearRules();
    const auto current = currentSettings(*agent);
    ASSERT_TRUE(current);
    EXPECT_EQ(current->errors, nlohmann::json::object());
    EXPECT_EQ(current->sections, kIntelligentRules);
}

INSTANTIATE_TEST_SUITE_P(Cameras, ErrorReplyMidLife, ::testing::Values(
    MidLifeRow{"ServerErrorsToEveryRequest", 503, {}, kIntelligentRules},
    MidLifeRow{"RefusesTwoRulesItHasSent", 404, {"perimeterParam", "tripWireParam"}, 0},
    MidLifeRow{"RefusesTwoRulesItHasSentOverHttps", 404, {"perimeterParam", "tripWireParam"}, 0, true},
    // Its application restarting: empty answers, to the writes too.
    MidLifeRow{"EmptyPagesToEveryRequest", 200, {}, kIntelligentRules}),
    [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

struct PageRow
{
    const char* name;
    bool https;
    const char* page;
    /** Each rule's keys with this after the "=" in place of the page. */
    const char* keyLayout = nullptr;
};

std::ostream& operator<<(std::ostream& stream, const PageRow& row) { return stream << row.name; }

class PagesMidLife: public ::testing::TestWithParam<PageRow>
{
};

// Every rule's camera holds a schedule of three days: one all day, one from 8:00 to 18:00, one
// until noon. One current-settings call meets the pages of the camera's application restarting;
// once it answers again, a settings call with the host's values writes what it writes to a camera
// that never gave a page, every rule with its own schedule, and current settings are the host's.
TEST_P(PagesMidLife, KeepEveryRulesOwnSchedule)
{
    const PageRow& row = GetParam();
    test::CameraOptions options;
    options.https = row.https;
    options.applySetsToStore = true;
    options.fallbackReply = {200, std::string(kHeldConfiguration)
        + "weekDayCount=3\nweekDayBegin=1\nweekDay=0\nstartTime=0\nendTime=86400\nnext_weekDayURL=2\n"
          "weekDay=1\nstartTime=28800\nendTime=64800\nnext_weekDayURL=3\nweekDay=2\nstartTime=0\n"
          "endTime=43200\nweekDayEnd=3\n"};
    test::CameraSimulator healthy(options);
    test::CameraSimulator restarting(options);

    std::vector<std::string> writes[2];
    for (auto* camera: {&healthy, &restarting})
    {
        const bool paged = camera == &restarting;
        SCOPED_TRACE(paged ? "camera restarting" : "healthy camera");
        const auto agent = agentOn(*camera);
        ASSERT_TRUE(agent);
        const nlohmann::json stored = settingsCall(*agent, nlohmann::json::object()).values;
        if (paged)
        {
            if (row.keyLayout)
                camera->answerReads(test::keyLayouts(healthy.setRequests(), row.keyLayout));
            else
                answerReadsWithPage(*camera, row.page);
            EXPECT_FALSE(currentSettings(*agent));
            camera->clearRules();
        }
        const Answer change = settingsCall(*agent, stored);
        EXPECT_EQ(change.errors, nlohmann::json::object());
        EXPECT_EQ(change.values, stored);
        writes[paged] = setTargets(*camera);
        const auto current = currentSettings(*agent);
        ASSERT_TRUE(current);
        EXPECT_EQ(current->values, stored);
    }
    ASSERT_EQ(writes[0].size(), kIntelligentRules);
    EXPECT_NE(writes[0][0].find("&weekDayCount=3&weekDayBegin=1&weekDay=0&startTime=0&endTime=86400"
        "&next_weekDayURL=2&weekDay=1&startTime=28800&endTime=64800&next_weekDayURL=3&weekDay=2"
        "&startTime=0&endTime=43200&weekDayEnd=3"), std::string::npos) << writes[0][0];
    EXPECT_EQ(writes[1], writes[0]);
}

INSTANTIATE_TEST_SUITE_P(Cameras, PagesMidLife, ::testing::Values(
    PageRow{"EmptyPagesOverHttp", false, ""},
    PageRow{"StartingPagesOverHttps", true, kStartingPage},
    PageRow{"KeyLayoutsOverHttp", false, "", ""},
    PageRow{"KeyLayoutsOverHttps", true, "", ""},
    PageRow{"NullLayoutsOverHttp", false, "", "(null)"},
    PageRow{"NullLayoutsOverHttps", true, "", "(null)"}),
    [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

// A camera that leaves some of a rule's keys unset in its reply (nothing or a placeholder after
// the "=") has still answered it: the one value is the camera's word. Among it an unset flag reads
// as off and an unset number keeps what the camera held.
TEST(PagesMidLife, AKeyLayoutWithOneValueIsARead)
{
    struct Case
    {
        const char* name;
        const char* unset;
        const char* key;
        const char* value;
        /** What current settings show: of the value, and of an unset key beside it. */
        std::map<std::string, std::string> shown;
    };
    const Case cases[] = {
        {"a number among empty keys", "", "sensitivity", "4",
            {{"Intrusion.sensitivity", "4"}, {"Intrusion.enable", "false"}}},
        {"a number among (null)", "(null)", "sensitivity", "4",
            {{"Intrusion.sensitivity", "4"}, {"Intrusion.enable", "false"}}},
        {"a flag among (null)", "(null)", "enableFlag", "1",
            {{"Intrusion.enable", "true"}, {"Intrusion.sensitivity", "3"}}},
    };
    for (const Case& c: cases)
    {
        SCOPED_TRACE(c.name);
        const auto camera = holdingCamera();
        const auto agent = agentOn(*camera);
        ASSERT_TRUE(agent);
        settingsCall(*agent, nlohmann::json::object());
        const std::string intrusion = keyLayoutsOf(kIntelligentRestart, c.unset)["perimeterParam"];
        const std::string unsetLine = std::string(c.key) + "=" + c.unset + "\n";
        const std::size_t line = ("\n" + intrusion).find("\n" + unsetLine);
        ASSERT_NE(line, std::string::npos) << intrusion;
        camera->answerReads({{"perimeterParam",
            std::string(intrusion).replace(line, unsetLine.size(), std::string(c.key) + "=" + c.value + "\n")}});

        const auto current = currentSettings(*agent);
        ASSERT_TRUE(current);
        EXPECT_EQ(current->errors, nlohmann::json::object());
        for (const auto& [name, value]: c.shown)
            EXPECT_EQ(current->values.value(name, ""), value) << name;
        EXPECT_EQ(current->values.value("LineCrossing.enable", ""), "true");
    }
}

// A write the camera refuses is named in the answer, by the rule's enable switch and the
// camera's reply made host-ready; the other rules' writes go through unnamed.
TEST(SettingsErrors, NameEachRefusedWrite)
{
    const auto camera = holdingCamera();
    camera->script("/cgi-bin/param.cgi", "set", "perimeterParam", {500, ""});
    camera->script("/cgi-bin/param.cgi", "set", "tripWireParam", {200, "Error,return=-1\xff"});
    const auto agent = agentOn(*camera);
    ASSERT_TRUE(agent);
    const Answer first = settingsCall(*agent, nlohmann::json::object());
    EXPECT_EQ(first.errors, nlohmann::json::object());
    const Answer second = settingsCall(*agent, first.values);
    EXPECT_EQ(second.errors, (nlohmann::json{{"Intrusion.enable", "SetPerimeterParam:Error,return=500"},
        {"LineCrossing.enable", "SetTripWireParam:Error,return=-1\xEF\xBF\xBD"}}));
    EXPECT_EQ(second.values, first.values);
    EXPECT_EQ(camera->setRequests().size(), kIntelligentRules);
}

struct SlowRow
{
    const char* name;
    int pluginIndex;
    bool https;
    /** Before every answer, the challenge's included: a round trip for the connection and one
     *  for the request, or the camera's own thinking. */
    std::chrono::milliseconds answerDelay;
    bool nonceOnce;
    std::size_t rules;
};

std::ostream& operator<<(std::ostream& stream, const SlowRow& row) { return stream << row.name; }

class SlowCamera: public ::testing::TestWithParam<SlowRow>
{
};

// A camera that answers every request within the time-out, however close to it, is healthy: the
// agent reads, shows and writes the same as with a prompt camera, each rule once, no errors.
TEST_P(SlowCamera, KeepsEverySettingOfAPromptOne)
{
    const SlowRow& row = GetParam();
    test::CameraOptions options;
    options.https = row.https;
    const auto prompt = holdingCamera(options);
    options.answerDelay = row.answerDelay;
    options.digest.nonceOnce = row.nonceOnce;
    const auto slow = holdingCamera(options);

    std::vector<Answer> firstAnswers;
    for (const auto* camera: {prompt.get(), slow.get()})
    {
        SCOPED_TRACE(camera == slow.get() ? "slow camera" : "prompt camera");
        const auto agent = agentOn(*camera, row.pluginIndex);
        ASSERT_TRUE(agent);
        firstAnswers.push_back(settingsCall(*agent, nlohmann::json::object()));
        EXPECT_EQ(settingsCall(*agent, firstAnswers.back().values).errors, nlohmann::json::object());
        EXPECT_EQ(firstAnswers.back().errors, nlohmann::json::object());
    }
    EXPECT_EQ(firstAnswers[1].values, firstAnswers[0].values);
    EXPECT_EQ(setTargets(*prompt).size(), row.rules);
    EXPECT_EQ(setTargets(*slow), setTargets(*prompt));
}

INSTANTIATE_TEST_SUITE_P(Cameras, SlowCamera, ::testing::Values(
    // A 0.6 s round trip (a satellite link), or a camera thinking 1.2 s an answer: a Digest
    // exchange takes 2.4 s of a 2 s time-out per request.
    SlowRow{"RoundTripOf0_6sOverHttp", 0, false, 1200ms, false, kIntelligentRules},
    // Every call is a stale 401 and a signed request again: past half of the time-out.
    SlowRow{"EachNonceOnceBehindRoundTripOf0_25s", 3, false, 500ms, true, kAdvancedRules},
    SlowRow{"ThinkingSixSecondsOverHttps", 3, true, 6000ms, false, kAdvancedRules}),
    [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

} // namespace
} // namespace nx::vms_server_plugins::analytics
