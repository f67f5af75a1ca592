/*
 * Checks the JSON writer and parser used by the plugins. The writer's key order, separators,
 * number format under a decimal-comma locale and string escapes are pinned to exact text. Parse
 * failures must give a null value and a non-empty message, and lookups on missing or mismatched
 * members must give defaults. Input nested past Json::kMaxDepth must be refused on a 256 KiB
 * stack, while input at exactly that depth still round-trips.
 */
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <nx/kit/json.h>

#include "support/decimal_comma_locale.h"
#include "small_stack_thread.h"

using nx::kit::detail::json11::Json;

TEST(Json, WriterOrdersKeysAndSeparatesItems)
{
    const Json value = Json::object{
        {"b", Json::array{1, "x", true, nullptr}},
        {"a", Json::object{{"z", 0.25}, {"y", 8}}},
        {"B", "upper before lower"}};
    // Keys come out in byte order, so uppercase "B" precedes "a". Items are joined with ", " and
    // keys with ": ".
    EXPECT_EQ(value.dump(),
        R"({"B": "upper before lower", "a": {"y": 8, "z": 0.25}, "b": [1, "x", true, null]})");
}

TEST(Json, NumbersAreWrittenWithSeventeenDigitsInTheCLocale)
{
    struct Case { double value; const char* text; };
    // Widening 0.1F to double gives a value that is not exactly 0.1, and 17 significant digits
    // make that visible. Whole values such as 8 and 0.0 print without a decimal point.
    const Case cases[] = {
        {static_cast<double>(0.1F), "0.10000000149011612"},
        {8, "8"},
        {0.25, "0.25"},
        {-3.5, "-3.5"},
        {1e21, "1e+21"},
        {0.0, "0"},
    };
    // A decimal-comma locale must not change the output.
    const kx::test::DecimalCommaLocale locale;
    // The test fails here rather than passing without ever trying a comma locale.
    ASSERT_TRUE(locale.active()) << "No decimal-comma locale could be set (tried "
        << kx::test::DecimalCommaLocale::candidates() << ")";
    for (const auto& c: cases)
        EXPECT_EQ(Json(c.value).dump(), c.text) << c.text;
}

TEST(Json, ParseErrorsGiveNullAndAMessage)
{
    struct Case { const char* text; const char* message; };
    // Only the empty and blank inputs have a fixed message; the others just need some message. The
    // last case shows that comments are refused.
    const Case cases[] = {{"", "unexpected end of input"}, {"   ", "unexpected end of input"},
        {"{", nullptr}, {"{\"a\": }", nullptr}, {"[1, 2] x", nullptr}, {"// c\n1", nullptr}};
    for (const auto& c: cases)
    {
        std::string err;
        const Json value = Json::parse(c.text, err);
        EXPECT_TRUE(value.is_null()) << c.text;
        EXPECT_FALSE(err.empty()) << c.text;
        if (c.message)
        {
            EXPECT_EQ(err, c.message);
        }
    }
}

TEST(Json, ParseReadsAllKindsAndLookupsAreSafe)
{
    std::string err;
    const Json value = Json::parse(
        R"({"figure": null, "points": [[0.1, 0.2]], "label": "Intrusion#1#", "show": true, "n": 3})", err);
    ASSERT_TRUE(err.empty()) << err;
    EXPECT_TRUE(value["figure"].is_null());
    EXPECT_DOUBLE_EQ(value["points"][0][1].number_value(), 0.2);
    EXPECT_EQ(value["label"].string_value(), "Intrusion#1#");
    EXPECT_TRUE(value["show"].bool_value());
    EXPECT_EQ(value["n"].int_value(), 3);
    // Missing members, wrong kinds and out-of-range indexes give null, "", 0 or false.
    EXPECT_TRUE(value["missing"]["deeper"][5].is_null());
    EXPECT_EQ(value["n"].string_value(), "");
    EXPECT_EQ(value["label"].number_value(), 0);
    // An array asked for object items gives an empty map.
    EXPECT_TRUE(value["points"].object_items().empty());
    // Round trip through the writer.
    EXPECT_EQ(Json::parse(value.dump(), err), value);
}

TEST(Json, StringsAreEscaped)
{
    EXPECT_EQ(Json(std::string("a\"b\\c\n\t\x01")).dump(), R"("a\"b\\c\n\t\u0001")");
}

namespace {

// For example, nested(2, "[", "1", "]") gives "[[1]]".
std::string nested(size_t depth, const std::string& open, const std::string& inner, const std::string& close)
{
    std::string text;
    for (size_t i = 0; i < depth; ++i)
        text += open;
    text += inner;
    for (size_t i = 0; i < depth; ++i)
        text += close;
    return text;
}

} // namespace

TEST(Json, NestingPastTheLimitIsAParseErrorEvenOnASmallStack)
{
    const size_t limit = Json::kMaxDepth;
    struct Case { std::string name; std::string text; };
    // Half of 1 MiB gives 524288 levels of "[]". The object opener is 6 bytes, so 1024 * 1024 / 6
    // gives 174762 levels.
    const std::vector<Case> deep = {
        {"1 MB of [], closed", nested(1024 * 1024 / 2, "[", "", "]")},
        {"1 MB of objects", nested(1024 * 1024 / 6, "{\"a\": ", "1", "}")},
        {"one level too deep", nested(limit + 1, "[", "", "]")},
    };
    const bool ran = kx::test::runOnThreadWithStack(256 * 1024,
        [&]
        {
            for (const auto& c: deep)
            {
                std::string err;
                EXPECT_TRUE(Json::parse(c.text, err).is_null()) << c.name;
                EXPECT_FALSE(err.empty()) << c.name;
            }
            // At the limit the value is read, written and compared as any other.
            const std::string text = nested(limit, "[", "1", "]");
            std::string err;
            const Json value = Json::parse(text, err);
            EXPECT_TRUE(err.empty()) << err;
            EXPECT_EQ(value.dump(), text);
            EXPECT_EQ(Json::parse(value.dump(), err), value);
        });
    EXPECT_TRUE(ran);
}

TEST(Json, ObjectsKeepTheLastOfEqualKeysAndNumbersOfEveryKind)
{
    std::string err;
    // Of the two "a" keys the last one wins. Every number becomes a double: 18446744073709551615
    // prints as 1.8446744073709552e+19, and -9007199254740993 rounds to the nearest double,
    // -9007199254740992.
    const Json value = Json::parse(R"({"a": 1, "a": [2], "u": 18446744073709551615, "i": -9007199254740993, "f": 1e-3})", err);
    ASSERT_TRUE(err.empty()) << err;
    EXPECT_EQ(value.dump(), R"({"a": [2], "f": 0.001, "i": -9007199254740992, "u": 1.8446744073709552e+19})");
}
