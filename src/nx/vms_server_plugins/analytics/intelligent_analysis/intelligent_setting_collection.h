#pragma once

#include <nx/vms_server_plugins/analytics/rule_settings/setting_collection.h>

namespace nx::vms_server_plugins::analytics::intelligent_analysis {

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
};

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
