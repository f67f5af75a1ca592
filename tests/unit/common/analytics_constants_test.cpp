/*
 * Pins down the shared string constants of the analytics plugins. Compile-time checks show that
 * the constants can be used in constant expressions and are character arrays. Twelve grouped
 * arrays, each with a static_assert on its size, list every constant once. At run time a table of
 * begin/end ranges over these arrays lets one test count each value across all groups: 287 values,
 * each unique except "left" and "right". Other tests check prefixes and shapes per group by their
 * place in that table, and compare selected values with their exact text.
 */
#include <iterator>
#include <map>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>

namespace nx::vms_server_plugins::analytics {
namespace {

// Usable in constant expressions, so no static initialisation order can reach them unbuilt.
static_assert(std::string_view(kTopicNoParking) == "tns1:RuleEngine/NoParkingDetector/Illegimate");
// sizeof can be 5 only if kRuleFall is a character array of four characters plus the terminator,
// not a pointer.
static_assert(sizeof(kRuleFall) == 5);

// The size asserts pin each group: adding a constant here means raising its group's count and the
// total of 287 below.
const char* const kRuleNames[] = {
    kRuleFall,
    kRuleFight,
    kRuleIntrusion,
    kRulePerimeter,
    kRuleAreaPeopleDetect,
    kRuleQueLen,
    kRuleRunning,
    kRuleDoubleLineCrossing,
    kRuleEnterArea,
    kRuleFireSpot,
    kRuleLeaveArea,
    kRuleLineCrossing,
    kRuleMultiLoitering,
    kRuleNoParking,
    kRulePeopleCount,
    kRuleRetrograde,
    kRuleSmartMotion,
    kRuleSmokeFlame,
    kRuleSmoker,
};
static_assert(std::size(kRuleNames) == 19);

// Event type ids, including two prefixes; groupShapes finds this group as kGroups[1], so its place
// in kGroups matters.
const char* const kEventTypeIds[] = {
    kEventTypeDoubleLineCrossing,
    kEventTypeEnterArea,
    kEventTypeFall,
    kEventTypeFight,
    kEventTypeIntrusion,
    kEventTypeLeaveArea,
    kEventTypeLineCrossing,
    kEventTypeMultiLoitering,
    kEventTypeNoParking,
    kEventTypePeopleCount,
    kEventTypePerimeter,
    kEventTypeQueLen,
    kEventTypeRetrograde,
    kEventTypeRunning,
    kEventTypeSmartMotion,
    kEventTypeFireSpot,
    kEventTypeFlameSmoke,
    kEventTypeSmoker,
    kEventTypeIntelligentPrefix,
    kEventTypeAdvancedIntelligentPrefix,
    kEventTypeWhiteAction,
    kEventTypeRedBlueAction,
};
static_assert(std::size(kEventTypeIds) == 22);

// The STARTED/FINISHED kind of suffix added to event captions.
const char* const kEventStateSuffixes[] = {
    kEventStateStarted,
    kEventStateFinished,
};
static_assert(std::size(kEventStateSuffixes) == 2);

// The first 18 entries are the per-rule report switches; groupShapes checks exactly those 18 for
// "event." and ".enable", so other settings must stay after them.
const char* const kSettingNames[] = {
    kSettingReportDoubleLineCrossing,
    kSettingReportEnterArea,
    kSettingReportFall,
    kSettingReportFight,
    kSettingReportFireSpot,
    kSettingReportIntrusion,
    kSettingReportLeaveArea,
    kSettingReportLineCrossing,
    kSettingReportMultiLoitering,
    kSettingReportNoParking,
    kSettingReportPeopleCount,
    kSettingReportPerimeter,
    kSettingReportQueLen,
    kSettingReportRetrograde,
    kSettingReportRunning,
    kSettingReportSmartMotion,
    kSettingReportSmokeFlame,
    kSettingReportSmoker,
    kSettingAiPersonEnable,
    kSettingAiFaceEnable,
    kSettingAiVehicleEnable,
    kSettingLprAttributesEnable,
    kSettingThermalTemperatureDiff,
    kSettingThermalThresholdAlarm,
    kSettingThermalSectionAlarm,
    kSettingThermalTemperatureRise,
    kSettingWhiteStart,
    kSettingWhiteStop,
    kSettingRedBlueStart,
    kSettingRedBlueStop,
};
static_assert(std::size(kSettingNames) == 30);

// Suffixes appended to a setting name; each must begin with a dot (kGroups[4]).
const char* const kSettingSuffixes[] = {
    kSuffixEnable,
    kSuffixAlarmInterval,
    kSuffixSensitivity,
    kSuffixLimitType,
    kSuffixLimitTypeClose,
    kSuffixLimitTypePersonCar,
    kSuffixLimitTypePerson,
    kSuffixLimitTypeCar,
    kSuffixOutputChannel,
    kSuffixOutputChannel1,
    kSuffixOutputChannel2,
    kSuffixAudibleAlarm,
    kSuffixFlashlightAlarm,
    kSuffixAlarmRecord,
    kSuffixSmtp,
    kSuffixFtpLoad,
    kSuffixSnapshot,
    kSuffixPolygon,
    kSuffixLine,
    kSuffixBox,
    kSuffixFigure,
    kSuffixAreaType,
    kSuffixAreaTypeLine,
    kSuffixAlarmThreshold,
    kSuffixOsdEnable,
    kSuffixOverPeopleAlarm,
    kSuffixCountClearInterval,
    kSuffixIntervalTenMin,
    kSuffixIntervalHalfHour,
    kSuffixIntervalOneHour,
    kSuffixIntervalTwelveHours,
    kSuffixIntervalOneDay,
    kSuffixCountCorrectionValue,
    kSuffixSetCorrectionValue,
    kSuffixLimitNumbers,
    kSuffixMinLimitNumber,
    kSuffixMaxLimitNumber,
    kSuffixShortestTime,
};
static_assert(std::size(kSettingSuffixes) == 38);

// Figure JSON keys and direction values; "left" and "right" appear here and once more each in
// another group, the only values the uniqueness test lets appear twice.
const char* const kFigureKeys[] = {
    kFigureKeyFigure,
    kFigureKeyPoints,
    kFigureKeyColor,
    kFigureKeyLabel,
    kFigureKeyShowOnCamera,
    kFigureKeyDirection,
    kFigureDirectionAbsent,
    kFigureDirectionLeft,
    kFigureDirectionRight,
};
static_assert(std::size(kFigureKeys) == 9);

// Figure colours; each must be '#' plus six characters (kGroups[6]).
const char* const kFigureColors[] = {
    kFigureColorIndigo,
    kFigureColorPurple,
    kFigureColorPink,
    kFigureColorDeepPurple,
    kFigureColorLightGreen,
};
static_assert(std::size(kFigureColors) == 5);

// Keys of the camera's parameter queries and replies, such as the box list keys topX, topY, width
// and height.
const char* const kCameraParamKeys[] = {
    kParamAreaParamAction,
    kParamRegionCount,
    kParamRegionBegin,
    kParamPointCount,
    kParamPointBegin,
    kParamPointX,
    kParamPointY,
    kParamNextPointUrl,
    kParamPointEnd,
    kParamNextRegionUrl,
    kParamRegionEnd,
    kParamWeekDayCount,
    kParamWeekDayBegin,
    kParamWeekDay,
    kParamStartTime,
    kParamEndTime,
    kParamNextWeekDayUrl,
    kParamWeekDayEnd,
    kParamLineCrossStartX,
    kParamLineCrossStartY,
    kParamLineCrossEndX,
    kParamLineCrossEndY,
    kParamLineCrossStartX2,
    kParamLineCrossStartY2,
    kParamLineCrossEndX2,
    kParamLineCrossEndY2,
    kParamMotionDetectionAction,
    kParamMotionDetectionAreaCount,
    kParamMotionDetectionAreaBegin,
    kParamNextMotionDetectionAreaUrl,
    kParamMotionDetectionAreaEnd,
    kParamTopX,
    kParamTopY,
    kParamWidth,
    kParamHeight,
    kParamEnableFlag,
    kParamAlarmInterval,
    kParamSensitivity,
    kParamTargetTypeEnable,
    kParamTargetType,
    kParamForbiddenTypeEnable,
    kParamAlarmOut,
    kParamAlarmOut2,
    kParamAlarmRecord,
    kParamAlarmSmtp,
    kParamAlarmFtp,
    kParamAlarmSound,
    kParamAlarmLed,
    kParamAlarmSnap,
    kParamAlarmOutCount,
    kParamMaxRegionNum,
    kParamDraw,
    kParamRegionType,
    kParamIsBidirection,
    kParamTriggerDirection,
    kParamTriggerDirection2,
    kParamAlarmEnable,
    kParamAlarmThreshold,
    kParamOsdEnable,
    kParamClearStatisticsInterval,
    kParamCorrectionEnable,
    kParamCorrectionValue,
    kParamMinLeftTime,
    kParamMinLoiterTime,
    kParamMinTimeMin,
    kParamMinTimeMax,
    kParamMinimumMin,
    kParamMinimumMax,
    kParamMaximumMin,
    kParamMaximumMax,
    kParamMinNum,
    kParamMaxNum,
};
static_assert(std::size(kCameraParamKeys) == 72);

// Notification topics; every one must start with "tns1:RuleEngine/" (kGroups[8]), including the
// object and plate topics.
const char* const kEventTopics[] = {
    kTopicIntrusion,
    kTopicEnterArea,
    kTopicLeaveArea,
    kTopicPerimeter,
    kTopicNoParking,
    kTopicQueLen,
    kTopicLineCrossing,
    kTopicDoubleLineCrossing,
    kTopicPeopleCount,
    kTopicRetrograde,
    kTopicFall,
    kTopicFight,
    kTopicRunning,
    kTopicMultiLoitering,
    kTopicSmartMotion,
    kTopicFireSpot,
    kTopicSmokeFlame,
    kTopicSmoker,
    kTopicObjectDetection,
    kTopicLicensePlate,
};
static_assert(std::size(kEventTopics) == 20);

// Element names, attribute names and attribute values used in the metadata XML.
const char* const kMetadataXmlNames[] = {
    kXmlMetadataStream,
    kXmlEvent,
    kXmlNotificationMessage,
    kXmlTopic,
    kXmlMessage,
    kXmlPropertyOperation,
    kXmlChanged,
    kXmlSource,
    kXmlData,
    kXmlKey,
    kXmlSimpleItem,
    kXmlElementItem,
    kXmlName,
    kXmlValue,
    kXmlVideoSource,
    kXmlVideoSourceConfigurationToken,
    kXmlObjectId,
    kXmlClassTypes,
    kXmlState,
    kXmlCount,
    kXmlTimeStamp,
    kXmlSince,
    kXmlIsInside,
    kXmlIsObjectsAccess,
    kXmlIsOutSide,
    kXmlIsOutsize,
    kXmlIsOverLimit,
    kXmlIsFalling,
    kXmlIsFighting,
    kXmlIsRunning,
    kXmlVideoAnalytics,
    kXmlFrame,
    kXmlObject,
    kXmlObjectTree,
    kXmlDelete,
    kXmlAppearance,
    kXmlShape,
    kXmlBoundingBox,
    kXmlLeft,
    kXmlTop,
    kXmlRight,
    kXmlBottom,
    kXmlClass,
    kXmlType,
    kXmlLikelihood,
    kXmlImage,
    kXmlLabel,
    kXmlRectangle,
};
static_assert(std::size(kMetadataXmlNames) == 48);

// Object class names read from metadata.
const char* const kObjectClassNames[] = {
    kClassHuman,
    kClassHumanFace,
    kClassFace,
    kClassPerson,
    kClassVehicle,
    kClassCar,
    kClassBus,
    kClassTruck,
    kClassMotorcycle,
    kClassLicensePlate,
};
static_assert(std::size(kObjectClassNames) == 10);

// Attribute names for plates and vehicles.
const char* const kObjectAttributeNames[] = {
    kAttrLicensePlateInfo,
    kAttrLicensePlateLabel,
    kAttrPlateNumber,
    kAttrVehicleInfo,
    kAttrVehicleBrand,
    kAttrBrand,
    kAttrVehicleColor,
    kAttrColor,
    kAttrColorCluster,
    kAttrColorName,
    kAttrVehicleType,
    kAttrVehicleOrientation,
};
static_assert(std::size(kObjectAttributeNames) == 12);

// One array seen as a begin/end pointer pair, so arrays of different sizes fit in one table; the
// name serves only in failure messages.
struct Group
{
    const char* name;
    const char* const* begin;
    const char* const* end;
};

// #array turns the array's identifier into its name string.
#define GROUP(array) Group{#array, std::begin(array), std::end(array)}

// Order matters: groupShapes picks groups by index 1, 3, 4, 6 and 8.
const Group kGroups[] = {
    GROUP(kRuleNames), GROUP(kEventTypeIds), GROUP(kEventStateSuffixes), GROUP(kSettingNames),
    GROUP(kSettingSuffixes), GROUP(kFigureKeys), GROUP(kFigureColors), GROUP(kCameraParamKeys),
    GROUP(kEventTopics), GROUP(kMetadataXmlNames), GROUP(kObjectClassNames),
    GROUP(kObjectAttributeNames),
};

TEST(CommonConstants, everyValueOnceExceptLeftAndRight)
{
    std::map<std::string, int> occurrences;
    int total = 0;
    for (const auto& group: kGroups)
    {
        for (auto it = group.begin; it != group.end; ++it)
        {
            // Keyed by text, not by pointer, so two constants with equal text count as one value
            // seen twice.
            ++occurrences[*it];
            ++total;
        }
    }
    // 287 is the sum of the twelve array sizes: 19 + 22 + 2 + 30 + 38 + 9 + 5 + 72 + 20 + 48 + 10
    // + 12.
    EXPECT_EQ(total, 287);
    for (const auto& [value, count]: occurrences)
    {
        const int expected = (value == "left" || value == "right") ? 2 : 1;
        EXPECT_EQ(count, expected) << '"' << value << '"';
    }
}

TEST(CommonConstants, groupShapes)
{
    // Reports each offending value with its group's name rather than stopping at the first.
    const auto all = [](const Group& group, auto predicate)
        {
            for (auto it = group.begin; it != group.end; ++it)
                EXPECT_TRUE(predicate(std::string_view(*it))) << group.name << ": " << *it;
        };
    const auto startsWith = [](std::string_view text, std::string_view prefix)
        { return text.substr(0, prefix.size()) == prefix; };

    all(kGroups[1], [&](std::string_view v)
        { return startsWith(v, "intelligent.") || startsWith(v, "advancedIntelligent.") || startsWith(v, "event."); });
    all(kGroups[4], [&](std::string_view v) { return startsWith(v, "."); });
    all(kGroups[6], [&](std::string_view v) { return v.size() == 7 && v[0] == '#'; });
    all(kGroups[8], [&](std::string_view v) { return startsWith(v, "tns1:RuleEngine/"); });
    // Only the first 18 setting names, the report switches; the rest are not checked here.
    for (auto it = kGroups[3].begin; it != kGroups[3].begin + 18; ++it)
    {
        const std::string_view v(*it);
        // The last seven characters must be ".enable", which is seven characters long.
        EXPECT_TRUE(startsWith(v, "event.") && v.substr(v.size() - 7) == ".enable") << v;
    }
}

TEST(CommonConstants, valuesAsTheCamerasAndTheHostSpellThem)
{
    // Each value is compared with the exact text the cameras and the host use, so any change to
    // its spelling fails here; "left" is checked under both of its constants.
    const struct { const char* constant; const char* expected; } cases[] = {
        {kSettingThermalTemperatureDiff, "thermal.temperatueDiff"},
        {kSettingThermalTemperatureRise, "thermal.temperatueRise"},
        {kTopicNoParking, "tns1:RuleEngine/NoParkingDetector/Illegimate"},
        {kSuffixAlarmThreshold, ".alarmshould"},
        {kSuffixIntervalTwelveHours, ".interval.twehour"},
        {kXmlIsOutsize, "IsOutsize"},
        {kXmlIsOutSide, "IsOutSide"},
        {kRuleAreaPeopleDetect, "Area People Detect"},
        {kEventTypeQueLen, "intelligent.quelen"},
        {kSettingReportQueLen, "event.queLen.enable"},
        {kEventTypeFlameSmoke, "advancedIntelligent.flameSmoke"},
        {kSettingReportSmokeFlame, "event.smokeFlame.enable"},
        {kParamNextPointUrl, "next_pointURL"},
        {kParamRegionType, "RegionType"},
        {kFigureDirectionLeft, "left"},
        {kXmlLeft, "left"},
    };
    for (const auto& c: cases)
        EXPECT_STREQ(c.constant, c.expected);
}

} // namespace
} // namespace nx::vms_server_plugins::analytics
