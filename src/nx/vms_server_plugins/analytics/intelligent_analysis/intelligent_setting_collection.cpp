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
    // Each rule takes its place here as it lands, in this order: intrusion, line crossing,
    // double line crossing, multi-loitering, retrograde, people counting, enter area,
    // leave area, smart motion, illegal parking, fall, fight, running, area people limit,
    // perimeter.
    builders.push_back(std::make_unique<InstrusionSettingsBuilder>());
    builders.push_back(std::make_unique<lineCrossingSettingsBuilder>());
    builders.push_back(std::make_unique<doubleLineCrossingSettingsBuilder>());
    builders.push_back(std::make_unique<multiLoiteringSettingsBuilder>());
    builders.push_back(std::make_unique<retrogradeSettingsBuilder>());
    builders.push_back(std::make_unique<peopleCountSettingsBuilder>());
    builders.push_back(std::make_unique<enterAreaSettingsBuilder>());
    builders.push_back(std::make_unique<leaveAreaSettingsBuilder>());
    builders.push_back(std::make_unique<smartMotionSettingsBuilder>());
    builders.push_back(std::make_unique<noparkingSettingsBuilder>());
    builders.push_back(std::make_unique<fallSettingsBuilder>());
    builders.push_back(std::make_unique<fightSettingsBuilder>());
    builders.push_back(std::make_unique<runningSettingsBuilder>());
    builders.push_back(std::make_unique<quelenSettingsBuilder>());
    builders.push_back(std::make_unique<periIntrusSettingsBuilder>());
    return builders;
}

} // namespace nx::vms_server_plugins::analytics::intelligent_analysis
