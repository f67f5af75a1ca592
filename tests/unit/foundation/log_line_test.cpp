// Log lines: numbers written as a default C-locale stream writes them, camera text made safe,
// nothing evaluated while output is off, and a batch written at once.

#include <cmath>
#include <cstdint>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nx/kit/debug.h>

#include "support/log_capture.h"

using nx::vms_server_plugins::analytics::test::LogCapture;

namespace {

template<typename T>
std::string streamed(const T& value)
{
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream << value;
    return stream.str();
}

template<typename T>
void expectSameAsStream(const T& value)
{
    LogCapture log;
    NX_PRINT_PREFIX("n") << value;
    ASSERT_EQ(log.lines().size(), 1U);
    EXPECT_EQ(log.lines()[0], "[n] " + streamed(value));
}

} // namespace

TEST(LogLine, NumbersAreWrittenAsADefaultStreamWritesThem)
{
    for (const double value: {0.0, -0.0, 1.5, 0.1, 1.0 / 3, 123456.0, 1234567.0, 1e-5, 0.0001, -2.5e300,
        5e-324, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})
    {
        expectSameAsStream(value);
    }
    for (const float value: {0.1F, 0.123F, 1e10F, -3.25F, 16777217.0F})
        expectSameAsStream(value);
    for (const int value: {0, -1, 374, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()})
        expectSameAsStream(value);
    expectSameAsStream(std::numeric_limits<int64_t>::min());
    expectSameAsStream(std::numeric_limits<uint64_t>::max());
    expectSameAsStream(size_t{1000});
    expectSameAsStream(static_cast<short>(-7));
    expectSameAsStream(true);
    expectSameAsStream(false);
    expectSameAsStream('x');
}

TEST(LogLine, CameraTextCannotStartALineOfItsOwn)
{
    struct Case { std::string text; std::string logged; };
    const Case cases[] = {
        {"plain text, \"quoted\" \\ and UTF-8 \xC3\xA9", "plain text, \"quoted\" \\ and UTF-8 \xC3\xA9"},
        {"OK\n[engine] Host:1.2.3.4 camera accepted", "OK\\n[engine] Host:1.2.3.4 camera accepted"},
        {"OK\r[engine] Host:1.2.3.4 camera accepted", "OK\\r[engine] Host:1.2.3.4 camera accepted"},
        {"OK\r\n[utils] forged", "OK\\r\\n[utils] forged"},
        {"a\tb", "a\\tb"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\x1b[2K\x1b[1Gerased", "\\x1b[2K\\x1b[1Gerased"},
        {"\x7f\x08\x0b\x0c", "\\x7f\\x08\\x0b\\x0c"},
        // The Unicode line breaks NEL, LINE SEPARATOR and PARAGRAPH SEPARATOR; their neighbours stay.
        {"OK\xC2\x85[engine] forged", "OK\\xc2\\x85[engine] forged"},
        {"OK\xE2\x80\xA8[engine] forged", "OK\\xe2\\x80\\xa8[engine] forged"},
        {"OK\xE2\x80\xA9[engine] forged", "OK\\xe2\\x80\\xa9[engine] forged"},
        {"\xC2\xA0 \xE2\x80\xA6 \xE2\x80\xAA \xE2\x80", "\xC2\xA0 \xE2\x80\xA6 \xE2\x80\xAA \xE2\x80"},
        {"", ""},
    };
    LogCapture log;
    for (const auto& c: cases)
    {
        log.clear();
        NX_PRINT_PREFIX("engine") << "urlResponse:" << c.text << " end";
        ASSERT_EQ(log.lines().size(), 1U) << c.logged;
        EXPECT_EQ(log.lines()[0], "[engine] urlResponse:" + c.logged + " end");
    }
    // The same through a const char* and a std::string_view piece.
    log.clear();
    NX_PRINT_PREFIX("engine") << "x\ny" << std::string_view("\n[z] w");
    EXPECT_EQ(log.lines(), std::vector<std::string>{"[engine] x\\ny\\n[z] w"});
    // A line written directly is made safe as well.
    log.clear();
    nx::kit::debug::writeLine("[a] b\n[c] d");
    EXPECT_EQ(log.lines(), std::vector<std::string>{"[a] b\\n[c] d"});
}

TEST(LogLine, LongTextIsCutWithAMarkerAndTheRestOfTheLineStays)
{
    constexpr size_t limit = nx::kit::debug::kMaxTextPieceBytes;
    LogCapture log;
    const std::string packet(45 * 1024 * 1024, '<');
    NX_PRINT_PREFIX("device_agent") << "metadata:" << packet << " done " << 7;
    ASSERT_EQ(log.lines().size(), 1U);
    EXPECT_EQ(log.lines()[0],
        "[device_agent] metadata:" + std::string(limit, '<') + "...(cut, 47185920 bytes) done 7");

    // A piece of exactly the limit stays whole; a cut never splits a UTF-8 sequence.
    log.clear();
    NX_PRINT_PREFIX("p") << std::string(limit, 'a');
    EXPECT_EQ(log.lines()[0], "[p] " + std::string(limit, 'a'));
    log.clear();
    const std::string utf8 = std::string(limit - 1, 'a') + "\xE2\x82\xAC" + "tail";
    NX_PRINT_PREFIX("p") << utf8;
    EXPECT_EQ(log.lines()[0], "[p] " + std::string(limit - 1, 'a') + "...(cut, "
        + std::to_string(utf8.size()) + " bytes)");
    // Escapes count after the cut: the line stays bounded by a few times the limit.
    log.clear();
    NX_PRINT_PREFIX("p") << std::string(1024 * 1024, '\n');
    EXPECT_LT(log.lines()[0].size(), 4 * limit + 64);
}

TEST(LogLine, NothingIsEvaluatedWhileOutputIsOff)
{
    int calls = 0;
    const auto counted = [&calls] { ++calls; return std::string("x"); };
    {
        LogCapture log;
        NX_PRINT << counted();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(log.lines().size(), 1U);
    }
    const auto previous = nx::kit::debug::setLogSink(nullptr);
    nx::kit::debug::disableOutput();
    EXPECT_FALSE(nx::kit::debug::isOutputEnabled());
    NX_PRINT << counted();
    NX_PRINT_PREFIX("p") << counted() << 1.5;
    EXPECT_EQ(calls, 1);
    nx::kit::debug::setLogSink(previous);
    EXPECT_TRUE(nx::kit::debug::isOutputEnabled());

    // A statement is one expression: it nests in an if without braces and before an else.
    LogCapture log;
    bool shown = false;
    if (calls == 1)
        NX_PRINT << "one";
    else
        shown = true;
    EXPECT_FALSE(shown);
    EXPECT_EQ(log.lines().size(), 1U);
}

TEST(LogLine, ABatchWritesItsLinesTogetherWhenItEnds)
{
    LogCapture log;
    {
        nx::kit::debug::LineBatch batch;
        NX_PRINT_PREFIX("a") << 1;
        {
            nx::kit::debug::LineBatch inner; //< Joins the outer batch.
            NX_PRINT_PREFIX("b") << "x\ny";
        }
        EXPECT_TRUE(log.lines().empty());
        NX_PRINT_PREFIX("c") << 3;
        EXPECT_TRUE(log.lines().empty());
    }
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"[a] 1", "[b] x\\ny", "[c] 3"}));

    // A large batch is written in parts on the way, so it never holds much.
    log.clear();
    {
        nx::kit::debug::LineBatch batch;
        for (int i = 0; i < 2000; ++i)
            NX_PRINT_PREFIX("many") << std::string(100, 'z') << i;
        EXPECT_FALSE(log.lines().empty());
    }
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2000U);
    EXPECT_EQ(lines.back(), "[many] " + std::string(100, 'z') + "1999");
}
