#pragma once

// Settings-model texts of a rule: report switch, manifest entry and Section. Every text ends
// with its closing brace, a comma and a line break, so that a collection can join them.

#include <string>
#include <vector>

#include "rule_descriptor.h"

namespace nx::vms_server_plugins::analytics::rule_settings {

/** The text as a JSON string literal. */
std::string jsonString(const std::string& text);

/** "range" and "itemCaptions" of the output-channel CheckBoxGroup, without braces. */
std::string makeOutputChannelChoices(const std::string& prefix, bool dual);

std::string makeReportSwitchItem(const RuleDescriptor& descriptor);
std::string makeEventTypeEntry(const RuleDescriptor& descriptor);

std::string makeCheckBox(const std::string& caption, const std::string& name);
std::string makeSpinBox(
    const std::string& caption, const std::string& name, int defaultValue, int minValue, int maxValue);
std::string makeLimitTypeComboBox(const std::string& prefix);
/** A CheckBox whose change the host reports at once ("isActive"). */
std::string makeActiveCheckBox(const std::string& caption, const std::string& name);
std::string makeBanner(const std::string& text);
/** A ComboBox of prefix + suffix choices; the first is the default. */
std::string makeChoiceComboBox(
    const std::string& caption, const std::string& prefix, const char* suffix, Table<Choice> choices);
std::string makeOutputChannelGroup(const RuleDescriptor& descriptor, int alarmOutCount);
std::string makeGroupBox(const std::string& caption, const std::vector<std::string>& items);

struct RegionFigureKind;

/** The Repeater of a region figure kind: count copies of its template ("Polygon #"). */
std::string makeFigureRepeater(const std::string& prefix, const RegionFigureKind& kind, int count);

/**
 * The Repeater of lines: count copies of the "Line #" template, each line with exactly two
 * points; allowedDirections is "any" or "one"; description (null: none) goes on the template.
 */
std::string makeLineRepeater(const std::string& prefix, int count, const char* allowedDirections,
    const char* description);

/**
 * The rule's Section: its GroupBox with the figure Repeater, the "Config" group and the
 * "Action" group, the two groups holding the descriptor's host settings in table order.
 */
std::string makeSection(
    const RuleDescriptor& descriptor, const std::string& figureRepeater, const RuleValues& values);

} // namespace nx::vms_server_plugins::analytics::rule_settings
