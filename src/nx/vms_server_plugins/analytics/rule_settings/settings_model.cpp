/*
 * Builds the host's settings-model JSON by string concatenation rather than through a JSON tree.
 * Small helpers quote keys and values with jsonString and lay members out as indented objects, and
 * the public makers compose widgets from them. makeSection walks a descriptor's host settings and
 * turns each one into an item through makeSettingItem, using the rule's current values. It then
 * sorts the items into the Config and Action groups. Texts meant to be joined across rules end
 * with a comma and a line break.
 */
#include "settings_model.h"

#include <nx/kit/json.h>

#include "figure_set.h"

#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>
#include <nx/vms_server_plugins/analytics/common/numbers.h>

namespace nx::vms_server_plugins::analytics::rule_settings {

namespace {

constexpr char kEventTypeEntryIndent[] = "                ";

// Commas go only between items; an empty list gives an empty string, so an empty group prints its
// items as "[\n\n]".
std::string joinItems(const std::vector<std::string>& items)
{
    std::string result;
    for (const auto& item: items)
    {
        if (!result.empty())
            result += ",\n";
        result += item;
    }
    return result;
}

std::string member(const char* key, const std::string& jsonValue)
{
    // Only the key is quoted; the value is inserted verbatim, so callers pass it already as JSON:
    // a quoted string, a number, a literal or nested text.
    return jsonString(key) + ": " + jsonValue;
}

std::string object(const std::vector<std::string>& members)
{
    // Only each member's first line gets the four-space indent, and the last member gets no comma:
    // members a and b give "{\n    a,\n    b\n}".
    std::string result = "{\n";
    for (size_t i = 0; i < members.size(); ++i)
    {
        result += "    " + members[i];
        result += i + 1 < members.size() ? ",\n" : "\n";
    }
    return result + "}";
}

} // namespace

std::string jsonString(const std::string& text)
{
    // Dumping a Json string value gives the text in double quotes with JSON escapes, which every
    // name and caption below relies on.
    return nx::kit::Json(text).dump();
}

std::string makeOutputChannelChoices(const std::string& prefix, bool dual)
{
    const std::string first = jsonString(prefix + kSuffixOutputChannel1);
    const std::string second = jsonString(prefix + kSuffixOutputChannel2);
    // The text opens and closes with a line break because makeOutputChannelGroup appends it
    // straight after its "defaultValue": [], member. With dual false only the first channel is
    // offered, captioned "1".
    if (!dual)
    {
        return "\n\"range\": [" + first + "],\n"
            "\"itemCaptions\": {" + first + ": \"1\"}\n";
    }
    return "\n\"range\": [" + first + ", " + second + "],\n"
        "\"itemCaptions\": {" + first + ": \"1\", " + second + ": \"2\"}\n";
}

std::string makeReportSwitchItem(const RuleDescriptor& d)
{
    // Unlike makeCheckBox, the default comes from the descriptor, and the trailing ",\n" lets
    // several rules' switches be concatenated.
    return object({
        member("type", "\"CheckBox\""),
        member("caption", jsonString(d.caption)),
        member("name", jsonString(d.reportSwitch)),
        member("defaultValue", d.reportSwitchDefault ? "true" : "false"),
    }) + ",\n";
}

std::string makeEventTypeEntry(const RuleDescriptor& d)
{
    return std::string(kEventTypeEntryIndent) + "{ \"eventTypeId\": " + jsonString(d.eventTypeId)
        + " },\n";
}

std::string makeCheckBox(const std::string& caption, const std::string& name)
{
    return object({
        member("type", "\"CheckBox\""),
        member("caption", jsonString(caption)),
        member("name", jsonString(name)),
        member("defaultValue", "false"),
    });
}

std::string makeSpinBox(
    const std::string& caption, const std::string& name, int defaultValue, int minValue, int maxValue)
{
    return object({
        member("type", "\"SpinBox\""),
        member("caption", jsonString(caption)),
        member("name", jsonString(name)),
        member("defaultValue", toString(defaultValue)),
        member("minValue", toString(minValue)),
        member("maxValue", toString(maxValue)),
    });
}

std::string makeLimitTypeComboBox(const std::string& prefix)
{
    const std::string close = jsonString(prefix + kSuffixLimitTypeClose);
    const std::string personCar = jsonString(prefix + kSuffixLimitTypePersonCar);
    const std::string person = jsonString(prefix + kSuffixLimitTypePerson);
    const std::string car = jsonString(prefix + kSuffixLimitTypeCar);
    // Each value is the rule's prefix plus a suffix; the close value comes first in range and is
    // also the default.
    return object({
        member("type", "\"ComboBox\""),
        member("caption", "\"LimitType\""),
        member("name", jsonString(prefix + kSuffixLimitType)),
        member("defaultValue", close),
        member("range", "[" + close + ", " + personCar + ", " + person + ", " + car + "]"),
        member("itemCaptions", "{" + close + ": \"Close\", " + personCar + ": \"Person Or Car\", "
            + person + ": \"Person\", " + car + ": \"Car\"}"),
    });
}

std::string makeOutputChannelGroup(const RuleDescriptor& d, int alarmOutCount)
{
    // Fewer than two alarm outputs, zero and negative counts included, picks the single-channel
    // text; two or more picks the dual one. Both are prebuilt in the descriptor.
    const std::string& choices =
        alarmOutCount < 2 ? d.singleOutputChannelChoices : d.dualOutputChannelChoices;
    // Written by hand rather than through object, because choices already carries its own members
    // and line breaks.
    return "{\n"
        "    \"type\": \"CheckBoxGroup\",\n"
        "    \"caption\": \"Output Channel\",\n"
        "    \"name\": " + jsonString(std::string(d.prefix) + kSuffixOutputChannel) + ",\n"
        "    \"defaultValue\": []," + choices + "}";
}

std::string makeGroupBox(const std::string& caption, const std::vector<std::string>& items)
{
    return object({
        member("type", "\"GroupBox\""),
        member("caption", jsonString(caption)),
        member("items", "[\n" + joinItems(items) + "\n]"),
    });
}

namespace {

/** The figure setting name of a Repeater's template ("#" for the number), as JSON. */
std::string templateFigureName(const std::string& prefix, const char* settingWord)
{
    return jsonString(prefix + settingWord + "#" + kSuffixFigure);
}

/** A Repeater of count copies of a GroupBox that holds the one figure element. */
std::string makeRepeater(const std::string& figureName, const char* templateCaption,
    const char* description, const std::vector<std::string>& figureMembers, int count)
{
    std::vector<std::string> templateMembers{
        member("type", "\"GroupBox\""),
        member("caption", jsonString(templateCaption)),
    };
    // A null description leaves the member out rather than writing an empty string.
    if (description)
        templateMembers.push_back(member("description", jsonString(description)));
    // filledCheckItems gets the same quoted figureName that the single figure element inside items
    // carries as its name.
    templateMembers.push_back(member("filledCheckItems", "[" + figureName + "]"));
    templateMembers.push_back(member("items", "[\n" + object(figureMembers) + "\n]"));
    return object({
        member("type", "\"Repeater\""),
        member("count", toString(count)),
        member("template", object(templateMembers)),
    });
}

} // namespace

std::string makeFigureRepeater(const std::string& prefix, const RegionFigureKind& kind, int count)
{
    const std::string name = templateFigureName(prefix, kind.settingWord);
    std::vector<std::string> figureMembers{
        member("type", jsonString(kind.modelType)),
        member("name", name),
    };
    // Point limits, 3 up to kMaxPoints, are written only for kinds that ask for them.
    if (kind.modelPointLimits)
    {
        figureMembers.push_back(member("minPoints", "3"));
        figureMembers.push_back(member("maxPoints", toString(kMaxPoints)));
    }
    return makeRepeater(name, kind.templateCaption, nullptr, figureMembers, count);
}

std::string makeLineRepeater(const std::string& prefix, int count, const char* allowedDirections,
    const char* description)
{
    const std::string name = templateFigureName(prefix, kSuffixLine);
    // minPoints and maxPoints are both kLinePoints, so every line has exactly that many points.
    const std::string points = toString(kLinePoints);
    return makeRepeater(name, "Line #", description,
        {
            member("type", "\"LineFigure\""),
            member("name", name),
            member("minPoints", points),
            member("maxPoints", points),
            member("allowedDirections", jsonString(allowedDirections)),
        },
        count);
}

std::string makeActiveCheckBox(const std::string& caption, const std::string& name)
{
    return object({
        member("type", "\"CheckBox\""),
        member("caption", jsonString(caption)),
        member("name", jsonString(name)),
        member("isActive", "true"),
        member("defaultValue", "false"),
    });
}

std::string makeBanner(const std::string& text)
{
    return object({
        member("type", "\"Banner\""),
        member("icon", "\"info\""),
        member("text", jsonString(text)),
    });
}

std::string makeChoiceComboBox(
    const std::string& caption, const std::string& prefix, const char* suffix, Table<Choice> choices)
{
    std::string range;
    std::string captions;
    for (const Choice& choice: choices)
    {
        const std::string value = jsonString(prefix + choice.suffix);
        range += (range.empty() ? "" : ", ") + value;
        captions += (captions.empty() ? "" : ", ") + value + ": " + jsonString(choice.caption);
    }
    return object({
        member("type", "\"ComboBox\""),
        member("caption", jsonString(caption)),
        member("name", jsonString(prefix + suffix)),
        member("defaultValue",
            choices.empty() ? "\"\"" : jsonString(prefix + choices.begin()->suffix)),
        member("range", "[" + range + "]"),
        member("itemCaptions", "{" + captions + "}"),
    });
}

namespace {

/** The model item of one host setting; empty for a number hidden while its switch is off. */
std::string makeSettingItem(
    const RuleDescriptor& d, const HostSetting& setting, const RuleValues& values)
{
    const std::string name = std::string(d.prefix) + setting.suffix;
    switch (setting.kind)
    {
        case SettingKind::flag:
            return makeCheckBox(setting.caption, name);
        case SettingKind::number:
            // A number is left out while its presentWhile value reads zero; an unset presentWhile
            // keeps it shown. The empty text tells makeSection to skip it.
            if (setting.presentWhile.isSet() && setting.presentWhile.get(values) == 0)
                return {};
            // With both bounds taken from the values, low serves as default and minimum: low 5 and
            // high 30 give default 5 in a 5 to 30 range. Otherwise the table's fixed default and
            // range apply.
            if (setting.lowValue.isSet() && setting.highValue.isSet())
            {
                const int low = setting.lowValue.get(values);
                return makeSpinBox(setting.caption, name, low, low, setting.highValue.get(values));
            }
            return makeSpinBox(setting.caption, name,
                setting.defaultValue, setting.minValue, setting.maxValue);
        case SettingKind::choice:
            return makeChoiceComboBox(setting.caption, d.prefix, setting.suffix, setting.choices);
        case SettingKind::activeSwitch:
            return makeActiveCheckBox(setting.caption, name);
        case SettingKind::banner:
            return makeBanner(setting.caption);
        case SettingKind::limitType:
            return makeLimitTypeComboBox(d.prefix);
        case SettingKind::outputChannel:
            return makeOutputChannelGroup(d, values.alarmOutCount);
    }
    // Reached only for a kind outside the listed cases; the empty text makes makeSection drop the
    // setting.
    return {};
}

} // namespace

std::string makeSection(
    const RuleDescriptor& d, const std::string& figureRepeater, const RuleValues& values)
{
    std::vector<std::string> config;
    std::vector<std::string> action;
    for (const HostSetting& setting: d.hostSettings)
    {
        std::string item = makeSettingItem(d, setting, values);
        if (item.empty())
            continue;
        // A setting whose group is neither config nor action is built but placed nowhere.
        if (setting.group == ModelGroup::config)
            config.push_back(std::move(item));
        else if (setting.group == ModelGroup::action)
            action.push_back(std::move(item));
    }

    std::vector<std::string> ruleItems;
    // An empty figure repeater is left out, while both groups are always added, even when empty.
    if (!figureRepeater.empty())
        ruleItems.push_back(figureRepeater);
    ruleItems.push_back(makeGroupBox("Config", config));
    ruleItems.push_back(makeGroupBox("Action", action));

    // The name joins sectionPrefix and prefix; the single item is a GroupBox captioned with the
    // rule's caption.
    return object({
        member("type", "\"Section\""),
        member("name", jsonString(std::string(d.sectionPrefix) + d.prefix)),
        member("caption", jsonString(d.caption)),
        member("items", "[\n" + makeGroupBox(d.caption, ruleItems) + "\n]"),
    }) + ",\n";
}

} // namespace nx::vms_server_plugins::analytics::rule_settings
