/*
 * Lists the intelligent-analysis rules once, in kRules. From that list come both the builders that
 * a collection owns and the descriptors the engine reads for event types. Each entry pairs a
 * rule's descriptor getter with a factory, so adding a rule means including its header and adding
 * one entry.
 */
#include "intelligent_setting_collection.h"

#include "double_lineCrossing_setting_builder.h"
#include "enterarea_setting_builder.h"
#include "fall_setting_builder.h"
#include "fight_setting_builder.h"
#include "instrusion_setting_builder.h"
#include "leavearea_setting_builder.h"
#include "lineCrossing_setting_builder.h"
#include "multi_loitering_setting_builder.h"
#include "noparking_setting_builder.h"
#include "peopleCount_setting_builder.h"
#include "periIntrus_setting_builder.h"
#include "quelen_setting_builder.h"
#include "retrograde_setting_builder.h"
#include "running_setting_builder.h"
#include "smart_motion_setting_builder.h"

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

namespace {

// Two plain function pointers, so that the table can be constexpr.
struct RuleEntry
{
    const rule_settings::RuleDescriptor& (*descriptor)();
    std::unique_ptr<intelligentEventSetting> (*make)();
};

template<typename Rule>
constexpr RuleEntry entry()
{
    return {&Rule::ruleDescriptor,
        []() -> std::unique_ptr<intelligentEventSetting> { return std::make_unique<Rule>(); }};
}

// The collection's fixed order: of the model, the manifest and the notification offers.
constexpr RuleEntry kRules[] = {
    entry<InstrusionSettingsBuilder>(),
    entry<lineCrossingSettingsBuilder>(),
    entry<doubleLineCrossingSettingsBuilder>(),
    entry<multiLoiteringSettingsBuilder>(),
    entry<retrogradeSettingsBuilder>(),
    entry<peopleCountSettingsBuilder>(),
    entry<enterAreaSettingsBuilder>(),
    entry<leaveAreaSettingsBuilder>(),
    entry<smartMotionSettingsBuilder>(),
    entry<noparkingSettingsBuilder>(),
    entry<fallSettingsBuilder>(),
    entry<fightSettingsBuilder>(),
    entry<runningSettingsBuilder>(),
    entry<quelenSettingsBuilder>(),
    entry<periIntrusSettingsBuilder>(),
};

} // namespace

rule_settings::RuleDescriptor intelligentRule(std::string_view sourceFile)
{
    // Every rule here shares the intelligent section prefix and starts with its report switch on.
    return rule_settings::collectionRule(
        sourceFile, kEventTypeIntelligentPrefix, /*reportSwitchDefault*/ true);
}

IntelligentSettingCollection::IntelligentSettingCollection():
    SettingCollection(makeBuilders())
{
}

IntelligentSettingCollection::IntelligentSettingCollection(Builders builders):
    SettingCollection(std::move(builders))
{
}

IntelligentSettingCollection::Builders IntelligentSettingCollection::makeBuilders()
{
    Builders builders;
    // Makes fresh builders on each call; the unique pointers are then moved into the collection's
    // base.
    for (const RuleEntry& rule: kRules)
        builders.push_back(rule.make());
    return builders;
}

std::vector<const rule_settings::RuleDescriptor*> IntelligentSettingCollection::descriptors()
{
    std::vector<const rule_settings::RuleDescriptor*> result;
    // Same order as makeBuilders, so the descriptor at index i belongs to builder i.
    for (const RuleEntry& rule: kRules)
        result.push_back(&rule.descriptor());
    return result;
}

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
