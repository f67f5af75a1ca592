#include "fight_setting_builder.h"

#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>

#include "behaviour_rule.h"

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

using namespace rule_settings;

namespace {

const char* const kStateItems[] = {kXmlIsFighting};

} // namespace

const RuleDescriptor& fightSettingsBuilder::ruleDescriptor()
{
    static const RuleDescriptor descriptor = makeBehaviourRuleDescriptor({
        "fight_setting_builder",
        "fightSettingsBuilder",
        kRuleFight,
        "Fight Detection",
        kSettingReportFight,
        kEventTypeFight,
        "fightDetectParam",
        "fightDetectParamAbility",
        "GetFightDetectParam:",
        "GetFightDetectParamAbility:",
        "SetFightDetectParam:",
        kTopicFight,
        kStateItems,
    });
    return descriptor;
}

fightSettingsBuilder::fightSettingsBuilder():
    RuleSettingsBuilder(ruleDescriptor(), std::make_unique<PolygonFigures>())
{
}

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
