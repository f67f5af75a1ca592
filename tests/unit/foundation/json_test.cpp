#include <gtest/gtest.h>

#include <nx/kit/json.h>

#include "support/decimal_comma_locale.h"

using nx::kit::detail::json11::Json;

TEST(Json, WriterOrdersKeysAndSeparatesItems)
{
    const Json value = Json::object{
        {"b", Json::array{1, "x", true, nullptr}},
        {"a", Json::object{{"z", 0.25}, {"y", 8}}},
        {"B", "upper before lower"}};
    EXPECT_EQ(value.dump(),
        R"({"B": "upper before lower", "a": {"y": 8, "z": 0.25}, "b": [1, "x", true, null]})");
}

TEST(Json, NumbersAreWrittenWithSeventeenDigitsInTheCLocale)
{
    struct Case { double value; const char* text; };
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
    ASSERT_TRUE(locale.active()) << "No decimal-comma locale could be set (tried "
        << kx::test::DecimalCommaLocale::candidates() << ")";
    for (const auto& c: cases)
        EXPECT_EQ(Json(c.value).dump(), c.text) << c.text;
}

TEST(Json, ParseErrorsGiveNullAndAMessage)
{
    struct Case { const char* text; const char* message; };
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
    EXPECT_TRUE(value["points"].object_items().empty());
    // Round trip through the writer.
    EXPECT_EQ(Json::parse(value.dump(), err), value);
}

TEST(Json, StringsAreEscaped)
{
    EXPECT_EQ(Json(std::string("a\"b\\c\n\t\x01")).dump(), R"("a\"b\\c\n\t\u0001")");
}
