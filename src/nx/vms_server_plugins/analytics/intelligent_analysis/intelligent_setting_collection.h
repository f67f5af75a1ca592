#pragma once

#include <string_view>
#include <vector>

#include <nx/vms_server_plugins/analytics/common/analytics_constants.h>
#include <nx/vms_server_plugins/analytics/rule_settings/rule_settings_builder.h>
#include <nx/vms_server_plugins/analytics/rule_settings/setting_collection.h>

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

/** A rule of this collection: "intelligent." Sections, reported by default; pass __FILE__. */
rule_settings::RuleDescriptor intelligentRule(std::string_view sourceFile);

/** The intelligent-analysis rules, one builder each, in their fixed order. */
class IntelligentSettingCollection: public rule_settings::SettingCollection
{
public:
    /** Every rule, fresh: report switches on, rules supported, no camera. */
    IntelligentSettingCollection();

    /** Given builders, in the given order (tests). */
    explicit IntelligentSettingCollection(Builders builders);

    /** The rule builders in collection order. */
    static Builders makeBuilders();

    /** The rules' descriptors in collection order (the engine's event types follow them). */
    static std::vector<const rule_settings::RuleDescriptor*> descriptors();
};

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
