#include "peopleCount_setting_builder.h"

#include <nx/vms_server_plugins/analytics/common/host_text.h>
#include <nx/vms_server_plugins/analytics/common/numbers.h>
#include <nx/vms_server_plugins/analytics/rule_settings/line_figures.h>

#include "intelligent_setting_collection.h"

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

using namespace rule_settings;

namespace {

constexpr ValueRef kCorrectionOn = ownFlag(kParamCorrectionEnable);
constexpr ValueRef kCorrectionValue = ownNumber(kParamCorrectionValue);
constexpr ValueRef kClearInterval = ownNumber(kParamClearStatisticsInterval);
constexpr ValueRef kRegionType = ownNumber(kParamRegionType);

const OwnValue kOwnValues[] = {
    {kParamOsdEnable, 0},
    {kParamClearStatisticsInterval, 1},
    {kParamRegionType, 1},
    {kParamCorrectionEnable, 0},
    {kParamCorrectionValue, 10},
    {kParamAlarmEnable, 0},
    {kParamAlarmThreshold, 1},
};

const CameraKey kOwnCameraKeys[] = {
    {kParamOsdEnable, ownFlag(kParamOsdEnable)},
    {kParamClearStatisticsInterval, kClearInterval},
    {kParamRegionType, kRegionType},
    {kParamCorrectionEnable, kCorrectionOn},
    {kParamCorrectionValue, kCorrectionValue, CameraWrite::whileFlagOn, kCorrectionOn},
    {kParamAlarmEnable, ownFlag(kParamAlarmEnable)},
    {kParamAlarmThreshold, ownNumber(kParamAlarmThreshold)},
};

const Choice kClearIntervals[] = {
    {kSuffixIntervalTenMin, "10min", 1},
    {kSuffixIntervalHalfHour, "Half-Hour", 2},
    {kSuffixIntervalOneHour, "1Hour", 3},
    {kSuffixIntervalTwelveHours, "12Hours", 4},
    {kSuffixIntervalOneDay, "1Day", 5},
};

// "Line" is the only area type: any host value reads as it.
const Choice kAreaTypes[] = {
    {kSuffixAreaTypeLine, "Line", 1},
};

const HostSetting kOwnHostSettings[] = {
    {kSuffixOsdEnable, SettingKind::flag, ownFlag(kParamOsdEnable), ModelGroup::config,
        "OSD Enable"},
    choiceSetting(kSuffixCountClearInterval, kClearInterval, "Counting Clear Interval",
        kClearIntervals, /*fallback*/ 1),
    choiceSetting(kSuffixAreaType, kRegionType, "Area Type", kAreaTypes, /*fallback*/ 1),
    banner("A->B     Out"),
    banner("B->A     In"),
    activeSwitch(kSuffixSetCorrectionValue, kCorrectionOn, "Set Correction Value"),
    numberWhileOn(kSuffixCountCorrectionValue, kCorrectionValue, "Count Correction Value",
        kCorrectionOn, 0, 0, 999999),
    {kSuffixOverPeopleAlarm, SettingKind::flag, ownFlag(kParamAlarmEnable), ModelGroup::config,
        "Over People Number Alarm"},
    {kSuffixAlarmThreshold, SettingKind::number, ownNumber(kParamAlarmThreshold),
        ModelGroup::config, "Alarm Threshould", 1000, 0, 999999},
};

const char* const kStateItems[] = {kXmlCount};

const DirectionName kFromHost[] = {
    {kFigureDirectionAbsent, 0},
    {kFigureDirectionLeft, 1},
    {kFigureDirectionRight, 2},
};

/** Any direction word is read; the figure value always shows "left", the one the model offers. */
const LineDirections& countingLineDirections()
{
    static const LineDirections directions{kFromHost, 0, {}, kFigureDirectionLeft};
    return directions;
}

/** The one counting line: four coordinates of its own, no region list, always written. */
class CountingLine: public LineFigureSet
{
public:
    CountingLine():
        LineFigureSet(1, countingLineDirections(), LineRepeaterShape{0, kFigureDirectionLeft,
            nullptr}, lineCoordinateKeys())
    {
    }

    void beginReply() override { m_lineCursor = 0; }
    bool checkCursors() const override { return true; }

    ReplyLine readReplyLine(const std::string& key, const std::string& value) override
    {
        return readCoordinate(key, value);
    }

    std::string buildQuery() const override { return coordinateQuery(0, 0); }
    bool weekNeedsFigure() const override { return false; }

    // The line is shown while it has its points, whether or not the last host value drew it.
    std::string figureValue(int n, const RuleDescriptor& d) const override
    {
        return buildLineFigureValue(n == 1 ? 1 : -1, lines()[0], d.prefix, d.figureColor,
            countingLineDirections());
    }

protected:
    // So the camera holds it whenever it has its points.
    bool holdsFigure(int index) const override
    {
        return index == 0 && lines()[0].pointCount == kLinePoints;
    }
};

} // namespace

RuleDescriptor peopleCountSettingsBuilder::makeDescriptor()
{
    RuleDescriptor d = intelligentRule(__FILE__);
    d.className = "peopleCountSettingsBuilder";
    d.prefix = kRulePeopleCount;
    d.caption = "People Counting";
    d.reportSwitch = kSettingReportPeopleCount;
    d.eventTypeId = kEventTypePeopleCount;
    d.paramType = "getStatisticsCfg";
    d.abilityType = "statisticAbility";
    d.figureColor = kFigureColorIndigo;
    d.topic = kTopicPeopleCount;
    d.stateItems = kStateItems;
    // Read and written under types of their own.
    d.setType = "setStatisticsCfg";
    d.getLabel = "GetStatisticsCfg:";
    d.setLabel = "SetStatisticsCfg:";

    d.cameraKeys = composeTables<CameraKey>({enableCameraKey(), kOwnCameraKeys, alarmCameraKeys()});
    d.hostSettings =
        composeTables<HostSetting>({enableSetting(), kOwnHostSettings, actionHostSettings()});
    d.ownValues = kOwnValues;

    d.setTransportFailure = ErrorUpdate::append;
    d.scheduleReply = ScheduleReply::firstEntryUncounted;
    d.dataWalk = DataWalk::firstItemOnly;
    d.notificationLogs.dataObjectId = false;
    d.notificationLogs.classTypes = false;
    return finishDescriptor(d);
}

peopleCountSettingsBuilder::peopleCountSettingsBuilder():
    DescribedRule(std::make_unique<CountingLine>())
{
    startValues().maxRegionNum = 1; //< Until the camera's limits say.
}

std::optional<bool> peopleCountSettingsBuilder::readState(
    const std::string& /*name*/, const std::string& value) const
{
    const auto count = parseInt(value);
    if (!count)
        return std::nullopt; //< An unreadable count is no event.
    return *count > 0;
}

void peopleCountSettingsBuilder::describeEvent(
    nx::sdk::analytics::EventMetadata& event, const char* value) const
{
    // The count as received, named as its item: the one camera text in a rule's event.
    event.addAttribute(nx::sdk::makeRefCounted<nx::sdk::Attribute>(kXmlCount, hostText(value), 1.0F));
}

int peopleCountSettingsBuilder::onActiveSettingChanged(
    SettingsMap& values, const std::string& activeSettingName)
{
    // The correction switch of a rule that the camera lacks changes nothing.
    if (!isRuleSupported())
        return 0;
    return RuleSettingsBuilder::onActiveSettingChanged(values, activeSettingName);
}

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
