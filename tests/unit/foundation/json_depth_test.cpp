// Nesting depth of the JSON reader: text nested past the limit is refused like any other bad
// JSON, however deep (the settings fuzz target runs it on a 1 MiB thread stack).

#include <string>

#include <gtest/gtest.h>

#include <nx/kit/json.h>

using nx::kit::detail::json11::Json;

namespace {

std::string repeated(const std::string& text, size_t count)
{
    std::string result;
    for (size_t i = 0; i < count; ++i)
        result += text;
    return result;
}

std::string nestedArrays(size_t depth)
{
    return repeated("[", depth) + "1" + repeated("]", depth);
}

std::string nestedObjects(size_t depth)
{
    return repeated("{\"a\": ", depth) + "1" + repeated("}", depth);
}

} // namespace

TEST(JsonDepth, ModestNestingIsRead)
{
    for (const auto& text: {nestedArrays(64), nestedObjects(64),
             std::string(R"({"figure": {"points": [[0.1, 0.2], [0.3, 0.4]]}})")})
    {
        std::string err;
        const Json value = Json::parse(text, err);
        EXPECT_EQ(err, "") << text.substr(0, 40);
        EXPECT_FALSE(value.is_null());
    }
}

TEST(JsonDepth, DeeperNestingIsAParseErrorAtAnyDepth)
{
    for (const size_t depth: {1000u, 35000u, 1000000u})
    {
        for (const auto& text: {nestedArrays(depth), nestedObjects(depth), repeated("[", depth),
                 R"({"figure": {"points": )" + nestedArrays(depth) + "}}"})
        {
            std::string err;
            const Json value = Json::parse(text, err);
            EXPECT_NE(err, "") << "depth " << depth;
            EXPECT_TRUE(value.is_null());
        }
    }
}
