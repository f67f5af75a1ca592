/*
 * Finds elements and attributes in tinyxml2 trees by local name, the text after the first ':'. The
 * element walks match that local name exactly, while the lookups ignore ASCII case. The file also
 * converts between host string maps and std::map, decodes standard base64 through a 256-entry
 * index table built at compile time, makes version-4 UUIDs from raw bytes and indents multi-line
 * text. The helpers in the first anonymous namespace do the cutting and comparing for every public
 * function, and that constant table is the only state the file holds.
 */
#include "utils.h"

#include <array>

#include <nx/vms_server_plugins/analytics/common/numbers.h>

namespace nx::vms_server_plugins::analytics {

namespace {

/** The text after the first ':', or the whole text. */
std::string_view localName(std::string_view name)
{
    // Examples: "tt:Frame" gives "Frame", "a:b:c" gives "b:c", "Frame" is returned whole, and "x:"
    // gives an empty view.
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

char toLowerAscii(char c)
{
    // Only 'A' to 'Z' change. Other bytes, including those above 127, pass through unchanged, so
    // the result never depends on the locale as std::tolower's would.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

int compareIgnoringCase(std::string_view a, std::string_view b)
{
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        // Bytes go through unsigned char so that those above 127 order as 128..255 and not as
        // negative numbers.
        const int ca = static_cast<unsigned char>(toLowerAscii(a[i]));
        const int cb = static_cast<unsigned char>(toLowerAscii(b[i]));
        if (ca != cb)
            return ca - cb;
    }
    // With an equal common prefix the shorter name sorts first: "ab" against "ABC" gives -1.
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

/** The lookups' test: most names differ in length, which settles it at once. */
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        if (toLowerAscii(a[i]) != toLowerAscii(b[i]))
            return false;
    }
    return true;
}

bool localNameIs(const tinyxml2::XMLElement* element, const char* name)
{
    if (!name)
        return true;
    // The element's own name is cut at its first ':', but the wanted name is not cut, and the
    // comparison is case-sensitive.
    const char* elementName = element->Name();
    return elementName && localName(elementName) == std::string_view(name);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Element walks.

const tinyxml2::XMLElement* firstChildElement(const tinyxml2::XMLNode* node, const char* name)
{
    if (!node)
        return nullptr;
    // FirstChildElement and NextSiblingElement skip text and comment nodes, so only elements are
    // tested.
    for (auto* child = node->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        if (localNameIs(child, name))
            return child;
    }
    return nullptr;
}

tinyxml2::XMLElement* firstChildElement(tinyxml2::XMLNode* node, const char* name)
{
    // The node came in non-const, so removing const from the shared const walk's result is sound.
    return const_cast<tinyxml2::XMLElement*>(
        firstChildElement(static_cast<const tinyxml2::XMLNode*>(node), name));
}

const tinyxml2::XMLElement* lastChildElement(const tinyxml2::XMLNode* node, const char* name)
{
    if (!node)
        return nullptr;
    // The walk runs backwards from the last child, so the match nearest the end is the one
    // returned.
    for (auto* child = node->LastChildElement(); child; child = child->PreviousSiblingElement())
    {
        if (localNameIs(child, name))
            return child;
    }
    return nullptr;
}

tinyxml2::XMLElement* lastChildElement(tinyxml2::XMLNode* node, const char* name)
{
    return const_cast<tinyxml2::XMLElement*>(
        lastChildElement(static_cast<const tinyxml2::XMLNode*>(node), name));
}

const tinyxml2::XMLElement* nextSiblingElement(const tinyxml2::XMLNode* node, const char* name)
{
    if (!node)
        return nullptr;
    // The walk starts after node, so node itself is never returned even when its name matches.
    for (auto* sibling = node->NextSiblingElement(); sibling; sibling = sibling->NextSiblingElement())
    {
        if (localNameIs(sibling, name))
            return sibling;
    }
    return nullptr;
}

tinyxml2::XMLElement* nextSiblingElement(tinyxml2::XMLNode* node, const char* name)
{
    return const_cast<tinyxml2::XMLElement*>(
        nextSiblingElement(static_cast<const tinyxml2::XMLNode*>(node), name));
}

// ---------------------------------------------------------------------------------------------
// Case-insensitive lookups.

int compareNodeName(const char* a, const char* b)
{
    if (!a || !b)
        return -1;
    // Both names are cut before the comparison, so "tt:Frame" and "FRAME" compare as 0.
    return compareIgnoringCase(localName(a), localName(b));
}

const tinyxml2::XMLElement* findChildElement(const tinyxml2::XMLElement* element, const char* name)
{
    if (!element || !name)
        return nullptr;
    const std::string_view wanted = localName(name);
    for (auto* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        const char* childName = child->Name();
        if (childName && equalsIgnoringCase(localName(localName(childName)), wanted))
            return child;
    }
    return nullptr;
}

tinyxml2::XMLElement* findChildElement(tinyxml2::XMLElement* element, const char* name)
{
    return const_cast<tinyxml2::XMLElement*>(
        findChildElement(static_cast<const tinyxml2::XMLElement*>(element), name));
}

const char* getAttributeValue(const tinyxml2::XMLElement* element, const char* name)
{
    if (!element || !name)
        return nullptr;
    const std::string_view wanted = localName(name);
    for (auto* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next())
    {
        const char* attributeName = attribute->Name();
        // The first matching attribute wins; a later attribute with the same local name is never
        // reached.
        if (attributeName && equalsIgnoringCase(localName(attributeName), wanted))
            return attribute->Value();
    }
    return nullptr;
}

void getAttributeValues(
    const tinyxml2::XMLElement* element, const char* const* names, const char** values, std::size_t count)
{
    // Every slot is cleared first, so names that match nothing, and a null element, leave null.
    for (std::size_t i = 0; i < count; ++i)
        values[i] = nullptr;
    if (!element)
        return;
    for (auto* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next())
    {
        const char* attributeName = attribute->Name();
        if (!attributeName)
            continue;
        const std::string_view name = localName(attributeName);
        for (std::size_t i = 0; i < count; ++i)
        {
            // The !values[i] test keeps the first matching attribute, as getAttributeValue does.
            // Example: names {"x", "y"} against tt:x="1" x="2" y="3" gives {"1", "3"}. The cost is
            // one attribute walk with count comparisons per attribute.
            if (!values[i] && names[i] && equalsIgnoringCase(name, localName(names[i])))
            {
                values[i] = attribute->Value();
            }
        }
    }
}

int queryFloatAttribute(const tinyxml2::XMLElement* element, const char* name, float& value)
{
    const char* text = getAttributeValue(element, name);
    if (!text)
        return -1;
    // A text that parseFloat rejects still counts as found and stores 0.0f, so "abc" and "0" look
    // the same to the caller.
    value = parseFloat(text).value_or(0.0f);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Conversions.

bool toBool(std::string text)
{
    // The comparison is case-sensitive and exact: "True", "yes" and " 1" all give false.
    return text == "true" || text == "1";
}

SettingsMap toStdMap(const nx::sdk::IStringMap* map)
{
    SettingsMap result;
    if (!map)
        return result;
    const int count = map->count();
    for (int i = 0; i < count; ++i)
    {
        const char* key = map->key(i);
        // A null key is skipped because a std::string cannot be built from a null pointer. A null
        // value becomes "".
        if (!key)
            continue;
        const char* value = map->value(i);
        result[key] = value ? value : "";
    }
    return result;
}

SettingsMap toStdMap(const nx::sdk::Ptr<const nx::sdk::IStringMap>& map)
{
    return toStdMap(map.get());
}

nx::sdk::Ptr<nx::sdk::StringMap> toStringMap(const SettingsMap& values)
{
    auto map = nx::sdk::makeRefCounted<nx::sdk::StringMap>();
    // std::map iterates in key order, so items are added sorted by key.
    for (const auto& [key, value]: values)
        map->addItem(key, value);
    return map;
}

namespace {

// Any marker above 63 works, because the decoder rejects a character with a single "> 63" test.
constexpr uint8_t kNotBase64 = 0xFF;

/** Alphabet index per byte value; kNotBase64 for '=' and every byte outside the alphabet. */
constexpr std::array<uint8_t, 256> kBase64Indexes =
    []()
    {
        constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::array<uint8_t, 256> indexes{};
        for (auto& index: indexes)
            index = kNotBase64;
        for (uint8_t i = 0; i < 64; ++i)
            indexes[static_cast<unsigned char>(kAlphabet[i])] = i;
        return indexes;
    }();

uint8_t base64Index(char c)
{
    return kBase64Indexes[static_cast<unsigned char>(c)];
}

} // namespace

std::size_t base64PrefixLength(std::string_view text)
{
    std::size_t length = 0;
    // Example: "QUJD\nRA==" gives 4, because the line break stops the count.
    while (length < text.size() && base64Index(text[length]) != kNotBase64)
        ++length;
    return length;
}

std::size_t base64_decode(std::string_view text, char* out)
{
    const char* in = text.data();
    const char* const end = in + text.size();
    char* const start = out;

    // Whole groups while all four characters are in the alphabet; an index above 63 in any of
    // them shows in the OR of the four.
    while (end - in >= 4)
    {
        const uint32_t a = base64Index(in[0]);
        const uint32_t b = base64Index(in[1]);
        const uint32_t c = base64Index(in[2]);
        const uint32_t d = base64Index(in[3]);
        if ((a | b | c | d) > 63)
            break;
        // Example: "QUJD" has indexes 16, 20, 9, 3. The bits are 0x400000|0x14000|0x240|0x3 =
        // 0x414243, which gives the bytes 0x41 0x42 0x43.
        const uint32_t bits = (a << 18) | (b << 12) | (c << 6) | d;
        out[0] = static_cast<char>(static_cast<uint8_t>(bits >> 16));
        out[1] = static_cast<char>(static_cast<uint8_t>(bits >> 8));
        out[2] = static_cast<char>(static_cast<uint8_t>(bits));
        out += 3;
        in += 4;
    }

    // The unfinished group before the stop: 2 characters give one byte, 3 give two.
    uint32_t bits = 0;
    int count = 0;
    // After a break in the loop above, at most three valid characters remain before the stop, so
    // count ends at 0 to 3.
    for (; in < end && count < 4; ++in, ++count)
    {
        const uint32_t index = base64Index(*in);
        if (index > 63)
            break;
        bits |= index << (18 - 6 * count);
    }
    // count - 1 bytes are written. Example: "RA==" reads R=17 and A=0, so bits = 17<<18 = 0x440000
    // and one byte 0x44 is written. A single leftover character writes nothing.
    for (int i = 0; i + 1 < count; ++i)
        *out++ = static_cast<char>(static_cast<uint8_t>(bits >> (16 - 8 * i)));
    return static_cast<std::size_t>(out - start);
}

std::vector<uint8_t> base64_decode(std::string_view text)
{
    // The bound covers a partial tail: 7 characters give 1*3+2 = 5, and at most 3+2 can be
    // written. The resize then trims the vector to what was actually written.
    std::vector<uint8_t> bytes(base64DecodedSizeBound(text.size()));
    bytes.resize(base64_decode(text, reinterpret_cast<char*>(bytes.data())));
    return bytes;
}

std::vector<uint8_t> base64_decode(const char* text)
{
    // Null becomes an empty view, which gives an empty vector.
    return base64_decode(text ? std::string_view(text) : std::string_view());
}

nx::sdk::Uuid uuidFromBytes(const char* text)
{
    // The array is zeroed, so a short text leaves zeros after its last byte. The loop stops at the
    // first zero byte, so a zero byte inside the text ends the copy.
    std::array<uint8_t, nx::sdk::Uuid::kSize> bytes{};
    if (text)
    {
        // Stops at the terminating zero: a short text is never read past its end.
        for (std::size_t i = 0; i < bytes.size() && text[i] != '\0'; ++i)
            bytes[i] = static_cast<uint8_t>(text[i]);
    }
    // The high nibble of byte 6 becomes 4 (version) and the top two bits of byte 8 become 10
    // (variant). With every input byte 0xFF this gives 0x4F and 0xBF. The same text always gives
    // the same id.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    return nx::sdk::Uuid(bytes);
}

std::string indentFollowingLines(const std::string& text, const std::string& indent)
{
    std::string result;
    // The 64 extra bytes are only headroom for the indents; a longer result just reallocates.
    result.reserve(text.size() + 64);
    for (const char c: text)
    {
        result += c;
        // The indent follows every '\n', so the first line stays unindented and a trailing newline
        // leaves the indent at the end. Example: "a\nb" with "  " gives "a\n  b".
        if (c == '\n')
            result += indent;
    }
    return result;
}

} // namespace nx::vms_server_plugins::analytics
