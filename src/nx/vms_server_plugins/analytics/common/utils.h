#pragma once

// XML lookups by local name and small conversions shared by the device agents and rule builders.
//
// The camera's metadata carries namespace prefixes ("tt:", "tns1:") that may change between
// firmware versions, so every lookup compares local names: the text after the first ':'.
// tinyxml2's own FirstChildElement(name) & co. compare whole names and miss "tns1:Topic";
// use the walks below instead.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <tinyxml2.h>

#include <nx/sdk/i_string_map.h>
#include <nx/sdk/ptr.h>
#include <nx/sdk/uuid.h>

namespace nx::vms_server_plugins::analytics {

// ---------------------------------------------------------------------------------------------
// Element walks: the local name must equal name exactly (case-sensitive); the given name is not
// cut, so "tt:Frame" finds nothing. A null name matches any element. Null node gives null.

const tinyxml2::XMLElement* firstChildElement(const tinyxml2::XMLNode* node, const char* name = nullptr);
tinyxml2::XMLElement* firstChildElement(tinyxml2::XMLNode* node, const char* name = nullptr);

const tinyxml2::XMLElement* lastChildElement(const tinyxml2::XMLNode* node, const char* name = nullptr);
tinyxml2::XMLElement* lastChildElement(tinyxml2::XMLNode* node, const char* name = nullptr);

const tinyxml2::XMLElement* nextSiblingElement(const tinyxml2::XMLNode* node, const char* name = nullptr);
tinyxml2::XMLElement* nextSiblingElement(tinyxml2::XMLNode* node, const char* name = nullptr);

// ---------------------------------------------------------------------------------------------
// Case-insensitive lookups by local name.

/** 0 when the local names are equal ignoring ASCII case; -1 when either is null; else non-zero. */
int compareNodeName(const char* a, const char* b);

/**
 * The first child element whose name, cut after its first ':' and again after the next ':'
 * ("a:b:c" -> "c"), equals the local name of name ignoring case; null when none or on null.
 */
const tinyxml2::XMLElement* findChildElement(const tinyxml2::XMLElement* element, const char* name);
tinyxml2::XMLElement* findChildElement(tinyxml2::XMLElement* element, const char* name);

/** The value of the first attribute whose local name matches, ignoring case; null when none. */
const char* getAttributeValue(const tinyxml2::XMLElement* element, const char* name);

/**
 * Several attributes in one walk over the element's attributes: values[i] becomes what
 * getAttributeValue(element, names[i]) gives.
 */
void getAttributeValues(
    const tinyxml2::XMLElement* element, const char* const* names, const char** values, std::size_t count);

/**
 * Reads the attribute found as by getAttributeValue as a float (leading blanks, sign, digits,
 * '.', exponent; trailing text ignored; never locale-dependent). Returns 0 when the attribute was
 * found (a value that is no number gives 0.0f), -1 when not found (value left unchanged).
 */
int queryFloatAttribute(const tinyxml2::XMLElement* element, const char* name, float& value);

// ---------------------------------------------------------------------------------------------
// Conversions.

/** Indents every line after the first, so a nested multi-line text lines up with its parent. */
std::string indentFollowingLines(const std::string& text, const std::string& indent);

/** True only for exactly "true" or "1". */
bool toBool(std::string text);

using SettingsMap = std::map<std::string, std::string>;

/** The host's map as a SettingsMap; the last of repeated keys wins; null gives an empty map. */
SettingsMap toStdMap(const nx::sdk::IStringMap* map);
SettingsMap toStdMap(const nx::sdk::Ptr<const nx::sdk::IStringMap>& map);
/** A SettingsMap as a host string map, in its order (by name). */
nx::sdk::Ptr<nx::sdk::StringMap> toStringMap(const SettingsMap& values);

/**
 * Standard-alphabet base64. Decoding stops at the first '=' or any character outside the
 * alphabet (blanks and line breaks included); what was decoded before the stop is kept.
 */
std::vector<uint8_t> base64_decode(std::string_view text);
std::vector<uint8_t> base64_decode(const char* text);

/** The most bytes base64_decode can give for a text of this many characters. */
constexpr std::size_t base64DecodedSizeBound(std::size_t characters)
{
    return characters / 4 * 3 + 2;
}

/**
 * base64_decode in one pass into out, which holds at least base64DecodedSizeBound(text.size())
 * bytes; returns the number of bytes written.
 */
std::size_t base64_decode(std::string_view text, char* out);

/** Number of characters base64_decode reads: up to the first one outside the alphabet. */
std::size_t base64PrefixLength(std::string_view text);

/**
 * A stable id made from the text's first 16 bytes (zero-filled when shorter), marked as
 * version 4, variant 1. Null counts as empty.
 */
nx::sdk::Uuid uuidFromBytes(const char* text);

/**
 * Reading of object attributes from rule notifications. It is switched off: nothing is added to
 * the attributes or the packets and the result is always -1.
 */
template<typename PacketList>
int parseObjectByType(
    const char* /*objectType*/,
    const tinyxml2::XMLElement* /*data*/,
    std::map<std::string, std::string>& /*attributes*/,
    PacketList& /*packets*/)
{
    return -1;
}

} // namespace nx::vms_server_plugins::analytics
