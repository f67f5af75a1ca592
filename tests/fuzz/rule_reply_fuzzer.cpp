// Camera replies to the parameter and limits reads of every rule of the intelligent and
// advanced collections (whatever rules they hold), as a device agent's collection asks for them:
// limits first, then parameters, from a loopback camera; then the rule's settings-model
// section and its current values, and, when the input asks, its set request from those values.
//
// Input: one byte choosing the rule, one byte of switches (bit 0: write the values back), then
// the limits reply; "\n--8<--\n" starts the parameters reply and then the set reply.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nx/kit/json.h>
#include <nx/vms_server_plugins/analytics/advanced_intelligent_analysis/advanced_intelligent_setting_collection.h>
#include <nx/vms_server_plugins/analytics/intelligent_analysis/intelligent_setting_collection.h>

#include "fuzz_support.h"

using namespace kx::fuzz;
using namespace nx::vms_server_plugins::analytics;

namespace {

/** Figures a rule may hold; a settings model that offers more would index past them. */
constexpr double kMaxFigures = 8;

struct Replies
{
    std::string ability;
    std::string parameters;
    std::string set = "OK";
};

Replies& replies()
{
    static Replies value;
    return value;
}

LoopbackCamera& camera()
{
    static auto* value = new LoopbackCamera(
        [](const LoopbackCamera::Request& request)
        {
            const auto& current = replies();
            const auto type = request.target.find("&type=");
            const auto typeEnd = request.target.find('&', type + 1);
            const std::string typeName = type == std::string::npos ? std::string()
                : request.target.substr(type + 6, typeEnd == std::string::npos ? std::string::npos : typeEnd - type - 6);
            if (request.target.find("action=set") != std::string::npos)
                return LoopbackCamera::Reply{200, current.set, {}};
            const bool isAbility = typeName.size() >= 7 && typeName.compare(typeName.size() - 7, 7, "Ability") == 0;
            return LoopbackCamera::Reply{200, isAbility ? current.ability : current.parameters, {}};
        });
    return *value;
}


/** One fresh builder per rule of both collections, made the way the collections make them. */
size_t ruleCount()
{
    static const size_t count = intelligent_analysis::IntelligentSettingCollection::makeBuilders().size()
        + advanced_intelligent_analysis::AdvancedIntelligentSettingCollection::makeBuilders().size();
    return count;
}

std::unique_ptr<intelligentEventSetting> makeBuilder(size_t index)
{
    auto builders = intelligent_analysis::IntelligentSettingCollection::makeBuilders();
    for (auto& builder: advanced_intelligent_analysis::AdvancedIntelligentSettingCollection::makeBuilders())
        builders.push_back(std::move(builder));
    return std::move(builders.at(index % builders.size()));
}

void checkModel(const nx::kit::Json& value, const std::string& section)
{
    if (value.is_number() && !std::isfinite(value.number_value()))
        fail("settings model holds a number that is not finite", section);
    if (value.is_array())
    {
        for (const auto& item: value.array_items())
            checkModel(item, section);
    }
    if (value.is_object())
    {
        if (value["type"].string_value() == "Repeater")
        {
            const double count = value["count"].number_value();
            if (count < 0 || count > kMaxFigures)
                fail("settings model offers more figures than a rule holds", section);
        }
        for (const auto& [key, item]: value.object_items())
            checkModel(item, section);
    }
}

void checkSection(const std::string& section)
{
    if (section.empty())
        return;
    std::string error;
    const auto model = nx::kit::Json::parse("[" + rule_settings::joinBuilderTexts({section}) + "]", error);
    if (!error.empty())
        fail("settings-model section is not JSON after camera replies: " + error, section);
    checkModel(model, section);
}

void checkValues(const SettingsMap& values)
{
    for (const auto& [key, value]: values)
    {
        if (value.empty() || (value.front() != '{' && value.front() != '['))
            continue;
        std::string error;
        nx::kit::Json::parse(value, error);
        if (!error.empty())
            fail("setting value of camera figures is not JSON", key + " = " + value);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static CheckedLog log;
    beginInput(data, size);
    auto& cam = camera();
    const size_t rule = data[0] % ruleCount();
    const bool writeBack = (data[1] & 1) != 0;
    const auto parts = splitAt(std::string_view(reinterpret_cast<const char*>(data + 2), size - 2), "\n--8<--\n");
    replies() = Replies{parts[0], parts.size() > 1 ? parts[1] : std::string(),
        parts.size() > 2 ? parts[2] : std::string("OK")};

    auto builder = makeBuilder(rule);
    DeviceConnectionInfo connection;
    connection.host = "127.0.0.1";
    connection.port = cam.port();
    connection.channel = 1;
    connection.login = "admin";
    connection.password = kSecret();
    builder->setDeviceInfo(connection);

    std::string errorText;
    builder->postGetAbilityReqCommand(errorText);
    builder->postGetReqCommand(errorText);

    checkSection(builder->getSettingSection());
    SettingsMap values;
    builder->getCurrentSetting(values);
    checkValues(values);
    if (writeBack)
        builder->applyCurrentSetting(values, errorText);
    return 0;
}
