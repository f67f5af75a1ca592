/*
 * Checks the common conversion helpers with tables of inputs. toBool accepts only two exact
 * strings. toStdMap copies a host string map, skipping null keys, reading null values as empty and
 * keeping the last of repeated keys. base64_decode decodes leniently through both its pointer and
 * view forms, and uuidFromBytes builds a version-4 UUID from up to 16 bytes. parseObjectByType
 * returns -1 for every type given and leaves its outputs as they were.
 */
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <nx/sdk/i_string_map.h>
#include <nx/vms_server_plugins/analytics/common/utils.h>

namespace nx::vms_server_plugins::analytics {
namespace {

TEST(CommonConversions, toBool)
{
    // Only an exact "true" or "1" is true; a change of case, surrounding spaces or any other
    // number is false.
    const struct { const char* text; bool expected; } cases[] = {
        {"true", true},
        {"1", true},
        {"True", false},
        {"TRUE", false},
        {" true", false},
        {"true ", false},
        {"false", false},
        {"0", false},
        {"2", false},
        {"11", false},
        {"yes", false},
        {"", false},
    };
    for (const auto& c: cases)
        EXPECT_EQ(toBool(c.text), c.expected) << '"' << c.text << '"';
    // A two-character string of '1' and a NUL is false, so the whole length is compared, not the C
    // string.
    EXPECT_FALSE(toBool(std::string("1\0", 2)));
}

/** A host map that also hands out null keys and values. */
class NullItemsMap: public nx::sdk::IStringMap
{
public:
    int count() const override { return 3; }
    // Key 0 is null and value 1 is null; toStdMap below must drop the null-key entry and read the
    // null value as an empty string.
    const char* key(int index) const override { return index == 0 ? nullptr : kKeys[index]; }
    const char* value(int index) const override { return index == 1 ? nullptr : "v"; }

private:
    static constexpr const char* kKeys[] = {"", "nullValue", "plain"};
};

TEST(CommonConversions, toStdMap)
{
    // A null raw pointer and an empty smart pointer both give an empty map.
    EXPECT_TRUE(toStdMap(static_cast<const nx::sdk::IStringMap*>(nullptr)).empty());
    EXPECT_TRUE(toStdMap(nx::sdk::Ptr<const nx::sdk::IStringMap>()).empty());

    const auto map = nx::sdk::makeRefCounted<nx::sdk::StringMap>();
    map->addItem("a", "1");
    map->addItem("b", "2");
    // The repeated key keeps its last value, 3.
    map->addItem("a", "3");
    const SettingsMap expected{{"a", "3"}, {"b", "2"}};
    EXPECT_EQ(toStdMap(map), expected);
    EXPECT_EQ(toStdMap(map.get()), expected);

    const auto nullItems = nx::sdk::makeRefCounted<NullItemsMap>();
    const SettingsMap expectedNullItems{{"nullValue", ""}, {"plain", "v"}};
    EXPECT_EQ(toStdMap(nullItems), expectedNullItems);
}

std::string bytesOf(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

TEST(CommonConversions, base64Decode)
{
    // Decoding ends at the first character outside the standard alphabet, such as a space, CR,
    // '-', '=' or '!'. A trailing group of two or three characters gives one or two bytes, and a
    // lone character gives none.
    const struct { const char* text; std::string expected; } cases[] = {
        {"TWFu", "Man"},
        {"TWFuTWFu", "ManMan"},
        {"TWE=", "Ma"},
        {"TQ==", "M"},
        {"TWFuTWE", "ManMa"},
        {"TWFuTQ", "ManM"},
        {"TWFuT", "Man"},
        {"T", ""},
        {"TWFu TWFu", "Man"},
        {"TWFu\r\nTWFu", "Man"},
        {"TWFu-_8=", "Man"},
        {"TWFu=TWFu", "Man"},
        {"TW!Fu", "M"},
        {"//+A", "\xff\xff\x80"},
        {"AAAA", std::string(3, '\0')},
        {"", ""},
    };
    for (const auto& c: cases)
    {
        EXPECT_EQ(bytesOf(base64_decode(c.text)), c.expected) << c.text;
        EXPECT_EQ(bytesOf(base64_decode(std::string_view(c.text))), c.expected) << c.text;
    }
    EXPECT_TRUE(base64_decode(static_cast<const char*>(nullptr)).empty());

    // A view is read only within its size.
    const std::string text = "TWFuTWFu";
    // A view of the first four characters decodes only those, so the decoder keeps within the
    // view's size rather than reading to the string's end.
    EXPECT_EQ(bytesOf(base64_decode(std::string_view(text).substr(0, 4))), "Man");
}

TEST(CommonConversions, uuidFromBytes)
{
    // Input bytes fill 16 bytes, zero-padded when short. Byte 6 then gets version 4 in its high
    // nibble and byte 8 the variant bits 10, as in an RFC 4122 version-4 UUID. So '1' (0x31) lands
    // in byte 0.
    std::array<uint8_t, 16> expectedOne{};
    expectedOne[0] = 0x31;
    expectedOne[6] = 0x40;
    expectedOne[8] = 0x80;
    EXPECT_EQ(uuidFromBytes("1").bytes(), expectedOne);

    std::array<uint8_t, 16> expectedEmpty{};
    expectedEmpty[6] = 0x40;
    expectedEmpty[8] = 0x80;
    EXPECT_EQ(uuidFromBytes("").bytes(), expectedEmpty);
    EXPECT_EQ(uuidFromBytes(nullptr).bytes(), expectedEmpty);

    const auto id = uuidFromBytes("0123456789abcdef");
    EXPECT_EQ(id.toString(), "30313233-3435-4637-b839-616263646566");
    // Bytes past the sixteenth are ignored.
    EXPECT_EQ(uuidFromBytes("0123456789abcdefEXTRA"), id);
    EXPECT_EQ(uuidFromBytes("0123456789abcdef"), id);
    EXPECT_NE(uuidFromBytes("0123456789abcdeX"), id);

    const auto high = uuidFromBytes("\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff");
    // 0xFF in bytes 6 and 8 keeps its low bits: 0x4F and 0xBF.
    EXPECT_EQ(high[6], 0x4F);
    EXPECT_EQ(high[8], 0xBF);
}

TEST(CommonConversions, parseObjectByTypeChangesNothing)
{
    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.Parse("<tt:Data><tt:SimpleItem Name=\"ClassTypes\" Value=\"Human\"/></tt:Data>"),
        tinyxml2::XML_SUCCESS);
    std::map<std::string, std::string> attributes{{"kept", "yes"}};
    std::vector<int> packets{1, 2};

    // Every type, including empty and null, returns -1 both with the parsed element and with a
    // null one.
    for (const char* type: {"Human", "HumanFace", "Vehicle", "Fire", "", static_cast<const char*>(nullptr)})
    {
        EXPECT_EQ(parseObjectByType(type, document.RootElement(), attributes, packets), -1);
        EXPECT_EQ(parseObjectByType(type, nullptr, attributes, packets), -1);
    }
    EXPECT_EQ(attributes, (std::map<std::string, std::string>{{"kept", "yes"}}));
    EXPECT_EQ(packets, (std::vector<int>{1, 2}));
}

} // namespace
} // namespace nx::vms_server_plugins::analytics
