/*
 * Drives one camera rule that a RuleDescriptor describes: it reads the camera's parameter and
 * ability replies into RuleValues, maps those values to and from the host's settings map, posts
 * them back in a set request, and turns notification XML into event metadata. The descriptor's
 * tables (camera keys, host settings, own values, ability keys) decide which value goes where. A
 * FigureSet handles the regions and a ScheduleReader the weekly schedule. m_holdsCameraValues
 * records that a read succeeded: it decides whether a refusal withdraws the rule and whether the
 * host's figure looks must wait in m_pendingHostLooks. setDeviceInfo clears both.
 */
#include "rule_settings_builder.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include <tinyxml2.h>

#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>
#include <nx/vms_server_plugins/analytics/common/camera_request.h>
#include <nx/vms_server_plugins/analytics/common/camera_transport.h>
#include <nx/vms_server_plugins/analytics/common/host_text.h>
#include <nx/vms_server_plugins/analytics/common/notification_envelope.h>
#include <nx/vms_server_plugins/analytics/common/numbers.h>
#include <nx/vms_server_plugins/analytics/common/region_query.h>
#include <nx/vms_server_plugins/analytics/common/utils.h>

#include "settings_model.h"

namespace nx::vms_server_plugins::analytics::rule_settings {

using nx::sdk::Ptr;
using nx::sdk::analytics::EventMetadata;

namespace {

// Texts that a failed request adds to the caller's error text when no reply came back.
constexpr char kPostGetFail[] = "Post Get Request Fail";
constexpr char kPostGetAbilityFail[] = "Post Get Ability Request Fail";
constexpr char kPostSetFail[] = "Post Set Request Fail";

/** Of a reply quoted in a text: enough to tell a page from another, not a page. */
constexpr std::size_t kQuotedReplyBytes = 64;

/** The reply's start in quotes, on one line: each control byte (a line break) as a blank. */
std::string quotedStart(const std::string& reply)
{
    // cut is true when the quote lost part of the reply, so the quote ends in "..." to show that
    // more followed.
    std::string start(cutAtCharacter(reply, kQuotedReplyBytes));
    const bool cut = start.size() < reply.size();
    // Bytes below 0x20 (line breaks, tabs) become blanks, so a quoted reply stays on one log or
    // error line.
    std::replace_if(start.begin(), start.end(),
        [](char c) { return static_cast<unsigned char>(c) < 0x20; }, ' ');
    return "\"" + start + (cut ? "...\"" : "\"");
}

/** A whole day, the end of a day's schedule entry. */
constexpr int kSecondsPerDay = 24 * 60 * 60;

// The words the host's CheckBoxes use.
const char* flagText(bool value) { return value ? "true" : "false"; }

} // namespace

// A linear search that compares by content; an unknown name reads 0, which is the same as a
// default of 0.
int RuleValues::ownValue(const char* name) const
{
    for (const auto& [ownName, value]: own)
    {
        if (ownName == name)
            return value;
    }
    return 0;
}

// Replaces the first entry of that name, or appends one, so each name appears once while values
// are set only through here.
void RuleValues::setOwnValue(const char* name, int value)
{
    for (auto& [ownName, ownValue]: own)
    {
        if (ownName == name)
        {
            ownValue = value;
            return;
        }
    }
    own.emplace_back(name, value);
}

// The first member that is set wins, in the order flag, number, own name. A flag reads as 0 or 1,
// and a ValueRef with nothing set reads 0.
int ValueRef::get(const RuleValues& values) const
{
    if (flag)
        return values.*flag ? 1 : 0;
    if (number)
        return values.*number;
    if (ownName)
        return values.ownValue(ownName);
    return 0;
}

// Flags store only on or off: set(5) on a flag stores true, and on an own flag it stores 1. A
// ValueRef with nothing set writes nothing.
void ValueRef::set(RuleValues& values, int value) const
{
    if (flag)
        values.*flag = value != 0;
    else if (number)
        values.*number = value;
    else if (ownName)
        values.setOwnValue(ownName, ownIsFlag ? (value != 0 ? 1 : 0) : value);
}

// Own names are compared by content, so two rows that spell the same name from different literals
// still match. Pointer equality covers the case where both are null.
bool ValueRef::operator==(const ValueRef& other) const
{
    const bool sameOwn = ownName == other.ownName
        || (ownName && other.ownName && std::strcmp(ownName, other.ownName) == 0);
    return flag == other.flag && number == other.number && sameOwn;
}

namespace {

// Contiguous, so that the pieces and the usual trio are views of one table.
const CameraKey kBasicCameraKeys[] = {
    {kParamEnableFlag, flagValue(&RuleValues::enableFlag)},
    {kParamAlarmInterval, numberValue(&RuleValues::alarmInterval)},
    {kParamSensitivity, numberValue(&RuleValues::sensitivity)},
};

// Kept in the same order as kBasicCameraKeys, so the one-row views at offsets 0, 1 and 2 name the
// same value in both tables. The interval's default and minimum are both kAlarmIntervalMin.
const HostSetting kBasicConfigSettings[] = {
    {kSuffixEnable, SettingKind::flag, flagValue(&RuleValues::enableFlag),
        ModelGroup::config, "Enable"},
    {kSuffixAlarmInterval, SettingKind::number, numberValue(&RuleValues::alarmInterval),
        ModelGroup::config, "Alarm Interval(1-1800S)", kAlarmIntervalMin, kAlarmIntervalMin,
        kAlarmIntervalMax},
    {kSuffixSensitivity, SettingKind::number, numberValue(&RuleValues::sensitivity),
        ModelGroup::config, "Sensitivity", 1, 1, kSensitivityMax},
};

const HostSetting kPercentSensitivitySetting[] = {
    {kSuffixSensitivity, SettingKind::number, numberValue(&RuleValues::sensitivity),
        ModelGroup::config, "Sensitivity", 1, 1, kPercentScale},
};

const CameraKey kLimitTypeCameraKeys[] = {
    {kParamTargetTypeEnable, flagValue(&RuleValues::targetTypeEnable)},
    {kParamTargetType, numberValue(&RuleValues::targetType)},
};

const HostSetting kLimitTypeSetting[] = {
    {kSuffixLimitType, SettingKind::limitType, {}, ModelGroup::config, "LimitType"},
};

const CameraKey kSnapshotCameraKey[] = {
    {kParamAlarmSnap, flagValue(&RuleValues::alarmSnap)},
};

const HostSetting kSnapshotSetting[] = {
    {kSuffixSnapshot, SettingKind::flag, flagValue(&RuleValues::alarmSnap),
        ModelGroup::action, "Snapshot"},
};

// Set request order. alarmOut2 is written only when the camera reports more than one alarm output
// (buildSetReqUrl).
const CameraKey kAlarmCameraKeys[] = {
    {kParamAlarmOut, flagValue(&RuleValues::alarmOut)},
    {kParamAlarmOut2, flagValue(&RuleValues::alarmOut2), CameraWrite::whenDualOutput},
    {kParamAlarmRecord, flagValue(&RuleValues::alarmRecord)},
    {kParamAlarmSmtp, flagValue(&RuleValues::alarmSMTP)},
    {kParamAlarmFtp, flagValue(&RuleValues::alarmFTP)},
    {kParamAlarmSound, flagValue(&RuleValues::alarmSound)},
    {kParamAlarmLed, flagValue(&RuleValues::alarmLED)},
};

// Section order of the "Action" group. outputChannel carries no ValueRef because it stands for
// both alarmOut and alarmOut2.
const HostSetting kActionHostSettings[] = {
    {kSuffixOutputChannel, SettingKind::outputChannel, {}, ModelGroup::action, "Output Channel"},
    {kSuffixAudibleAlarm, SettingKind::flag, flagValue(&RuleValues::alarmSound),
        ModelGroup::action, "Audible Alarm"},
    {kSuffixFlashlightAlarm, SettingKind::flag, flagValue(&RuleValues::alarmLED),
        ModelGroup::action, "Flashlight Alarm"},
    {kSuffixAlarmRecord, SettingKind::flag, flagValue(&RuleValues::alarmRecord),
        ModelGroup::action, "Alarm Record"},
    {kSuffixSmtp, SettingKind::flag, flagValue(&RuleValues::alarmSMTP),
        ModelGroup::action, "SMTP"},
    {kSuffixFtpLoad, SettingKind::flag, flagValue(&RuleValues::alarmFTP),
        ModelGroup::action, "FTP Upload"},
};

} // namespace

// Each piece is a view into one static array. The offsets depend on the row order of
// kBasicCameraKeys and kBasicConfigSettings.
Table<CameraKey> basicCameraKeys() { return kBasicCameraKeys; }
Table<CameraKey> enableCameraKey() { return {kBasicCameraKeys, 1}; }
Table<CameraKey> alarmIntervalCameraKey() { return {kBasicCameraKeys + 1, 1}; }
Table<CameraKey> sensitivityCameraKey() { return {kBasicCameraKeys + 2, 1}; }
Table<HostSetting> basicConfigSettings() { return kBasicConfigSettings; }
Table<HostSetting> enableSetting() { return {kBasicConfigSettings, 1}; }
Table<HostSetting> alarmIntervalSetting() { return {kBasicConfigSettings + 1, 1}; }

Table<HostSetting> sensitivitySetting() { return {kBasicConfigSettings + 2, 1}; }
// Its own array, because its range differs from the usual sensitivity row.
Table<HostSetting> percentSensitivitySetting() { return kPercentSensitivitySetting; }

Table<CameraKey> limitTypeCameraKeys() { return kLimitTypeCameraKeys; }
Table<HostSetting> limitTypeSetting() { return kLimitTypeSetting; }
Table<CameraKey> snapshotCameraKey() { return kSnapshotCameraKey; }
Table<HostSetting> snapshotSetting() { return kSnapshotSetting; }

Table<CameraKey> alarmCameraKeys()
{
    return kAlarmCameraKeys;
}

Table<HostSetting> actionHostSettings()
{
    return kActionHostSettings;
}

// Choice settings always belong to the "Config" group.
HostSetting choiceSetting(const char* suffix, ValueRef value, const char* caption,
    Table<Choice> choices, int fallback)
{
    HostSetting setting{suffix, SettingKind::choice, value, ModelGroup::config, caption};
    setting.choices = choices;
    setting.choiceFallback = fallback;
    return setting;
}

HostSetting activeSwitch(const char* suffix, ValueRef value, const char* caption)
{
    return HostSetting{suffix, SettingKind::activeSwitch, value, ModelGroup::config, caption};
}

HostSetting banner(const char* text)
{
    // An empty suffix and no value: readHostSetting and writeHostSetting both skip banners.
    return HostSetting{"", SettingKind::banner, {}, ModelGroup::config, text};
}

HostSetting numberWhileOn(const char* suffix, ValueRef value, const char* caption, ValueRef flag,
    int defaultValue, int minValue, int maxValue)
{
    HostSetting setting{suffix, SettingKind::number, value, ModelGroup::config, caption,
        defaultValue, minValue, maxValue};
    setting.presentWhile = flag;
    return setting;
}

HostSetting numberWhileOn(const char* suffix, ValueRef value, const char* caption, ValueRef flag,
    ValueRef low, ValueRef high)
{
    // The fixed range is left at 0, because readHostNumber uses lowValue and highValue instead
    // whenever both are set.
    HostSetting setting = numberWhileOn(suffix, value, caption, flag, 0, 0, 0);
    setting.lowValue = low;
    setting.highValue = high;
    return setting;
}

namespace {

/** The members that a host setting reads and writes. */
std::vector<ValueRef> settingValues(const HostSetting& setting)
{
    // limitType and outputChannel ignore setting.value and stand for two members each; a banner
    // touches none.
    switch (setting.kind)
    {
        case SettingKind::limitType:
            return {flagValue(&RuleValues::targetTypeEnable), numberValue(&RuleValues::targetType)};
        case SettingKind::outputChannel:
            return {flagValue(&RuleValues::alarmOut), flagValue(&RuleValues::alarmOut2)};
        case SettingKind::banner:
            return {};
        default:
            return {setting.value};
    }
}

} // namespace

// True only when every member that the setting touches is the value of some camera key. A banner
// touches none, so it counts as held. A sensitivity setting in a rule with no sensitivity key
// gives false, and such a setting is read by takeHostOnlySettings.
bool cameraHolds(const RuleDescriptor& descriptor, const HostSetting& setting)
{
    for (const ValueRef& value: settingValues(setting))
    {
        const auto& keys = descriptor.cameraKeys;
        if (std::none_of(keys.begin(), keys.end(),
            [&value](const CameraKey& key) { return key.value == value; }))
        {
            return false;
        }
    }
    return true;
}

RuleDescriptor collectionRule(
    std::string_view sourceFile, const char* sectionPrefix, bool reportSwitchDefault)
{
    RuleDescriptor descriptor;
    // Log lines begin with the base name of the rule's source file.
    descriptor.logPrefix = std::string(nx::kit::debug::fileBaseName(sourceFile));
    descriptor.sectionPrefix = sectionPrefix;
    descriptor.reportSwitchDefault = reportSwitchDefault;
    return descriptor;
}

namespace {

/** "Get" + "perimeterParam" + ":" gives "GetPerimeterParam:". */
std::string requestLabel(const char* verb, const std::string& type)
{
    // "Set" + "perimeterParam" gives "SetPerimeterParam:". Only a lowercase ASCII first letter is
    // raised, and an empty type gives "Get:".
    std::string label = verb + type + ":";
    const size_t first = std::strlen(verb);
    if (label.size() > first && label[first] >= 'a' && label[first] <= 'z')
        label[first] = static_cast<char>(label[first] - 'a' + 'A');
    return label;
}

// A value that the descriptor sets itself always wins over the derived one.
void deriveIfEmpty(std::string& field, std::string derived)
{
    if (field.empty())
        field = std::move(derived);
}

} // namespace

RuleDescriptor finishDescriptor(RuleDescriptor descriptor)
{
    // setType is derived first, because setLabel is built from it.
    deriveIfEmpty(descriptor.setType, descriptor.paramType);
    deriveIfEmpty(descriptor.getLabel, requestLabel("Get", descriptor.paramType));
    deriveIfEmpty(descriptor.abilityLabel, requestLabel("Get", descriptor.abilityType));
    deriveIfEmpty(descriptor.setLabel, requestLabel("Set", descriptor.setType));
    deriveIfEmpty(descriptor.eventCaption, descriptor.prefix);
    // Built once here so that the Section builders can reuse both fragments.
    descriptor.singleOutputChannelChoices = makeOutputChannelChoices(descriptor.prefix, false);
    descriptor.dualOutputChannelChoices = makeOutputChannelChoices(descriptor.prefix, true);
    return descriptor;
}

//-------------------------------------------------------------------------------------------------

RuleSettingsBuilder::RuleSettingsBuilder(
    const RuleDescriptor& descriptor, std::unique_ptr<FigureSet> figures)
    :
    m_d(descriptor),
    // Events are reported until the host's switch says otherwise, whatever the model offers.
    m_reportEnabled(true),
    m_figures(figures ? std::move(figures) : std::make_unique<PolygonFigures>())
{
    // Log names are set before any read. Own values start at their defaults so that ownValue finds
    // every name before the first camera read.
    m_figures->setLogNames(descriptor.logPrefix, descriptor.className);
    for (const OwnValue& own: descriptor.ownValues)
        m_values.setOwnValue(own.name, own.defaultValue);
}

std::string RuleSettingsBuilder::getReportEventTypeItem() const
{
    // Any failure inside guarded gives the empty fallback, as an unsupported rule does: no report
    // switch is offered.
    return guarded("getReportEventTypeItem",
        [this] { return isRuleSupported() ? makeReportSwitchItem(m_d) : std::string(); }, std::string());
}

std::string RuleSettingsBuilder::getSettingSection() const
{
    return guarded("getSettingSection",
        [&]() -> std::string
        {
            if (!isRuleSupported())
                return {};
            // The figure Repeater is sized by maxRegionNum from the last ability read (8 until one
            // arrives).
            return makeSection(m_d, m_figures->repeaterItem(m_d, m_values.maxRegionNum), m_values);
        },
        std::string());
}

std::string RuleSettingsBuilder::getEventTypeId() const
{
    return guarded("getEventTypeId",
        [this] { return isRuleSupported() ? makeEventTypeEntry(m_d) : std::string(); }, std::string());
}

void RuleSettingsBuilder::setDeviceInfo(const DeviceConnectionInfo& info)
{
    // Values read from the previous connection no longer count. The next read may withdraw the
    // rule again, and host looks wait for that read.
    m_connection = info;
    m_holdsCameraValues = false;
    m_pendingHostLooks.reset();
}

std::string RuleSettingsBuilder::requestPath(const char* action, const char* type) const
{
    // For the type "perimeterParam" on channel 2 this gives
    // "/cgi-bin/param.cgi?action=get&type=perimeterParam&cameraID=2".
    return std::string("/cgi-bin/param.cgi?action=") + action + "&type=" + type + "&cameraID="
        + toString(m_connection.channel);
}

int RuleSettingsBuilder::sendRequest(const std::string& path, std::string& reply) const
{
    return sendCameraRequest(m_connection, path, reply, /*timeoutSeconds*/ 0);
}

int RuleSettingsBuilder::sendRead(const std::string& path, std::string& reply) const
{
    int status = 0;
    const int result = sendCameraRequest(m_connection, path, reply, /*timeoutSeconds*/ 0, &status);
    // HTTPS fails every status but 200, while plain HTTP passes the camera's refusal on: a
    // refusal that withdraws the rule does so the same way on both.
    if (result == 0 || !m_connection.isHttps || !isRefusalStatus(status))
        return result;
    // The status becomes the same error reply text that plain HTTP would deliver, but only when
    // that reply would withdraw the rule. Otherwise the transport failure stands.
    std::string refusal = statusErrorReply(status);
    if (!errorReplyWithdraws(refusal))
        return result;
    reply = std::move(refusal);
    return 0;
}

int RuleSettingsBuilder::postGetReqCommand(std::string& errorText)
{
    return guarded("postGetReqCommand",
        [&]() -> int
        {
            if (!isRuleSupported())
                return 0;
            const std::string path = requestPath("get", m_d.paramType);
            std::string reply;
            // A transport failure never withdraws the rule. onParamReadFailed gets the transport's
            // result.
            if (const int result = sendRead(path, reply); result != 0)
            {
                errorText += kPostGetFail;
                onParamReadFailed(result);
                return -1;
            }
            onRequestAnswered("postGetReqCommand", path, reply);
            // readParamReply has already logged an error reply or a reply with none of the rule's
            // values.
            switch (readParamReply(reply))
            {
                case ParamReply::read:
                    return 0;
                case ParamReply::errorReply:
                    // Withdraws only when no read has succeeded on this connection and the reply
                    // is not a server error (errorReplyWithdraws).
                    if (errorReplyWithdraws(reply))
                        withdrawRule();
                    errorText += std::string(m_d.getLabel) + reply;
                    return -1;
                case ParamReply::noneOfItsValues:
                    errorText += std::string(m_d.getLabel) + "the camera's reply holds none of "
                        + m_d.prefix + "'s values: " + quotedStart(reply);
                    return -1;
            }
            // Reached only by a value outside the three cases.
            return -1;
        },
        -1);
}

int RuleSettingsBuilder::readCameraValuesIfMissing(std::string& errorText)
{
    // Once a read has succeeded the camera is not asked again. An unsupported rule counts as
    // success.
    if (m_holdsCameraValues || !isRuleSupported())
        return 0;
    return postGetReqCommand(errorText);
}

bool RuleSettingsBuilder::errorReplyWithdraws(const std::string& reply) const
{
    // A camera says that it has no such rule by refusing its reads. A rule it has sent once
    // plainly exists, and a failing web server says nothing either way: such a read only failed.
    return !m_holdsCameraValues && !isServerErrorReply(reply);
}

std::string RuleSettingsBuilder::errorSettingName() const
{
    for (const HostSetting& setting: m_d.hostSettings)
    {
        if (std::strcmp(setting.suffix, kSuffixEnable) == 0)
            return std::string(m_d.prefix) + setting.suffix;
    }
    // Errors are pinned to the rule's "Enable" setting when it has one, and to the report switch
    // otherwise.
    return m_d.reportSwitch;
}

int RuleSettingsBuilder::postGetAbilityReqCommand(std::string& errorText)
{
    return guarded("postGetAbilityReqCommand",
        [&]() -> int
        {
            if (!isRuleSupported())
                return 0;
            const std::string path = requestPath("get", m_d.abilityType);
            std::string reply;
            // As with the parameter read, a transport failure adds its text but never withdraws
            // the rule.
            if (sendRead(path, reply) != 0)
            {
                errorText += kPostGetAbilityFail;
                return -1;
            }
            // Non-zero only for an error reply, and only then does onAbilityRefused get its
            // chance.
            const int result = parseGetAbilityReqCommand(reply);
            if (result != 0)
            {
                if (errorReplyWithdraws(reply))
                    onAbilityRefused();
                errorText += std::string(m_d.abilityLabel) + reply;
            }
            return result;
        },
        -1);
}

int RuleSettingsBuilder::parseGetAbilityReqCommand(const std::string& reply)
{
    if (isErrorReply(reply))
    {
        log() << m_d.className << "::parseGetAbilityReqCommand urlResponse fail, urlResponse:"
            << reply;
        return -1;
    }
    forEachReplyLine(reply,
        [this](const std::string& key, const std::string& value)
        {
            // The rule's own ability keys come first. A matched key whose word is not a number is
            // still consumed.
            if (readAbilityKey(key, value))
                return true;
            const bool isOutputs = key == kParamAlarmOutCount;
            if (!isOutputs && key != kParamMaxRegionNum)
                return true;
            const auto number = parseInt(value);
            if (!number)
                return true;
            // Only what the arrays hold reaches the model and the set request.
            const int limit = isOutputs ? kMaxAlarmOutputs : kMaxRegions;
            // alarmOutCount=3 is taken as kMaxAlarmOutputs (2) and logged; a negative count is
            // taken as 0.
            const int taken = std::clamp(*number, 0, limit);
            if (taken != *number)
            {
                log() << m_d.className << "::parseGetAbilityReqCommand " << key << ":" << *number
                    << " taken as " << taken;
            }
            (isOutputs ? m_values.alarmOutCount : m_values.maxRegionNum) = taken;
            return true;
        });
    return 0;
}

int RuleSettingsBuilder::parseGetReqCommand(const std::string& reply)
{
    // Takes the values just as postGetReqCommand does; only the outcome is reduced to 0 or -1.
    return readParamReply(reply) == ParamReply::read ? 0 : -1;
}

RuleSettingsBuilder::ParamReply RuleSettingsBuilder::readParamReply(const std::string& reply)
{
    if (isErrorReply(reply))
    {
        log() << m_d.className << "::parseGetReqCommand urlResponse fail, urlResponse:" << reply;
        return ParamReply::errorReply;
    }

    // Resets the figure cursors, so a new read never continues the previous one's lists.
    m_figures->beginReply();
    // Read into a copy, taken only once the reply is a read: a flag's key whose word is no value
    // still clears the flag.
    RuleValues read = m_values;
    ScheduleReader schedule(m_d, read);
    // A line gives a key a value only when the key's reader takes its word: a number, or a
    // flag's true or false. The figure and schedule lists take numbers alone and their cursors
    // start before every list, so until such a line comes no cursor test ends the read and the
    // figures have taken nothing. A cursor outside the arrays was a number too.
    bool givesAValue = false;
    forEachReplyLine(reply,
        [&](const std::string& key, const std::string& value)
        {
            // Tested before each line, so a cursor that the previous line moved past its array or
            // count ends the read here.
            if (!m_figures->checkCursors() || !schedule.cursorInBounds())
                return false;
            // Readers are asked in a fixed order: camera keys, then figures, then schedule. A key
            // claimed by an earlier reader never reaches a later one.
            ReplyLine line = readCameraKey(read, key, value);
            if (line == ReplyLine::notMine)
                line = m_figures->readReplyLine(key, value);
            if (line == ReplyLine::notMine)
                line = schedule.readLine(key, value);
            // noValue lines do not count. A stop still proves that the reply carried the rule's
            // lists.
            givesAValue = givesAValue || line == ReplyLine::taken || line == ReplyLine::stop;
            return line != ReplyLine::stop;
        });
    // Nothing of the rule's was taken, so m_values and m_holdsCameraValues stay as they were.
    if (!givesAValue)
    {
        log() << m_d.className << "::parseGetReqCommand no value of the rule, urlResponse:"
            << quotedStart(reply);
        return ParamReply::noneOfItsValues;
    }
    // Must run before the commit, because it may clear the count in the copy.
    schedule.finish();
    m_values = std::move(read);
    m_holdsCameraValues = true;
    // Host looks saved before the first read are paired now that the camera's figures exist.
    // std::exchange empties the pending list, so they are applied once.
    if (m_pendingHostLooks)
        m_figures->takeHostLooks(*std::exchange(m_pendingHostLooks, std::nullopt));
    return ParamReply::read;
}

ReplyLine RuleSettingsBuilder::readCameraKey(
    RuleValues& values, const std::string& key, const std::string& value) const
{
    // Only the first row with this key is used.
    for (const CameraKey& cameraKey: m_d.cameraKeys)
    {
        if (key != cameraKey.key)
            continue;
        if (cameraKey.value.isFlag())
        {
            // A flag whose word is no value is still set off, yet the line reports noValue:
            // "alarmOut=(null)" clears alarmOut in the copy.
            const std::optional<bool> flag = parseFlagWord(value);
            cameraKey.value.set(values, flag.value_or(false) ? 1 : 0);
            return takenIf(flag.has_value());
        }
        const auto number = parseInt(value);
        // A number key keeps its previous value when its word is not a number.
        if (number)
            cameraKey.value.set(values, *number);
        return takenIf(number.has_value());
    }
    return ReplyLine::notMine;
}

bool RuleSettingsBuilder::readAbilityKey(const std::string& key, const std::string& value)
{
    for (const CameraKey& abilityKey: m_d.abilityKeys)
    {
        if (key != abilityKey.key)
            continue;
        if (const auto number = parseInt(value))
            abilityKey.value.set(m_values, *number);
        return true;
    }
    return false;
}

std::string RuleSettingsBuilder::figureSettingName(int number) const
{
    // The name is the prefix, the figure set's word, the 1-based number and kSuffixFigure.
    return std::string(m_d.prefix) + m_figures->settingWord() + toString(number) + kSuffixFigure;
}

int RuleSettingsBuilder::parseFigureSetting(const std::string& text, std::string& errorText)
{
    return m_figures->applyFigure(text, errorText);
}

std::string RuleSettingsBuilder::buildFigureSetting(int number) const
{
    return m_figures->figureValue(number, m_d);
}

void RuleSettingsBuilder::readHostSetting(const HostSetting& setting, SettingsMap& values)
{
    if (setting.kind == SettingKind::banner)
        return;
    const std::string name = std::string(m_d.prefix) + setting.suffix;
    // A present-while number is read only when the host sent it; looking it up with find never
    // adds the name.
    if (setting.presentWhile.isSet())
    {
        // Never added to the host's values.
        if (const auto found = values.find(name); found != values.end())
            readHostValue(setting, name, found->second);
        return;
    }
    // operator[] adds an empty text when the host lacks the name, and readHostValue then reads
    // that empty text like any other.
    readHostValue(setting, name, values[name]);
}

void RuleSettingsBuilder::readHostValue(
    const HostSetting& setting, const std::string& name, const std::string& text)
{
    // Only a number that the dialog shows is taken.
    if (setting.presentWhile.isSet() && setting.presentWhile.get(m_values) == 0)
        return;
    switch (setting.kind)
    {
        case SettingKind::flag:
        case SettingKind::activeSwitch:
            setting.value.set(m_values, toBool(text) ? 1 : 0);
            break;
        case SettingKind::choice:
            setting.value.set(m_values, choiceCode(setting, text));
            break;
        case SettingKind::banner:
            break;
        case SettingKind::number:
            readHostNumber(setting, name, text);
            break;
        case SettingKind::limitType:
            readLimitType(text);
            break;
        case SettingKind::outputChannel:
            // Each flag is on when its choice's name appears anywhere in the text, so the order
            // and the list's syntax do not matter.
            m_values.alarmOut =
                text.find(std::string(m_d.prefix) + kSuffixOutputChannel1) != std::string::npos;
            m_values.alarmOut2 =
                text.find(std::string(m_d.prefix) + kSuffixOutputChannel2) != std::string::npos;
            break;
    }
}

void RuleSettingsBuilder::readHostNumber(
    const HostSetting& setting, const std::string& name, const std::string& text)
{
    const auto number = parseInt(text);
    if (!number)
        return;
    // The camera gets only what the model offers: its declared range, or the camera's own.
    const bool cameraRange = setting.lowValue.isSet() && setting.highValue.isSet();
    const int low = cameraRange ? setting.lowValue.get(m_values) : setting.minValue;
    const int high = cameraRange ? setting.highValue.get(m_values) : setting.maxValue;
    // Sensitivity 9 with the range 1 to 5 is taken as 5 and logged. When the camera's low limit is
    // above its high limit, the number passes unclamped.
    const int taken = low <= high ? std::clamp(*number, low, high) : *number;
    if (taken != *number)
    {
        log() << m_d.className << "::applyCurrentSetting " << name << ":" << *number
            << " taken as " << taken;
    }
    setting.value.set(m_values, taken);
}

int RuleSettingsBuilder::choiceCode(const HostSetting& setting, const std::string& text) const
{
    // A text that matches no choice gives choiceFallback. If two choices share a suffix, the later
    // one's code wins.
    int code = setting.choiceFallback;
    for (const Choice& choice: setting.choices)
    {
        if (text == std::string(m_d.prefix) + choice.suffix)
            code = choice.code;
    }
    return code;
}

void RuleSettingsBuilder::readLimitType(const std::string& text)
{
    // Any text other than the four names leaves the limit on and targetType unchanged.
    m_values.targetTypeEnable = true;
    const std::string prefix = m_d.prefix;
    if (text == prefix + kSuffixLimitTypeClose)
        m_values.targetTypeEnable = false;
    else if (text == prefix + kSuffixLimitTypePersonCar)
        m_values.targetType = 0;
    else if (text == prefix + kSuffixLimitTypePerson)
        m_values.targetType = 1;
    else if (text == prefix + kSuffixLimitTypeCar)
        m_values.targetType = 2;
}

void RuleSettingsBuilder::writeHostSetting(const HostSetting& setting, SettingsMap& values) const
{
    const std::string name = std::string(m_d.prefix) + setting.suffix;
    if (setting.kind == SettingKind::banner)
        return;
    // Written only while the flag is on and the host already holds the name, mirroring
    // readHostSetting; the name is never added here.
    if (setting.presentWhile.isSet())
    {
        const auto found = values.find(name);
        if (setting.presentWhile.get(m_values) != 0 && found != values.end())
            found->second = toString(setting.value.get(m_values));
        return;
    }
    std::string& text = values[name];
    switch (setting.kind)
    {
        case SettingKind::flag:
        case SettingKind::activeSwitch:
            text = flagText(setting.value.get(m_values) != 0);
            break;
        case SettingKind::choice:
        {
            // A code that matches no choice leaves the text empty.
            text.clear();
            const int code = setting.value.get(m_values);
            for (const Choice& choice: setting.choices)
            {
                if (choice.code == code)
                {
                    text = std::string(m_d.prefix) + choice.suffix;
                    break;
                }
            }
            break;
        }
        case SettingKind::banner:
            break;
        case SettingKind::number:
            text = toString(setting.value.get(m_values));
            break;
        case SettingKind::limitType:
            text = getLimitTypeSetting();
            break;
        case SettingKind::outputChannel:
            text = getOutputChannelSetting();
            break;
    }
}

int RuleSettingsBuilder::applyCurrentSetting(SettingsMap& values, std::string& errorText)
{
    return guarded("applyCurrentSetting",
        [&]() -> int
        {
            if (!isRuleSupported())
                return 0;

            if (m_d.logAppliedValues)
            {
                for (const auto& [name, value]: values)
                    log() << "applyCurrentSetting Key: " << name << ", Value: " << value;
            }

            // A report switch that the host lacks is added as an empty text and read through
            // toBool.
            m_reportEnabled.store(toBool(values[m_d.reportSwitch]));
            // Every host setting is read into m_values before the figures, so these values stay
            // even if a figure fails below.
            for (const HostSetting& setting: m_d.hostSettings)
                readHostSetting(setting, values);
            // A figure failure returns before the default schedule and the set request, so nothing
            // is posted.
            if (const int result = applyFigureSettings(values, errorText); result < 0)
                return result;
            // Runs after the figures because it tests the new figure count.
            applyDefaultSchedule();
            return postSetReqCommand(errorText);
        },
        -1);
}

void RuleSettingsBuilder::takeHostOnlySettings(const SettingsMap& values)
{
    guarded("takeHostOnlySettings",
        [&]
        {
            if (!isRuleSupported())
                return;
            // Only what the host sent: a value it lacks leaves the rule's own.
            if (const auto found = values.find(m_d.reportSwitch); found != values.end())
                m_reportEnabled.store(toBool(found->second));
            for (const HostSetting& setting: m_d.hostSettings)
            {
                // Settings that the camera holds are skipped: camera reads supply their values.
                if (cameraHolds(m_d, setting))
                    continue;
                const std::string name = std::string(m_d.prefix) + setting.suffix;
                if (const auto found = values.find(name); found != values.end())
                    readHostValue(setting, name, found->second);
            }
            std::vector<std::string> figures;
            // Figure values are collected from 1 up to the first number that the host lacks.
            for (int n = 1; n <= m_figures->figureSettingCount(); ++n)
            {
                const auto found = values.find(figureSettingName(n));
                if (found == values.end())
                    break; //< As a write stops at a figure value the host lacks.
                figures.push_back(found->second);
            }
            // Looks pair with the camera's figures: without them, they wait for its first read.
            if (m_holdsCameraValues)
                m_figures->takeHostLooks(figures);
            else
                m_pendingHostLooks = std::move(figures);
        },
        [](const char*) {});
}

int RuleSettingsBuilder::applyFigureSettings(SettingsMap& values, std::string& errorText)
{
    // endApply runs only after every figure has parsed; a failure returns before it.
    m_figures->beginApply();
    for (int n = 1; n <= m_figures->figureSettingCount(); ++n)
    {
        // A figure that the host lacks is added as an empty text and parsed as such.
        const int result = parseFigureSetting(values[figureSettingName(n)], errorText);
        if (result < 0)
            return result;
    }
    m_figures->endApply();
    return 0;
}

void RuleSettingsBuilder::applyDefaultSchedule()
{
    // An enabled rule without a camera schedule gets the whole week.
    if (!m_values.enableFlag || m_values.weekDayCount != 0)
        return;
    // Rules whose week needs a figure get no default schedule while they have no figure.
    if (m_figures->weekNeedsFigure() && m_figures->count() < 1)
        return;
    for (int day = 0; day < kMaxScheduleEntries; ++day)
        m_values.schedule[static_cast<size_t>(day)] = ScheduleEntry{day, 0, kSecondsPerDay};
    m_values.weekDayCount = kMaxScheduleEntries;
}

int RuleSettingsBuilder::getCurrentSetting(SettingsMap& values)
{
    return guarded("getCurrentSetting",
        [&]() -> int
        {
            if (!isRuleSupported())
                return 0;
            // The switch is written from m_reportEnabled, not from the camera's values.
            values[m_d.reportSwitch] = flagText(isReportEnabled());
            for (const HostSetting& setting: m_d.hostSettings)
                writeHostSetting(setting, values);
            for (int n = 1; n <= m_figures->figureSettingCount(); ++n)
                values[figureSettingName(n)] = buildFigureSetting(n);
            return 0;
        },
        -1);
}

std::string RuleSettingsBuilder::getOutputChannelSetting() const
{
    const std::string prefix = m_d.prefix;
    std::string result = "[";
    // Both outputs on gives ["<prefix>Out1","<prefix>Out2"] with the real suffixes; neither gives
    // "[]".
    if (m_values.alarmOut)
        result += "\"" + prefix + kSuffixOutputChannel1 + "\"";
    if (m_values.alarmOut && m_values.alarmOut2)
        result += ",";
    if (m_values.alarmOut2)
        result += "\"" + prefix + kSuffixOutputChannel2 + "\"";
    return result + "]";
}

std::string RuleSettingsBuilder::getLimitTypeSetting() const
{
    const std::string prefix = m_d.prefix;
    if (!m_values.targetTypeEnable)
        return prefix + kSuffixLimitTypeClose;
    // Any targetType other than 0 or 1 shows as the car choice.
    switch (m_values.targetType)
    {
        case 0: return prefix + kSuffixLimitTypePersonCar;
        case 1: return prefix + kSuffixLimitTypePerson;
        default: return prefix + kSuffixLimitTypeCar;
    }
}

std::string RuleSettingsBuilder::buildSetReqUrl() const
{
    std::string path = requestPath("set", m_d.setType.c_str());
    for (const CameraKey& cameraKey: m_d.cameraKeys)
    {
        // Rows are skipped by their write rule: alarmOut2 with a single output, and a whileFlagOn
        // key while its condition reads 0.
        if (cameraKey.write == CameraWrite::whenDualOutput && m_values.alarmOutCount <= 1)
            continue;
        if (cameraKey.write == CameraWrite::whileFlagOn && cameraKey.condition.get(m_values) == 0)
            continue;
        const int value = cameraKey.value.get(m_values);
        // Flags are written as 1 or 0 and numbers in decimal, for example
        // "&enableFlag=1&alarmInterval=5".
        path += std::string("&") + cameraKey.key + "="
            + (cameraKey.value.isFlag() ? (value != 0 ? "1" : "0") : toString(value));
    }
    path += m_figures->buildQuery();
    // The count is clamped again here, because a host apply or the default schedule can also set
    // it.
    const int count = std::clamp(m_values.weekDayCount, 0, kMaxScheduleEntries);
    return path + buildScheduleQuery(m_values.schedule, count);
}

int RuleSettingsBuilder::postSetReqCommand(std::string& errorText)
{
    if (!isRuleSupported())
        return 0;
    const std::string path = buildSetReqUrl();
    std::string reply;
    // A transport failure and a refused reply each update the error text as the descriptor
    // chooses: replace it or append to it.
    if (sendRequest(path, reply) != 0)
    {
        if (m_d.setTransportFailure == ErrorUpdate::replace)
            errorText = kPostSetFail;
        else
            errorText += kPostSetFail;
        return -1;
    }
    onRequestAnswered("postSetReqCommand", path, reply);
    const int result = parseSetReqCommand(reply);
    if (result != 0)
    {
        if (m_d.setReplyFailure == ErrorUpdate::replace)
            errorText = std::string(m_d.setLabel) + reply;
        else
            errorText += std::string(m_d.setLabel) + reply;
    }
    return result;
}

int RuleSettingsBuilder::parseSetReqCommand(const std::string& reply)
{
    // Any reply that contains "OK" anywhere counts as accepted.
    if (reply.find("OK") != std::string::npos)
        return 0;
    log() << m_d.className << "::parseSetReqCommand urlResponse fail, urlResponse:" << reply;
    return -1;
}

void RuleSettingsBuilder::appendModelInputs(std::vector<int>& inputs) const
{
    // The list, in a fixed order: support as 1 or 0, maxRegionNum, alarmOutCount, then the
    // presentWhile, lowValue and highValue values that are set, for each host setting in table
    // order.
    inputs.push_back(isRuleSupported() ? 1 : 0);
    inputs.push_back(m_values.maxRegionNum);
    inputs.push_back(m_values.alarmOutCount);
    for (const HostSetting& setting: m_d.hostSettings)
    {
        for (const ValueRef* input: {&setting.presentWhile, &setting.lowValue, &setting.highValue})
        {
            if (input->isSet())
                inputs.push_back(input->get(m_values));
        }
    }
}

const HostSetting* RuleSettingsBuilder::activeSwitchSetting() const
{
    for (const HostSetting& setting: m_d.hostSettings)
    {
        // Only the first activeSwitch row of the table is used.
        if (setting.kind == SettingKind::activeSwitch)
            return &setting;
    }
    return nullptr;
}

int RuleSettingsBuilder::onActiveSettingChanged(
    SettingsMap& values, const std::string& activeSettingName)
{
    return guarded("onActiveSettingChanged",
        [&]() -> int
        {
            const HostSetting* activeSwitch = activeSwitchSetting();
            if (!activeSwitch)
                return 0;
            const std::string name = std::string(m_d.prefix) + activeSwitch->suffix;
            // A substring match: any active setting name that contains this switch's full name
            // counts.
            if (activeSettingName.find(name) == std::string::npos)
                return 0;

            // The model shows the user's choice until the answer is built; the restore that
            // follows puts back what the camera state was.
            m_savedActiveSwitch = activeSwitch->value.get(m_values);
            // The host's new switch value goes into m_values. emplace keeps a number the host
            // already shows when the switch turns on, and erase hides it when it turns off.
            const bool on = toBool(values[name]);
            activeSwitch->value.set(m_values, on ? 1 : 0);
            for (const HostSetting& setting: m_d.hostSettings)
            {
                if (!setting.presentWhile.isSet())
                    continue;
                const std::string numberName = std::string(m_d.prefix) + setting.suffix;
                if (on)
                    values.emplace(numberName, toString(setting.value.get(m_values)));
                else
                    values.erase(numberName);
            }
            return 0;
        },
        -1);
}

void RuleSettingsBuilder::restoreActiveSettingState()
{
    // Only a value saved by this rule's own change in the same cycle is put back: another
    // rule's change, or a later apply, leaves the camera state as it is.
    const HostSetting* activeSwitch = activeSwitchSetting();
    // Puts back the value saved by onActiveSettingChanged; reset makes sure a second call restores
    // nothing.
    if (activeSwitch && m_savedActiveSwitch)
        activeSwitch->value.set(m_values, *m_savedActiveSwitch);
    m_savedActiveSwitch.reset();
}

std::optional<bool> RuleSettingsBuilder::readState(
    const std::string& /*name*/, const std::string& value) const
{
    // Here every word gives a state, so every state item yields an event.
    return toBool(value);
}

void RuleSettingsBuilder::readClassTypes(const std::string& value, NotificationWalk& walk) const
{
    if (!m_d.classTypesToObjectParser)
        return;
    std::map<std::string, std::string> attributes;
    // The attributes map is local and dropped; only walk.data and walk.bestShots can carry the
    // parser's results out.
    parseObjectByType(value.c_str(), walk.data, attributes, walk.bestShots);
}

bool RuleSettingsBuilder::isStateItem(const char* name) const
{
    for (const char* stateItem: m_d.stateItems)
    {
        // compareNodeName gives 0 on a match.
        if (compareNodeName(name, stateItem) == 0)
            return true;
    }
    return false;
}

Ptr<EventMetadata> RuleSettingsBuilder::parseNotifyMessagePacket(
    const tinyxml2::XMLElement* notification, MetadataPacketList& bestShots)
{
    return guarded("parseNotifyMessagePacket",
        [&]() -> Ptr<EventMetadata>
        {
            return parseNotification(notification, bestShots);
        },
        nullptr);
}

Ptr<EventMetadata> RuleSettingsBuilder::parseNotification(
    const tinyxml2::XMLElement* notification, MetadataPacketList& bestShots) const
{
    // With reporting off or the rule unsupported, onNotificationOffered is not called.
    if (!isReportEnabled() || !isRuleSupported())
        return nullptr;
    onNotificationOffered();

    const tinyxml2::XMLElement* message = matchingMessage(notification);
    if (!message || !isOwnVideoSource(message))
        return nullptr;
    logKeyObjectId(message);

    // The walk starts with no event and stop cleared; takeDataItem fills both.
    NotificationWalk walk{messageData(message), bestShots, nullptr, false};
    walkDataItems(walk);
    return walk.event;
}

const tinyxml2::XMLElement* RuleSettingsBuilder::matchingMessage(
    const tinyxml2::XMLElement* notification) const
{
    if (!notificationTopic(notification, m_d.logPrefix, m_d.topic))
        return nullptr;
    if (m_d.notificationLogs.topicMatched)
        log() << m_d.notificationLogs.topicMatched;

    const tinyxml2::XMLElement* message = notificationMessage(notification);
    // With checkPropertyOperation on, only messages that isChangedMessage accepts are taken.
    if (!message || (m_d.checkPropertyOperation && !isChangedMessage(message)))
        return nullptr;
    return message;
}

bool RuleSettingsBuilder::isOwnVideoSource(const tinyxml2::XMLElement* message) const
{
    // The video source, when named, must be this device agent's channel.
    const std::optional<int> channel = videoSourceChannel(message);
    // A message that names no video source is taken on any channel.
    if (!channel)
        return true;
    if (*channel != m_connection.channel)
    {
        log() << "parseNotifyMessagePacket nChannelId:" << *channel
            << " module.channelID:" << m_connection.channel;
        return false;
    }
    log() << "parseNotifyMessagePacket p_value:" << sourceItem(message).value
        << " nChannelId:" << *channel << " module.channelID:" << m_connection.channel;
    return true;
}

void RuleSettingsBuilder::logKeyObjectId(const tinyxml2::XMLElement* message) const
{
    if (!m_d.notificationLogs.keyObjectId)
        return;
    if (const ItemText key = keyItem(message); key.is(kXmlObjectId))
        log() << "parse objectId:" << key.value;
}

void RuleSettingsBuilder::walkDataItems(NotificationWalk& walk) const
{
    // Steps through every sibling element after the first SimpleItem, whatever its name. An
    // incomplete item is skipped but still ends a firstItemOnly walk.
    for (const tinyxml2::XMLElement* element = findChildElement(walk.data, kXmlSimpleItem);
        element; element = element->NextSiblingElement())
    {
        if (const ItemText item = itemText(element); item.isComplete())
            takeDataItem(item, walk);
        if (walk.stop || m_d.dataWalk == DataWalk::firstItemOnly)
            break;
    }
}

void RuleSettingsBuilder::takeDataItem(const ItemText& item, NotificationWalk& walk) const
{
    if (isStateItem(item.name))
    {
        takeState(item.name, item.value, walk);
        // untilStateItem stops after the first state item; allItems goes on, so a later state item
        // overwrites the event.
        if (m_d.dataWalk == DataWalk::untilStateItem)
            walk.stop = true;
    }
    else if (item.is(kXmlObjectId))
    {
        if (m_d.notificationLogs.dataObjectId)
            log() << "parse objectId:" << item.value;
    }
    else if (item.is(kXmlClassTypes))
    {
        if (m_d.notificationLogs.classTypes)
            log() << "parse ClassType:" << item.value;
        readClassTypes(item.value, walk);
    }
    else if (const LoggedItem* logged = loggedItem(item.name))
    {
        log() << logged->label << item.value;
    }
}

const LoggedItem* RuleSettingsBuilder::loggedItem(const char* name) const
{
    for (const LoggedItem& item: m_d.notificationLogs.items)
    {
        if (compareNodeName(name, item.name) == 0)
            return &item;
    }
    return nullptr;
}

void RuleSettingsBuilder::takeState(
    const char* name, const char* value, NotificationWalk& walk) const
{
    if (m_d.notificationLogs.stateValue)
        log() << m_d.notificationLogs.stateLabel << value;
    const std::optional<bool> state = readState(name, value);
    // A value that readState cannot read leaves the event as it was.
    if (!state)
        return;
    // One event per walk: each state item rewrites its caption and active state, so the last one
    // read decides.
    if (!walk.event)
        walk.event = nx::sdk::makeRefCounted<EventMetadata>();
    walk.event->setTypeId(m_d.eventTypeId);
    walk.event->setCaption(
        std::string(m_d.eventCaption) + (*state ? kEventStateStarted : kEventStateFinished));
    walk.event->setIsActive(*state);
    describeEvent(*walk.event, value);
}

} // namespace nx::vms_server_plugins::analytics::rule_settings
