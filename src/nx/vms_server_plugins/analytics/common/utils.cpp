#include "utils.h"

#include <array>

#include <nx/vms_server_plugins/analytics/common/numbers.h>

namespace nx::vms_server_plugins::analytics {

namespace {

/** The text after the first ':', or the whole text. */
std::string_view localName(std::string_view name)
{
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

char toLowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

int compareIgnoringCase(std::string_view a, std::string_view b)
{
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        const int ca = static_cast<unsigned char>(toLowerAscii(a[i]));
        const int cb = static_cast<unsigned char>(toLowerAscii(b[i]));
        if (ca != cb)
            return ca - cb;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool localNameIs(const tinyxml2::XMLElement* element, const char* name)
{
    if (!name)
        return true;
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
    for (auto* child = node->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        if (localNameIs(child, name))
            return child;
    }
    return nullptr;
}

tinyxml2::XMLElement* firstChildElement(tinyxml2::XMLNode* node, const char* name)
{
    return const_cast<tinyxml2::XMLElement*>(
        firstChildElement(static_cast<const tinyxml2::XMLNode*>(node), name));
}

const tinyxml2::XMLElement* lastChildElement(const tinyxml2::XMLNode* node, const char* name)
{
    if (!node)
        return nullptr;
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
        if (childName && compareIgnoringCase(localName(localName(childName)), wanted) == 0)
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
        if (attributeName && compareIgnoringCase(localName(attributeName), wanted) == 0)
            return attribute->Value();
    }
    return nullptr;
}

int queryFloatAttribute(const tinyxml2::XMLElement* element, const char* name, float& value)
{
    const char* text = getAttributeValue(element, name);
    if (!text)
        return -1;
    value = parseFloat(text).value_or(0.0f);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Conversions.

bool toBool(std::string text)
{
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

std::vector<uint8_t> base64_decode(std::string_view text)
{
    static constexpr auto kIndexes =
        []()
        {
            constexpr char kAlphabet[] =
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
            std::array<int, 256> indexes{};
            for (auto& index: indexes)
                index = -1;
            for (int i = 0; i < 64; ++i)
                indexes[static_cast<unsigned char>(kAlphabet[i])] = i;
            return indexes;
        }();

    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3 + 2);
    std::array<int, 4> group{};
    int groupSize = 0;
    for (const char c: text)
    {
        const int index = kIndexes[static_cast<unsigned char>(c)];
        if (index < 0) //< '=' and every character outside the alphabet end the data.
            break;
        group[static_cast<std::size_t>(groupSize++)] = index;
        if (groupSize == 4)
        {
            bytes.push_back(static_cast<uint8_t>((group[0] << 2) | (group[1] >> 4)));
            bytes.push_back(static_cast<uint8_t>(((group[1] & 0x0F) << 4) | (group[2] >> 2)));
            bytes.push_back(static_cast<uint8_t>(((group[2] & 0x03) << 6) | group[3]));
            groupSize = 0;
        }
    }
    if (groupSize >= 2)
    {
        for (int i = groupSize; i < 4; ++i)
            group[static_cast<std::size_t>(i)] = 0;
        const std::array<uint8_t, 2> tail{
            static_cast<uint8_t>((group[0] << 2) | (group[1] >> 4)),
            static_cast<uint8_t>(((group[1] & 0x0F) << 4) | (group[2] >> 2))};
        bytes.insert(bytes.end(), tail.begin(), tail.begin() + (groupSize - 1));
    }
    return bytes;
}

std::vector<uint8_t> base64_decode(const char* text)
{
    return base64_decode(text ? std::string_view(text) : std::string_view());
}

nx::sdk::Uuid uuidFromBytes(const char* text)
{
    std::array<uint8_t, nx::sdk::Uuid::kSize> bytes{};
    if (text)
    {
        // Stops at the terminating zero: a short text is never read past its end.
        for (std::size_t i = 0; i < bytes.size() && text[i] != '\0'; ++i)
            bytes[i] = static_cast<uint8_t>(text[i]);
    }
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    return nx::sdk::Uuid(bytes);
}

std::string indentFollowingLines(const std::string& text, const std::string& indent)
{
    std::string result;
    result.reserve(text.size() + 64);
    for (const char c: text)
    {
        result += c;
        if (c == '\n')
            result += indent;
    }
    return result;
}

} // namespace nx::vms_server_plugins::analytics
