// The built module, loaded through its exported entry point as the host loads it.

#include <climits>
#include <set>

#include <gtest/gtest.h>

#include "support/test_host.h"

using kx::test::builtModule;

// The symbols are looked up by their plain names, so each must be exported without C++ name
// mangling. The version symbol is then called through a cast to a no-argument function returning a
// C string.
TEST(Module, ExportsTheFourEntryPointsUnmangled)
{
    ASSERT_TRUE(builtModule().isLoaded()) << builtModule().errorText();
    for (const char* name: {"createNxPluginByIndex", "nxSdkVersion", "nxLibContext", "nxSetUnitTestOptions"})
        EXPECT_NE(builtModule().symbol(name), nullptr) << name;
    using VersionFunction = const char* (*)();
    const auto version = reinterpret_cast<VersionFunction>(builtModule().symbol("nxSdkVersion"));
    ASSERT_NE(version, nullptr);
    EXPECT_STREQ(version(), "5.1.3 R1");
}

// Indexes 0 to 5 each map to one plug-in id and manifest name in rows. Every other index, both int
// extremes included, must give no plug-in.
TEST(Module, PluginIndexTable)
{
    struct Row { const char* id; const char* name; };
    const Row rows[] = {
        {"Kalmero Inc.intelligent", "Kalmero Inc Intelligent Analysis"},
        {"Kalmero Inc.object_detection", "Kalmero Inc Ai Multiobject"},
        {"Kalmero Inc.thermal", "Kalmero Inc Thermal"},
        {"Kalmero Inc.advancedIntelligent", "Kalmero Inc Advanced Intelligent Analysis"},
        {"Kalmero Inc.lpr", "Kalmero Inc LPR"},
        {"Kalmero Inc.event", "Kalmero Inc EVENT"},
    };
    for (int index = 0; index < 6; ++index)
    {
        auto plugin = builtModule().createPlugin(index);
        ASSERT_TRUE(plugin) << index;
        EXPECT_EQ(plugin->pluginId(), rows[index].id);
        const auto manifest = kx::host::parseOrText(plugin->manifest().value());
        ASSERT_TRUE(manifest.is_object()) << index;
        EXPECT_EQ(manifest["name"], rows[index].name);
        EXPECT_EQ(manifest["version"], "1.0.3.8");
        const std::string text = plugin->manifest().value();
        // The last 25 characters pin the vendor line, written with no space after its colon, and
        // the closing brace with its final newline.
        EXPECT_EQ(text.substr(text.size() - 25), "\"vendor\":\"Kalmero Inc\"\n}\n") << index;

        // A new plug-in per call, and a new engine per doObtainEngine.
        auto again = builtModule().createPlugin(index);
        // Two calls with one index must give two distinct plug-in objects, and two createEngine
        // calls on one plug-in must give two distinct engines.
        EXPECT_NE(plugin.get(), again.get());
        auto engine1 = plugin->createEngine();
        auto engine2 = plugin->createEngine();
        ASSERT_TRUE(engine1.isOk() && engine1.value() && engine2.value());
        EXPECT_NE(engine1.value().get(), engine2.value().get());
    }
    for (const int index: {6, 100, -1, INT_MIN, INT_MAX})
        EXPECT_FALSE(builtModule().createPlugin(index)) << index;
}

// Whole texts are compared byte for byte, so spacing counts: the thermal description has no space
// after its colon, while the intelligent one has.
TEST(Module, ManifestsAreExactForIntelligentAndThermal)
{
    EXPECT_EQ(builtModule().createPlugin(0)->manifest().value(),
        "{\n"
        "    \"id\": \"Kalmero Inc.intelligent\",\n"
        "    \"name\": \"Kalmero Inc Intelligent Analysis\",\n"
        "    \"description\": \"A plugin for Intelligent Analysis.\",\n"
        "    \"version\": \"1.0.3.8\",\n"
        "    \"vendor\":\"Kalmero Inc\"\n"
        "}\n");
    EXPECT_EQ(builtModule().createPlugin(2)->manifest().value(),
        "{\n"
        "    \"id\": \"Kalmero Inc.thermal\",\n"
        "    \"name\": \"Kalmero Inc Thermal\",\n"
        "    \"description\":\"A plugin for Thermal Alarm.\",\n"
        "    \"version\": \"1.0.3.8\",\n"
        "    \"vendor\":\"Kalmero Inc\"\n"
        "}\n");
}
