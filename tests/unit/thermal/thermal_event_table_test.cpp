/*
 * Pins the thermal event table row by row: sixteen records, a STARTED and a FINISHED row for each
 * of eight type ids in a fixed order, with captions spelled exactly as the device agent emits
 * them.
 */
#include <gtest/gtest.h>

#include <nx/vms_server_plugins/analytics/thermal/thermal_event_table.h>

namespace analytics = nx::vms_server_plugins::analytics;

TEST(ThermalEventTable, SixteenRows)
{
    struct Row { const char* typeId; const char* caption; };
    const Row rows[] = {
        {"thermal.temperature_diff_warn", "Temperature Diff Warning:STARTED"},
        {"thermal.temperature_diff_warn", "Temperature Diff Warning:FINISHED"},
        {"thermal.temperature_diff", "Temperature Diff Alarm:STARTED"},
        {"thermal.temperature_diff", "Temperature Diff Alarm:FINISHED"},
        {"thermal.threshold_warn", "Threshould Warning:STARTED"},
        {"thermal.threshold_warn", "Threshould Warning:FINISHED"},
        {"thermal.threshold", "Threshould Alarm:STARTED"},
        {"thermal.threshold", "Threshould Alarm:FINISHED"},
        {"thermal.section_warn", "Section Warning:STARTED"},
        {"thermal.section_warn", "Section Warning:FINISHED"},
        {"thermal.section", "Section Alarm:STARTED"},
        {"thermal.section", "Section Alarm:FINISHED"},
        {"thermal.temperature_rise_warn", "Temperature Rise Warning:STARTED"},
        {"thermal.temperature_rise_warn", "Temperature Rise Warning:FINISHED"},
        {"thermal.temperature_rise", "Temperature Rise Alarm:STARTED"},
        {"thermal.temperature_rise", "Temperature Rise Alarm:FINISHED"},
    };
    // Asserting the size first keeps the index loop from reading past either array.
    ASSERT_EQ(analytics::thermalEventTable.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i)
    {
        const auto& record = analytics::thermalEventTable[i];
        EXPECT_EQ(record.typeId, rows[i].typeId) << i;
        EXPECT_EQ(record.caption, rows[i].caption) << i;
        // Description and extra text are empty in every row.
        EXPECT_EQ(record.description, "") << i;
        EXPECT_EQ(record.extraText, "") << i;
        // State follows the row index: even rows (STARTED) hold 0 and odd rows (FINISHED) hold 1,
        // e.g. row 7, "Threshould Alarm:FINISHED", holds 1.
        EXPECT_EQ(record.state, static_cast<int>(i % 2)) << i;
    }
}
