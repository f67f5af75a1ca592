#pragma once

// What one rule is, as data: its texts, its camera keys and host settings in order, and the
// small ways in which rules differ. The shared base (rule_settings_builder.h) does the rest.

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nx/vms_server_plugins/analytics/common/region_query.h>

namespace nx::vms_server_plugins::analytics::rule_settings {

// kMaxRegions and kMaxScheduleEntries come with the records (region_query.h).
inline constexpr int kMaxPoints = kMaxPolygonPoints;
/** The camera's alarm outputs that a rule can drive (alarmOut, alarmOut2). */
inline constexpr int kMaxAlarmOutputs = 2;

/** A value of a rule's own camera key, kept by its name (the key, as a rule). */
struct OwnValue
{
    const char* name;
    int defaultValue = 0;
};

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

    /** Values of the rule's own keys by name; the descriptor's ownValues give their start. */
    std::vector<std::pair<std::string, int>> own;

    int weekDayCount = 0;
    std::array<ScheduleEntry, kMaxScheduleEntries> schedule{};

    /** The own value of that name; 0 when the rule has none. */
    int ownValue(const char* name) const;
    /** Sets the own value of that name, adding it when the rule had none (nothing is lost). */
    void setOwnValue(const char* name, int value);
};

/** One member of RuleValues: a flag, a number, or a named own value. */
struct ValueRef
{
    bool RuleValues::* flag = nullptr;
    int RuleValues::* number = nullptr;
    const char* ownName = nullptr;
    bool ownIsFlag = false;

    bool isFlag() const { return flag != nullptr || (ownName != nullptr && ownIsFlag); }
    bool isSet() const { return flag != nullptr || number != nullptr || ownName != nullptr; }
    int get(const RuleValues& values) const;
    void set(RuleValues& values, int value) const;
    /** Whether both name the same member. */
    bool operator==(const ValueRef& other) const;
};

constexpr ValueRef flagValue(bool RuleValues::* member) { return {member, nullptr, nullptr, false}; }
constexpr ValueRef numberValue(int RuleValues::* member) { return {nullptr, member, nullptr, false}; }
constexpr ValueRef ownNumber(const char* name) { return {nullptr, nullptr, name, false}; }
constexpr ValueRef ownFlag(const char* name) { return {nullptr, nullptr, name, true}; }

/** A read-only view of a static table. */
template<typename T>
struct Table
{
    const T* items = nullptr;
    std::size_t count = 0;

    Table() = default;
    template<std::size_t N>
    Table(const T (&array)[N]): items(array), count(N) {}
    Table(const T* first, std::size_t size): items(first), count(size) {}

    const T* begin() const { return items; }
    const T* end() const { return items + count; }
    bool empty() const { return count == 0; }
};

/** Rows of several tables, in order: shared fragments and a rule's own rows in one table. */
template<typename T>
std::vector<T> composeTables(std::initializer_list<Table<T>> parts)
{
    std::vector<T> result;
    for (const Table<T>& part: parts)
        result.insert(result.end(), part.begin(), part.end());
    return result;
}

enum class CameraWrite
{
    always,
    whenDualOutput, //< Only when the camera has more than one alarm output.
    whileFlagOn, //< Only while the key's condition flag is on.
};

/** One key of the camera's parameter reply and set request (set request order). */
struct CameraKey
{
    const char* key;
    ValueRef value;
    CameraWrite write = CameraWrite::always;
    ValueRef condition{}; //< The flag of CameraWrite::whileFlagOn.
};

enum class SettingKind
{
    flag, //< CheckBox, "true"/"false".
    number, //< SpinBox, decimal.
    limitType, //< ComboBox of the four limit types; targetTypeEnable and targetType.
    outputChannel, //< CheckBoxGroup of the alarm outputs; alarmOut and alarmOut2.
    choice, //< ComboBox of a table of choices, each standing for a camera code.
    activeSwitch, //< CheckBox ("isActive") whose change shows or hides the numbers it switches.
    banner, //< An information line of the Section; no value.
};

/** One choice of a ComboBox: prefix + suffix stands for the camera's code. */
struct Choice
{
    const char* suffix;
    const char* caption;
    int code;
};

enum class ModelGroup
{
    config,
    action,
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

    Table<Choice> choices{}; //< choice: the first is the model's default.
    int choiceFallback = 0; //< choice: the code of a host value that is none of the choices.
    /**
     * A number present only while this flag is on: shown then, and read or reported only when
     * the host's values hold its name (never added to them).
     */
    ValueRef presentWhile{};
    /** When set, the SpinBox's default and minimum are lowValue's, its maximum highValue's. */
    ValueRef lowValue{};
    ValueRef highValue{};
};

// Rows that many rules share, composed into their tables with composeTables; each is one piece,
// so that a rule takes exactly the rows it has.

/** enableFlag, alarmInterval and sensitivity: the first keys of most rules. */
Table<CameraKey> basicCameraKeys();
/** enableFlag, the first key of every rule. */
Table<CameraKey> enableCameraKey();
Table<CameraKey> alarmIntervalCameraKey();
Table<CameraKey> sensitivityCameraKey();
/** targetTypeEnable and targetType. */
Table<CameraKey> limitTypeCameraKeys();
/** alarmSnap, written after alarmLED by the rules that take a snapshot. */
Table<CameraKey> snapshotCameraKey();

/** The alarm interval's range in seconds, as the camera takes it. */
inline constexpr int kAlarmIntervalMin = 1;
inline constexpr int kAlarmIntervalMax = 1800;
/** The usual sensitivity scale, and the percent scale of the rules that take a percentage. */
inline constexpr int kSensitivityMax = 5;
inline constexpr int kPercentScale = 100;

/** "Enable", "Alarm Interval(1-1800S)" and "Sensitivity" (1 to 5) of the "Config" group. */
Table<HostSetting> basicConfigSettings();
/** The "Enable" CheckBox of the "Config" group. */
Table<HostSetting> enableSetting();
/** "Alarm Interval(1-1800S)" of the "Config" group. */
Table<HostSetting> alarmIntervalSetting();
/** "Sensitivity" of the "Config" group, 1 to kSensitivityMax. */
Table<HostSetting> sensitivitySetting();
/** "Sensitivity" of the "Config" group as a percentage, 1 to kPercentScale. */
Table<HostSetting> percentSensitivitySetting();
/** The "LimitType" ComboBox of the "Config" group. */
Table<HostSetting> limitTypeSetting();
/** The "Snapshot" CheckBox, last of the "Action" group. */
Table<HostSetting> snapshotSetting();

HostSetting choiceSetting(const char* suffix, ValueRef value, const char* caption,
    Table<Choice> choices, int fallback);
HostSetting activeSwitch(const char* suffix, ValueRef value, const char* caption);
HostSetting banner(const char* text);
/** A SpinBox present only while flag is on, with a fixed range. */
HostSetting numberWhileOn(const char* suffix, ValueRef value, const char* caption, ValueRef flag,
    int defaultValue, int minValue, int maxValue);
/** A SpinBox present only while flag is on, its range (and default, the low end) the camera's. */
HostSetting numberWhileOn(const char* suffix, ValueRef value, const char* caption, ValueRef flag,
    ValueRef low, ValueRef high);

/** The camera keys alarmOut to alarmLED that every rule writes after its own (alarmOut2 only
 *  with two outputs). */
Table<CameraKey> alarmCameraKeys();

/** The host settings "Output Channel" to "FTP Upload" of every rule's "Action" group. */
Table<HostSetting> actionHostSettings();

/** How an error text takes a failure's text. */
enum class ErrorUpdate { append, replace };

/** Which Data items of a notification are looked at, and so which state item decides. */
enum class DataWalk
{
    firstItemOnly, //< Only the first item; it decides when it is a state item.
    untilStateItem, //< Items up to the first state item, which decides.
    allItems, //< Every item; the last state item decides.
};

/** How the schedule list of a parameter reply is read. */
enum class ScheduleReply
{
    /** No entry until "weekDayBegin" or "next_weekDayURL" names one; a cursor at or past
     *  "weekDayCount" stops the read. */
    namedCursorCounted,
    /** The first entry from the start; cursors are not tested against the count, and a
     *  cursor below 1 names no entry (its fields are passed over). */
    firstEntryUncounted,
};

/** A Data item that is logged with its label. */
struct LoggedItem
{
    const char* name;
    const char* label;
};

/** Log lines of the notification walk that some rules write and others do not. */
struct NotificationLogs
{
    bool keyObjectId = false; //< "parse objectId:" for the ObjectId of the Key element.
    bool dataObjectId = true; //< "parse objectId:" for ObjectId items of Data.
    bool classTypes = true; //< "parse ClassType:".
    bool stateValue = false; //< stateLabel + value.
    const char* stateLabel = "parse state:";
    /** Data items that are only logged: their label + value. */
    Table<LoggedItem> items{};
    const char* topicMatched = nullptr; //< A line once the topic is the rule's.
};

struct RuleDescriptor
{
    // Identity.
    std::string logPrefix; //< The rule's source file name: "[<logPrefix>] ...".
    const char* className = ""; //< Names the class in log texts.
    const char* prefix = ""; //< Setting-name prefix.
    const char* caption = ""; //< Report switch, Section and its GroupBox.
    const char* reportSwitch = "";
    /** The model's default (the collection's); every builder starts reporting. */
    bool reportSwitchDefault = true;
    const char* eventTypeId = "";
    const char* sectionPrefix = ""; //< The collection's: "intelligent." or "advancedIntelligent.".

    // Camera requests.
    const char* paramType = "";
    const char* abilityType = "";
    // finishDescriptor derives those left empty: the set type is the parameter type, and the
    // labels are "Get"/"Set" + the type with a capital + ":".
    std::string setType;
    std::string getLabel;
    std::string abilityLabel;
    std::string setLabel;

    // Figures.
    const char* figureColor = "";

    // Notifications.
    const char* topic = "";
    Table<const char*> stateItems; //< Names of the state item (compared as topics are).
    std::string eventCaption; //< Caption before ":STARTED"/":FINISHED"; the prefix if empty.

    // Tables (composeTables: the shared fragments and the rule's own rows).
    std::vector<CameraKey> cameraKeys;
    std::vector<HostSetting> hostSettings;
    Table<OwnValue> ownValues; //< The rule's own values with their start.
    Table<CameraKey> abilityKeys; //< The rule's own limits in the limits reply (numbers).

    // Errors and logs.
    ErrorUpdate setTransportFailure = ErrorUpdate::replace; //< "Post Set Request Fail".
    ErrorUpdate setReplyFailure = ErrorUpdate::append; //< The set label and a refused reply.
    bool logAppliedValues = false;
    NotificationLogs notificationLogs;

    // Camera reply and set request.
    ScheduleReply scheduleReply = ScheduleReply::namedCursorCounted;

    // Notifications.
    bool checkPropertyOperation = true;
    DataWalk dataWalk = DataWalk::allItems;
    /** "ClassTypes" items go to the object-attribute reader. */
    bool classTypesToObjectParser = false;

    // Settings-model fragments, made once from the prefix (makeOutputChannelChoices).
    std::string singleOutputChannelChoices;
    std::string dualOutputChannelChoices;
};

/**
 * Whether the camera's parameters carry the setting's values. One they do not (the smoker's
 * sensitivity) stays on the host side alone: the camera neither receives nor supplies it.
 */
bool cameraHolds(const RuleDescriptor& descriptor, const HostSetting& setting);

/**
 * A descriptor of a collection's rule: its Sections named with sectionPrefix, its report
 * switch's default, and its log prefix the base name of sourceFile (the rule's __FILE__).
 */
RuleDescriptor collectionRule(
    std::string_view sourceFile, const char* sectionPrefix, bool reportSwitchDefault);

/** Derives what the descriptor leaves empty, and makes its output-channel fragments. */
RuleDescriptor finishDescriptor(RuleDescriptor descriptor);

} // namespace nx::vms_server_plugins::analytics::rule_settings
