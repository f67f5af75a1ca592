#pragma once

// The host event for each kind of temperature alarm and its state: row alarmIndex * 2 is the
// alarm starting, row alarmIndex * 2 + 1 the alarm finishing.
//
// Everything here is constexpr, so the table is complete before any host call, whatever the
// order of static initialisation, and needs no lock to be read from any thread.

#include <array>
#include <cstddef>
#include <string_view>

namespace nx::vms_server_plugins::analytics {

inline constexpr char kThermalTemperatureDiffWarn[] = "thermal.temperature_diff_warn";
inline constexpr char kThermalTemperatureDiff[] = "thermal.temperature_diff";
inline constexpr char kThermalThresholdWarn[] = "thermal.threshold_warn";
inline constexpr char kThermalThreshold[] = "thermal.threshold";
/** No camera topic leads to it: kept so that the rows stay indexed by alarm kind. */
inline constexpr char kThermalSectionWarn[] = "thermal.section_warn";
inline constexpr char kThermalSection[] = "thermal.section";
inline constexpr char kThermalTemperatureRiseWarn[] = "thermal.temperature_rise_warn";
inline constexpr char kThermalTemperatureRise[] = "thermal.temperature_rise";

struct ThermalEventRecord
{
    constexpr ThermalEventRecord(
        std::string_view typeId_,
        std::string_view caption_,
        std::string_view description_,
        int state_,
        std::string_view extraText_)
        :
        typeId(typeId_),
        caption(caption_),
        description(description_),
        extraText(extraText_),
        state(state_)
    {
    }

    std::string_view typeId;
    std::string_view caption;
    std::string_view description;
    /** The event's fourth text; empty in every row. */
    std::string_view extraText;
    /** 0: the alarm starts; 1: it finishes. */
    int state;
};

inline constexpr int kThermalAlarmKindCount = 8;

// The captions are whole texts, as the host's users already know them ("Threshould" included).
inline constexpr std::array<ThermalEventRecord, kThermalAlarmKindCount * 2> thermalEventTable{{
    {kThermalTemperatureDiffWarn, "Temperature Diff Warning:STARTED", "", 0, ""},
    {kThermalTemperatureDiffWarn, "Temperature Diff Warning:FINISHED", "", 1, ""},
    {kThermalTemperatureDiff, "Temperature Diff Alarm:STARTED", "", 0, ""},
    {kThermalTemperatureDiff, "Temperature Diff Alarm:FINISHED", "", 1, ""},
    {kThermalThresholdWarn, "Threshould Warning:STARTED", "", 0, ""},
    {kThermalThresholdWarn, "Threshould Warning:FINISHED", "", 1, ""},
    {kThermalThreshold, "Threshould Alarm:STARTED", "", 0, ""},
    {kThermalThreshold, "Threshould Alarm:FINISHED", "", 1, ""},
    {kThermalSectionWarn, "Section Warning:STARTED", "", 0, ""},
    {kThermalSectionWarn, "Section Warning:FINISHED", "", 1, ""},
    {kThermalSection, "Section Alarm:STARTED", "", 0, ""},
    {kThermalSection, "Section Alarm:FINISHED", "", 1, ""},
    {kThermalTemperatureRiseWarn, "Temperature Rise Warning:STARTED", "", 0, ""},
    {kThermalTemperatureRiseWarn, "Temperature Rise Warning:FINISHED", "", 1, ""},
    {kThermalTemperatureRise, "Temperature Rise Alarm:STARTED", "", 0, ""},
    {kThermalTemperatureRise, "Temperature Rise Alarm:FINISHED", "", 1, ""},
}};

} // namespace nx::vms_server_plugins::analytics
