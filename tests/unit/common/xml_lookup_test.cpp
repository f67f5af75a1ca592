#include <string>

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <nx/vms_server_plugins/analytics/common/utils.h>

namespace nx::vms_server_plugins::analytics {
namespace {

// Each element carries its position as "n" so that a lookup's result can be named.
constexpr char kFixture[] = R"(<?xml version="1.0"?>
<tt:Root xmlns:tt="urn:tt" xmlns:tns1="urn:tns1">
  <!-- a comment before the first element -->
  <tns1:Topic n="1">tns1:RuleEngine/FieldDetector/ObjectsInside</tns1:Topic>
  text between elements
  <Topic n="2"/>
  <TOPIC n="3"/>
  <a:b:Frame n="4"/>
  <tt:Frame n="5"/>
  <Frame n="6"/>
  <tt:Item n="7" tt:ObjectId="17" Score=" 12.5" Mixed="7.25abc" Bad="abc" Exp="-3e2"
      wsnt:PropertyOperation="Changed"/>
  <Empty/>
</tt:Root>)";

class CommonXmlLookup: public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(document.Parse(kFixture), tinyxml2::XML_SUCCESS);
        root = document.RootElement();
        ASSERT_NE(root, nullptr);
    }

    /** The element's "n", or 0 for null. */
    static int n(const tinyxml2::XMLElement* element)
    {
        return element ? element->IntAttribute("n") : 0;
    }

    const tinyxml2::XMLElement* byN(int wanted) const
    {
        for (auto* e = root->FirstChildElement(); e; e = e->NextSiblingElement())
        {
            if (n(e) == wanted)
                return e;
        }
        return nullptr;
    }

    tinyxml2::XMLDocument document;
    tinyxml2::XMLElement* root = nullptr;
};

TEST_F(CommonXmlLookup, walksCompareLocalNamesExactly)
{
    EXPECT_EQ(n(firstChildElement(root, "Topic")), 1);
    EXPECT_EQ(n(firstChildElement(root, "topic")), 0);
    EXPECT_EQ(n(firstChildElement(root, "TOPIC")), 3);
    EXPECT_EQ(n(firstChildElement(root, "tns1:Topic")), 0); //< The given name is not cut.
    EXPECT_EQ(n(firstChildElement(root, nullptr)), 1); //< Comment and text are passed over.
    EXPECT_EQ(n(firstChildElement(root, "Frame")), 5);
    EXPECT_EQ(n(firstChildElement(root, "b:Frame")), 4);
    EXPECT_EQ(n(firstChildElement(root, "Missing")), 0);

    EXPECT_EQ(n(lastChildElement(root, "Topic")), 2);
    EXPECT_EQ(n(lastChildElement(root, "Frame")), 6);
    EXPECT_EQ(n(lastChildElement(root, nullptr)), 0); //< <Empty/> has no "n".
    EXPECT_EQ(lastChildElement(root, nullptr), root->LastChildElement());

    const tinyxml2::XMLElement* first = byN(1);
    EXPECT_EQ(n(nextSiblingElement(first, "Topic")), 2);
    EXPECT_EQ(n(nextSiblingElement(byN(2), "Topic")), 0);
    EXPECT_EQ(n(nextSiblingElement(byN(2), nullptr)), 3);
    EXPECT_EQ(n(nextSiblingElement(byN(4), "Frame")), 5);

    // The document node walks like any node; the non-const forms find the same elements.
    EXPECT_EQ(firstChildElement(&document, "Root"), root);
    EXPECT_EQ(firstChildElement(static_cast<tinyxml2::XMLNode*>(root), "Frame"), byN(5));

    const tinyxml2::XMLElement* nullElement = nullptr;
    EXPECT_EQ(firstChildElement(nullElement, "Topic"), nullptr);
    EXPECT_EQ(lastChildElement(nullElement, nullptr), nullptr);
    EXPECT_EQ(nextSiblingElement(nullElement, "Topic"), nullptr);
}

TEST_F(CommonXmlLookup, compareNodeNameIgnoresPrefixAndCase)
{
    const struct { const char* a; const char* b; bool equal; } cases[] = {
        {"tns1:RuleEngine/FieldDetector/ObjectsInside", "tt:ruleengine/fielddetector/objectsinside", true},
        {"tns1:RuleEngine/LineDetector/Crossed", "x:RULEENGINE/LINEDETECTOR/CROSSED", true},
        {"Changed", "changed", true},
        {"tt:Frame", "Frame", true},
        {"a:b:c", "x:B:C", true},
        {"a:b:c", "c", false},
        {"Frame", "Fram", false},
        {"Fram", "Frame", false},
        {"tns1:Topic", "tns1:Source", false},
        {"", "", true},
        {":", "", true},
    };
    for (const auto& c: cases)
        EXPECT_EQ(compareNodeName(c.a, c.b) == 0, c.equal) << c.a << " / " << c.b;

    EXPECT_EQ(compareNodeName(nullptr, "Topic"), -1);
    EXPECT_EQ(compareNodeName("Topic", nullptr), -1);
    EXPECT_EQ(compareNodeName(nullptr, nullptr), -1);
}

TEST_F(CommonXmlLookup, findChildElementStripsChildNamesTwice)
{
    const struct { const char* name; int expected; } cases[] = {
        {"Topic", 1},
        {"topic", 1},
        {"tt:TOPIC", 1},
        {"Frame", 4}, //< "a:b:Frame" is stripped twice and comes first.
        {"FRAME", 4},
        {"b:Frame", 4},
        {"item", 7},
        {"a:b:Frame", 0}, //< The given name is stripped once: "b:Frame" matches no child.
        {"Missing", 0},
        {"", 0},
    };
    for (const auto& c: cases)
        EXPECT_EQ(n(findChildElement(root, c.name)), c.expected) << c.name;

    EXPECT_EQ(findChildElement(root, nullptr), nullptr);
    EXPECT_EQ(findChildElement(static_cast<const tinyxml2::XMLElement*>(nullptr), "Topic"), nullptr);
    EXPECT_EQ(findChildElement(byN(2), "Topic"), nullptr); //< No children.
}

TEST_F(CommonXmlLookup, getAttributeValueByLocalName)
{
    const tinyxml2::XMLElement* item = byN(7);
    const struct { const char* name; const char* expected; } cases[] = {
        {"ObjectId", "17"},
        {"objectid", "17"},
        {"tt:OBJECTID", "17"},
        {"PropertyOperation", "Changed"},
        {"x:score", " 12.5"},
        {"Missing", nullptr},
    };
    for (const auto& c: cases)
    {
        const char* value = getAttributeValue(item, c.name);
        if (c.expected)
        {
            EXPECT_STREQ(value, c.expected) << c.name;
        }
        else
        {
            EXPECT_EQ(value, nullptr) << c.name;
        }
    }
    EXPECT_EQ(getAttributeValue(firstChildElement(root, "Empty"), "n"), nullptr);
    EXPECT_EQ(getAttributeValue(item, nullptr), nullptr);
    EXPECT_EQ(getAttributeValue(nullptr, "ObjectId"), nullptr);
}

TEST_F(CommonXmlLookup, queryFloatAttribute)
{
    const tinyxml2::XMLElement* item = byN(7);
    constexpr float kUntouched = 99.0f;
    const struct { const char* name; int result; float expected; } cases[] = {
        {"Score", 0, 12.5f},
        {"Mixed", 0, 7.25f},
        {"Exp", 0, -300.0f},
        {"Bad", 0, 0.0f},
        {"ObjectId", 0, 17.0f},
        {"Missing", -1, kUntouched},
    };
    for (const auto& c: cases)
    {
        float value = kUntouched;
        EXPECT_EQ(queryFloatAttribute(item, c.name, value), c.result) << c.name;
        EXPECT_FLOAT_EQ(value, c.expected) << c.name;
    }

    float value = kUntouched;
    EXPECT_EQ(queryFloatAttribute(nullptr, "Score", value), -1);
    EXPECT_EQ(queryFloatAttribute(item, nullptr, value), -1);
    EXPECT_FLOAT_EQ(value, kUntouched);
}

} // namespace
} // namespace nx::vms_server_plugins::analytics
