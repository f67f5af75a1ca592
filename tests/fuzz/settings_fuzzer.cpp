// Host setting values into the settings calls of the intelligent-analysis, advanced and event
// device agents: a fresh agent without a camera per input, then the first settings call (the
// camera's values are shown), a later one (the values are applied), and, as the input asks, an
// active-setting change and the host's current-settings request. Every call runs on a thread
// with a 1 MiB stack, as a host's worker thread may have.
//
// Input: one byte choosing the agent, one byte of switches (bit 0: active-setting change, bit 1:
// current settings), then one record per line over a fresh agent's values: "name=value" with a
// name of the agent's model, or a byte choosing one of those names and then the value.
// The custom mutator (libFuzzer builds) makes deep nesting, huge numbers and odd figures likely.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <nx/kit/json.h>
#include <nx/sdk/settings_response.h>

#include "fuzz_support.h"

using namespace kx::fuzz;
using namespace nx::sdk;
using namespace nx::sdk::analytics;

namespace {

constexpr int kAgents[] = {kIntelligent, kAdvanced, kEvent};
constexpr double kMaxFigures = 8;

struct AgentKind
{
    EngineHandle engine;
    std::vector<std::string> names;
    /** The values a fresh agent answers with: the host sends the whole map, as its dialog holds it. */
    std::map<std::string, std::string> defaults;
};

void collectNames(const nx::kit::Json& value, std::set<std::string>& names)
{
    if (value.is_array())
    {
        for (const auto& item: value.array_items())
            collectNames(item, names);
        return;
    }
    if (!value.is_object())
        return;
    for (const auto& [key, item]: value.object_items())
    {
        if (key == "name" && item.is_string())
        {
            const std::string& name = item.string_value();
            const auto hash = name.find('#');
            if (hash == std::string::npos)
            {
                names.insert(name);
            }
            else
            {
                // A Repeater's template: the names it stands for, and one past them.
                for (int i = 0; i <= kMaxFigures + 1; ++i)
                    names.insert(name.substr(0, hash) + std::to_string(i) + name.substr(hash + 1));
            }
        }
        collectNames(item, names);
    }
}

void checkModel(const nx::kit::Json& value, const std::string& model)
{
    if (value.is_number() && !std::isfinite(value.number_value()))
        fail("settings model holds a number that is not finite", model);
    if (value.is_array())
    {
        for (const auto& item: value.array_items())
            checkModel(item, model);
    }
    if (value.is_object())
    {
        if (value["type"].string_value() == "Repeater")
        {
            const double count = value["count"].number_value();
            if (count < 0 || count > kMaxFigures)
                fail("settings model offers more figures than a rule holds", model);
        }
        for (const auto& [key, item]: value.object_items())
            checkModel(item, model);
    }
}

void checkResponse(const SettingsResponse* response, const char* call)
{
    if (!response)
        return;
    if (!response->model().empty())
    {
        std::string error;
        const auto model = nx::kit::Json::parse(response->model(), error);
        if (!error.empty())
            fail(std::string(call) + ": settings model is not JSON: " + error, response->model());
        checkModel(model, response->model());
    }
}

const std::vector<AgentKind>& agentKinds()
{
    static const std::vector<AgentKind> kinds = []
    {
        std::vector<AgentKind> result;
        for (const int plugin: kAgents)
        {
            AgentKind kind{obtainEngine(plugin), {}, {}};
            std::set<std::string> names;
            // The names the host would send: those of the engine's agent model and of a fresh agent's.
            std::string error;
            const auto manifest = nx::kit::Json::parse(kind.engine.engine->manifest().value(), error);
            collectNames(manifest["deviceAgentSettingsModel"], names);
            const auto info = makeDeviceInfo(cameraLessUrl(tripwire().port()));
            auto agent = kind.engine.engine->obtainDeviceAgent(info.get()).value();
            if (agent)
            {
                const auto first = agent->setSettings(makeStringMap({}).get());
                if (first.isOk() && first.value())
                {
                    collectNames(nx::kit::Json::parse(first.value()->model(), error), names);
                    if (const auto* values = first.value()->values())
                    {
                        for (int i = 0; i < values->count(); ++i)
                            kind.defaults[values->key(i)] = values->value(i);
                    }
                }
            }
            kind.names.assign(names.begin(), names.end());
            // KX_FUZZ_LIST_NAMES=1 prints the record bytes and their names (for writing seeds).
            if (std::getenv("KX_FUZZ_LIST_NAMES"))
            {
                for (size_t i = 0; i < kind.names.size(); ++i)
                    std::fprintf(stderr, "agent %d name %zu: %s\n", plugin, i, kind.names[i].c_str());
            }
            if (kind.names.empty())
                kind.names.push_back("none");
            result.push_back(std::move(kind));
        }
        return result;
    }();
    return kinds;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // The engines' and agents' own texts (manifests, models) are logged while setting up, before
    // any outside text comes in: only what follows is checked.
    const auto& kind = agentKinds()[data[0] % std::size(kAgents)];
    static CheckedLog log;
    beginInput(data, size);
    const uint8_t switches = data[1];

    std::map<std::string, std::string> values = kind.defaults;
    std::string firstName;
    for (const auto& record: splitAt(std::string_view(reinterpret_cast<const char*>(data + 2), size - 2), "\n"))
    {
        if (record.empty())
            continue;
        // "name=value" for any name, or a byte choosing one of the model's names and the value.
        const auto equals = record.find('=');
        const bool named = equals != std::string::npos && equals > 0
            && std::find(kind.names.begin(), kind.names.end(), record.substr(0, equals)) != kind.names.end();
        const std::string name = named ? record.substr(0, equals)
            : kind.names[static_cast<uint8_t>(record[0]) % kind.names.size()];
        values[name] = record.substr(named ? equals + 1 : 1);
        if (firstName.empty())
            firstName = name;
    }
    const auto map = makeStringMap(std::vector<std::pair<std::string, std::string>>(values.begin(), values.end()));

    const auto info = makeDeviceInfo(cameraLessUrl(tripwire().port()));
    auto agent = kind.engine.engine->obtainDeviceAgent(info.get()).value();
    if (!agent)
        fail("no device agent without a camera");

    runOnSmallStack(
        [&]
        {
            const auto first = agent->setSettings(map.get());
            checkResponse(first.isOk() ? first.value().get() : nullptr, "first settings call");
            checkHostError(first.error(), "first settings call");
            const auto later = agent->setSettings(map.get());
            checkResponse(later.isOk() ? later.value().get() : nullptr, "later settings call");
            checkHostError(later.error(), "later settings call");
            if (switches & 1)
            {
                auto action = makeRefCounted<ActiveSettingChangedAction>();
                action->setActiveSettingName(firstName.empty() ? kind.names[switches % kind.names.size()] : firstName);
                action->setSettingsValues(map);
                action->setParams(makeStringMap({}));
                const auto changed = agent->setActiveSetting(action.get());
                if (changed.isOk() && changed.value())
                    checkResponse(changed.value()->settingsResponse(), "active-setting change");
                checkHostError(changed.error(), "active-setting change");
            }
            if (switches & 2)
            {
                SettingsResult current;
                agent->getPluginSideSettings(&current);
                checkResponse(current.isOk() ? current.value().get() : nullptr, "current settings");
                checkHostError(current.error(), "current settings");
            }
        });
    checkTripwireUntouched("settings calls");
    return 0;
}

#ifdef KX_LIBFUZZER

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

/** Inserts text at position, within maxSize; returns the new size. */
size_t insertAt(uint8_t* data, size_t size, size_t maxSize, size_t position, const std::string& text)
{
    const size_t length = std::min(text.size(), maxSize - size);
    std::memmove(data + position + length, data + position, size - position);
    std::memcpy(data + position, text.data(), length);
    return size + length;
}

const char* const kHugeNumbers[] = {"1e308", "-1e308", "1e309", "-1e999", "1.7976931348623157e308",
    "4.9e-324", "9223372036854775808", "-9223372036854775809", "2147483648", "-2147483649",
    "4294967296", "-0", "0.99999999999999999", "1e-400", "NaN", "Infinity", "3e38", "-3.5e38"};

const char* const kOddFigures[] = {
    R"({"figure":{"points":[],"color":"#00FF00"},"label":"","showOnCamera":true})",
    R"({"figure":{"points":[[0,0]],"color":"#00FF00"},"label":"","showOnCamera":true})",
    R"({"figure":{"points":[[0,0],[1,1]],"color":"#00FF00","direction":"left"},"label":"x","showOnCamera":false})",
    R"({"figure":{"points":[[0,0],[1,0],[1,1],[0,1],[0.5,0.5],[0.2,0.1],[0.9,0.3],[0.1,0.9],[0.4,0.4]]}})",
    R"({"figure":{"points":[[-1e308,1e308],[1e308,-1e308],[0.5,0.5]]}})",
    R"({"figure":{"points":[[0.1],[0.2,0.3,0.4],[]]}})",
    R"({"figure":{"points":[["0.1","0.2"],[null,true],[{},[]]]}})",
    R"({"figure":{"points":{"x":1}}})",
    R"({"figure":[[0,0],[1,1]]})",
    R"({"figure":null,"showOnCamera":"yes","label":7})",
    R"({"figure":{"points":[[0,0],[1,1]],"direction":"both","extra":[[[[[[1]]]]]]}})",
    R"([[0,0],[1,0],[1,1]])",
    R"({"figure":{"points":[[0,0],[0,0],[0,0]],"color":""}})",
};

/** A value nested depth levels deep: arrays, objects, a figure's points, or only opened. */
std::string deepValue(std::minstd_rand& random)
{
    static const size_t kDepths[] = {40, 300, 2000, 20000, 60000};
    const size_t depth = kDepths[random() % std::size(kDepths)];
    const auto repeat = [](const char* text, size_t count)
    {
        std::string result;
        result.reserve(count * std::strlen(text));
        for (size_t i = 0; i < count; ++i)
            result += text;
        return result;
    };
    switch (random() % 4)
    {
        case 0: return repeat("[", depth) + repeat("]", depth);
        case 1: return repeat("{\"a\":", depth) + "1" + repeat("}", depth);
        case 2: return "{\"figure\":{\"points\":" + repeat("[", depth) + repeat("]", depth) + "}}";
        default: return repeat("[", depth);
    }
}

/** Replaces the rest of the line at position with text (a whole setting value, when at its start). */
size_t replaceLineRest(uint8_t* data, size_t size, size_t maxSize, size_t position, const std::string& text)
{
    size_t end = position;
    while (end < size && data[end] != '\n')
        ++end;
    const size_t tail = size - end;
    const size_t length = std::min(text.size(), maxSize - position - tail);
    std::memmove(data + position + length, data + end, tail);
    std::memcpy(data + position, text.data(), length);
    return position + length + tail;
}

} // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    std::minstd_rand random(seed);
    if (size < 2 || maxSize <= size || random() % 4 != 0)
        return LLVMFuzzerMutate(data, size, maxSize);
    // Somewhere after the agent and switch bytes; half the time a whole value after a name.
    size_t position = 2 + random() % (size - 1);
    if (random() % 2)
    {
        const auto* equals = static_cast<const uint8_t*>(std::memchr(data + position, '=', size - position));
        if (equals)
            position = static_cast<size_t>(equals - data) + 1;
    }
    std::string text;
    switch (random() % 3)
    {
        case 0: text = deepValue(random); break;
        case 1: text = kHugeNumbers[random() % std::size(kHugeNumbers)]; break;
        default: text = kOddFigures[random() % std::size(kOddFigures)]; break;
    }
    if (random() % 2)
        return replaceLineRest(data, size, maxSize, position, text);
    return insertAt(data, size, maxSize, position, text);
}

#endif
