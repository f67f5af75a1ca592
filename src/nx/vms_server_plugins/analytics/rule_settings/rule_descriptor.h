#pragma once

// What one rule is, as data: its texts, its camera keys and host settings in order, and the
// small ways in which rules differ. The shared base (rule_settings_builder.h) does the rest.

#include <array>
#include <cstddef>
#include <string>

#include <nx/vms_server_plugins/analytics/common/region_query.h>

namespace nx::vms_server_plugins::analytics::rule_settings {

// kMaxRegions and kMaxScheduleEntries come with the records (region_query.h).
inline constexpr int kMaxPoints = kMaxPolygonPoints;
inline constexpr int kMaxExtraValues = 6;

/** The rule's camera values, as the last camera read or host settings left them. */
struct RuleValues
{
    int maxRegionNum = 8;
    int alarmOutCount = 2;

    bool enableFlag = false;
    bool alarmOut = false;
    bool alarmOut2 = false;
    bool alarmRecord = false;
    bool alarmSMTP = false;
    bool alarmFTP = false;
    bool alarmLED = false;
    bool alarmSound = false;
    bool alarmSnap = false;
    // Only a camera read or the host's limit type sets these; "close" until then.
    bool targetTypeEnable = false;
    int targetType = 0;
    int alarmInterval = 1;
    int sensitivity = 1;

    /** Values of the rule's own keys (descriptor's extraDefaults give their start). */
    std::array<int, kMaxExtraValues> extra{};

    int weekDayCount = 0;
    std::array<ScheduleEntry, kMaxScheduleEntries> schedule{};
};

/** One member of RuleValues: a flag, a number, or a slot of `extra`. */
struct ValueRef
{
    bool RuleValues::* flag = nullptr;
    int RuleValues::* number = nullptr;
    int extraIndex = -1;
    bool extraIsFlag = false;

    bool isFlag() const { return flag != nullptr || (extraIndex >= 0 && extraIsFlag); }
    int get(const RuleValues& values) const;
    void set(RuleValues& values, int value) const;
};

inline ValueRef flagValue(bool RuleValues::* member) { ValueRef r; r.flag = member; return r; }
inline ValueRef numberValue(int RuleValues::* member) { ValueRef r; r.number = member; return r; }
inline ValueRef extraNumber(int index) { ValueRef r; r.extraIndex = index; return r; }
inline ValueRef extraFlag(int index)
{
    ValueRef r;
    r.extraIndex = index;
    r.extraIsFlag = true;
    return r;
}

/** A read-only view of a static table. */
template<typename T>
struct Table
{
    const T* items = nullptr;
    std::size_t count = 0;

    Table() = default;
    template<std::size_t N>
    Table(const T (&array)[N]): items(array), count(N) {}

    const T* begin() const { return items; }
    const T* end() const { return items + count; }
    bool empty() const { return count == 0; }
};

enum class CameraWrite
{
    always,
    whenDualOutput, //< Only when the camera has more than one alarm output.
    never, //< Read from the camera, never written.
};

/** One key of the camera's parameter reply and set request (set request order). */
struct CameraKey
{
    const char* key;
    ValueRef value;
    CameraWrite write = CameraWrite::always;
};

enum class SettingKind
{
    flag, //< CheckBox, "true"/"false".
    number, //< SpinBox, decimal.
    limitType, //< ComboBox of the four limit types; targetTypeEnable and targetType.
    outputChannel, //< CheckBoxGroup of the alarm outputs; alarmOut and alarmOut2.
};

enum class ModelGroup
{
    config,
    action,
    hidden, //< Read and reported, not shown in the Section.
};

/** One host setting: prefix + suffix. Section items appear in table order within a group. */
struct HostSetting
{
    const char* suffix;
    SettingKind kind;
    ValueRef value; //< Unused by limitType and outputChannel.
    ModelGroup group;
    const char* caption;
    int defaultValue = 0; //< SpinBox default (CheckBoxes default to false).
    int minValue = 0;
    int maxValue = 0;
};

enum class ErrorUpdate { append, replace };
enum class DecidingStateItem { first, last };

struct RuleDescriptor
{
    // Identity.
    const char* logPrefix = ""; //< The rule's source file name: "[<logPrefix>] ...".
    const char* className = ""; //< Names the class in log texts.
    const char* prefix = ""; //< Setting-name prefix.
    const char* caption = ""; //< Report switch, Section and its GroupBox.
    const char* reportSwitch = "";
    bool reportSwitchDefault = true; //< The model's default; every builder starts reporting.
    const char* eventTypeId = "";
    const char* sectionPrefix = ""; //< "intelligent." or "advancedIntelligent.".
    const char* eventTypeEntryIndent = "                "; //< Before the manifest entry.

    // Camera requests.
    const char* paramType = "";
    const char* abilityType = "";
    const char* setType = "";
    const char* getLabel = "";
    const char* abilityLabel = "";
    const char* setLabel = "";

    // Figures.
    const char* figureColor = "";

    // Notifications.
    const char* topic = "";
    Table<const char*> stateItems; //< Names of the state item (compared as topics are).
    const char* eventCaption = ""; //< Caption before ":STARTED"/":FINISHED".

    // Tables.
    Table<CameraKey> cameraKeys;
    Table<HostSetting> hostSettings;
    std::array<int, kMaxExtraValues> extraDefaults{};

    // Where rules differ.
    ErrorUpdate setTransportFailure = ErrorUpdate::replace;
    bool abilityErrorWithdrawsRule = false;
    bool logAppliedValues = false;
    bool logRequests = false; //< Logs each parameter read and set request with its reply.
    bool sendSchedule = true;
    bool checkPropertyOperation = true;
    DecidingStateItem decidingStateItem = DecidingStateItem::last;
    bool readAllDataItems = true; //< False: only the first Data item is looked at.
    bool logKeyObjectId = true; //< "ObjectId" of the Key element.
    bool logDataObjectId = true; //< "ObjectId" items of Data.
    bool logClassTypes = true;
    bool logStateValue = false; //< "parse state:" + value.
    const char* notificationOfferedLog = nullptr; //< Logged for every notification offered.
    const char* topicMatchedLog = nullptr; //< A line logged once the topic has matched.

    // Settings-model fragments, made once from the prefix (makeOutputChannelChoices).
    std::string singleOutputChannelChoices;
    std::string dualOutputChannelChoices;
};

/** Fills the descriptor's output-channel fragments from its prefix; returns it. */
RuleDescriptor finishDescriptor(RuleDescriptor descriptor);

} // namespace nx::vms_server_plugins::analytics::rule_settings
