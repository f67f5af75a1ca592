#include "rule_device_agent.h"

#include <string_view>

#include <tinyxml2.h>

#include <nx/kit/debug.h>
#include <nx/kit/json.h>

#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>
#include <nx/vms_server_plugins/analytics/common/camera_request.h>
#include <nx/vms_server_plugins/analytics/common/host_boundary.h>
#include <nx/vms_server_plugins/analytics/common/host_text.h>
#include <nx/vms_server_plugins/analytics/common/notification_envelope.h>
#include <nx/vms_server_plugins/analytics/common/utils.h>
#include <nx/vms_server_plugins/analytics/rule_settings/rule_settings_builder.h>

#include "rule_engine_support.h"

namespace nx::vms_server_plugins::analytics::rule_plugin {

using namespace nx::sdk;
using namespace nx::sdk::analytics;

namespace {

bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

/**
 * What a settings model of the rule base is made of: per rule, whether the camera supports it,
 * the camera's limits and the switches its numbers follow; everything else in it is fixed per
 * rule. Nothing when a rule of another kind may make its model of other things.
 */
std::optional<std::vector<int>> modelInputs(const rule_settings::SettingCollection& collection)
{
    std::vector<int> inputs;
    inputs.reserve(collection.builders().size() * 3);
    for (const auto& builder: collection.builders())
    {
        const auto rule = dynamic_cast<const rule_settings::RuleSettingsBuilder*>(builder.get());
        if (!rule)
            return std::nullopt;
        rule->appendModelInputs(inputs);
    }
    return inputs;
}

} // namespace

RuleDeviceAgent::RuleDeviceAgent(const IDeviceInfo* deviceInfo, bool enableOutput,
    std::unique_ptr<rule_settings::SettingCollection> collection, const RuleAgentTexts& texts):
    ConsumingDeviceAgent(deviceInfo, enableOutput),
    m_texts(texts),
    m_settingCollection(std::move(collection))
{
    // A URL that does not parse leaves the connection empty: the rules' requests then fail at
    // once instead of going to a stray host.
    DeviceConnectionInfo connection;
    fillConnectionInfo(deviceInfo, connection);

    if (m_texts.logConnection)
        logDeviceConnection(m_texts.logPrefix, deviceInfo, connection);

    m_settingCollection->setDeviceInfo(connection);
    std::string errorText;
    m_settingCollection->postGetAbilityReqCommand(errorText);
    m_settingCollection->postGetReqCommand(errorText);
    m_isFirstSettingsCall = true;
}

RuleDeviceAgent::~RuleDeviceAgent() = default;

std::string RuleDeviceAgent::manifestString() const
{
    const std::string manifest = buildRuleDeviceAgentManifest(*m_settingCollection);
    if (m_texts.logManifest)
        NX_PRINT_PREFIX(m_texts.logPrefix) << "=======>DeviceAgent::manifestString result :" << manifest;
    return manifest;
}

const std::string* RuleDeviceAgent::normalisedSettingsModel(std::string& errorText)
{
    std::optional<std::vector<int>> inputs = modelInputs(*m_settingCollection);
    if (m_hasNormalisedModel && inputs && inputs == m_modelInputs)
        return &m_normalisedModel;

    std::string text = buildSettingsModel(*m_settingCollection);
    if (m_hasNormalisedModel && !inputs && !m_modelInputs && text == m_modelText)
        return &m_normalisedModel;

    // The model goes to the host as our JSON writer writes it; a model the reader refuses
    // would be undefined there.
    m_hasNormalisedModel = false;
    std::string jsonError;
    const auto model = nx::kit::Json::parse(text, jsonError);
    if (!jsonError.empty())
    {
        NX_PRINT_PREFIX(m_texts.logPrefix) << "Settings model is not JSON: " << jsonError;
        errorText = "Settings model is not JSON: " + hostText(jsonError);
        return nullptr;
    }
    m_normalisedModel = model.dump();
    m_modelInputs = std::move(inputs);
    m_modelText = m_modelInputs ? std::string() : std::move(text);
    m_hasNormalisedModel = true;
    return &m_normalisedModel;
}

Ptr<SettingsResponse> RuleDeviceAgent::makeResponseOrNull(
    const SettingsMap& values, const SettingsMap& errors, std::string& errorText)
{
    const std::string* model = normalisedSettingsModel(errorText);
    if (!model)
        return nullptr;
    auto response = makeRefCounted<SettingsResponse>();
    response->setValues(toStringMap(values));
    if (!errors.empty())
        response->setErrors(toStringMap(errors));
    response->setModel(*model);
    return response;
}

SettingsResult RuleDeviceAgent::makeSettingsResponse(const SettingsMap& values, const SettingsMap& errors)
{
    std::string errorText;
    auto response = makeResponseOrNull(values, errors, errorText);
    if (!response)
        return error(ErrorCode::internalError, errorText);
    return response;
}

SettingsResult RuleDeviceAgent::applyReceivedSettings()
{
    return hostBoundary({m_texts.logPrefix, "applyReceivedSettings", "settings"},
        [this]
        {
            MutexLock lock(m_mutex);
            SettingsMap values = currentSettings();
            SettingsMap errors;
            if (m_isFirstSettingsCall)
            {
                // The first call shows the camera's values; nothing is written to the camera.
                m_isFirstSettingsCall = false;
                m_settingCollection->showCameraSettings(values, errors);
            }
            else
            {
                m_settingCollection->applyHostSettings(values, errors);
            }
            return makeSettingsResponse(values, errors);
        },
        [](const char* what)
        {
            return SettingsResult(error(ErrorCode::internalError, what ? hostText(what) : "applyReceivedSettings failed"));
        });
}

void RuleDeviceAgent::reportCurrentSettings(SettingsResult* outResult)
{
    if (!outResult)
        return;
    // A failure gives no answer: the host's result stays as it was passed in.
    hostBoundary({m_texts.logPrefix, "reportCurrentSettings", "current settings"},
        [this, outResult]
        {
            MutexLock lock(m_mutex);
            std::string errorText;
            // One rule that cannot be re-read is enough to give no answer at all.
            if (m_settingCollection->postGetReqCommand(errorText) != 0 || !errorText.empty())
                return;
            SettingsMap values = currentSettings();
            m_settingCollection->getCurrentSetting(values);
            *outResult = makeSettingsResponse(values);
        },
        [](const char*) {});
}

RuleDeviceAgent::ActiveSettingResult RuleDeviceAgent::handleActiveSettingChange(
    const ActiveSettingChangedAction* action)
{
    if (!action)
        return error(ErrorCode::invalidParams, "No active setting");
    return hostBoundary({m_texts.logPrefix, "handleActiveSettingChange", "active-setting change"},
        [this, action] { return changeActiveSetting(*action); },
        [](const char* what)
        {
            return ActiveSettingResult(
                error(ErrorCode::internalError, what ? hostText(what) : "handleActiveSettingChange failed"));
        });
}

RuleDeviceAgent::ActiveSettingResult RuleDeviceAgent::changeActiveSetting(const ActiveSettingChangedAction& action)
{
    MutexLock lock(m_mutex);
    SettingsMap values = toStdMap(action.settingsValues());
    m_settingCollection->onActiveSettingChanged(values, action.activeSettingName());

    std::string errorText;
    auto settings = makeResponseOrNull(values, {}, errorText);
    // The builders go back to their state only after the answer shows the changed one.
    m_settingCollection->restoreActiveSettingState();
    if (!settings)
        return error(ErrorCode::internalError, errorText);
    auto response = makeRefCounted<ActiveSettingChangedResponse>();
    response->setSettingsResponse(settings);
    return response;
}

void RuleDeviceAgent::acceptNeededMetadataTypes(const MetadataTypes& /*types*/)
{
}

bool RuleDeviceAgent::pushCustomMetadataPacket(const CustomMetadataPacket* packet)
{
    if (!packet)
    {
        NX_PRINT_PREFIX(m_texts.logPrefix)
            << "ERROR: Intelligent Received Metadata packet, contrary to streamTypeFilter in Manifest.";
        return false;
    }
    return hostBoundary({m_texts.logPrefix, "pushCustomMetadataPacket"},
        [this, packet] { return handleMetadata(*packet); }, true);
}

bool RuleDeviceAgent::handleMetadata(const CustomMetadataPacket& packet)
{
    const char* data = packet.data();
    const int size = packet.dataSize();
    if (!data || size <= 0)
        return true;
    // The packet need not end with a zero: the text is its bytes, read within its size.
    const std::string_view text(data, static_cast<size_t>(size));
    if (!contains(text, kXmlNotificationMessage))
        return true;
    if (m_texts.dropObjectAndPlateTopics
        && (contains(text, kTopicObjectDetection) || contains(text, kTopicLicensePlate)))
    {
        return true;
    }

    NX_PRINT_PREFIX(m_texts.logPrefix) << text;

    MetadataPacketList bestShots;
    if (auto eventPacket = parseMetadataPacket(data, size, packet.timestampUs(), bestShots))
        deliverMetadataPacket(eventPacket);
    return true;
}

Ptr<EventMetadataPacket> RuleDeviceAgent::parseMetadataPacket(
    const char* text, int length, int64_t timestampUs, MetadataPacketList& bestShots)
{
    if (!text || length < 0)
        return nullptr;

    auto packet = makeRefCounted<EventMetadataPacket>();
    packet->setTimestampUs(timestampUs);
    packet->setDurationUs(0);

    tinyxml2::XMLDocument document(/*processEntities*/ true, tinyxml2::PRESERVE_WHITESPACE);
    const tinyxml2::XMLElement* event = readMetadataEvent(document, text, static_cast<size_t>(length),
        {m_texts.logPrefix, m_texts.parseErrorNumber, m_texts.noMetadataStreamNumber});
    if (!event)
        return nullptr;

    auto eventMetadata = m_settingCollection->parseNotifyMessagePacket(eventNotification(event), bestShots);
    if (!eventMetadata)
        return nullptr;
    // The one road of rule events to the host.
    packet->addItem(std::move(eventMetadata));
    return packet;
}

} // namespace nx::vms_server_plugins::analytics::rule_plugin
