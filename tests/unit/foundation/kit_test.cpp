/*
 * Checks small foundation helpers one at a time: the quoted-literal text that toString gives a
 * string, reference counting through Ptr and RefCountable, the order-keeping StringMap, random
 * Uuid values, and the debug print macros sent to a swappable log sink. Each test stands alone.
 * The Ptr test zeroes the shared destroy counter before it starts. The debug test puts the
 * previous sink back before any expectation runs.
 */
#include <gtest/gtest.h>

#include <nx/kit/debug.h>
#include <nx/kit/utils.h>
#include <nx/sdk/i_string_map.h>
#include <nx/sdk/ptr.h>
#include <nx/sdk/uuid.h>

// Each case pairs raw bytes with the exact expected literal. The zero-byte case builds its string
// with an explicit length of 3 so the embedded zero is kept. In the expected text, a hex escape is
// followed by a closing and reopening of the literal.
TEST(Quoting, EveryByteIsWrittenAsTheQuotedLiteralRuleSays)
{
    struct Case { std::string text; std::string quoted; };
    const Case cases[] = {
        {"Setting Fail: ", R"("Setting Fail: ")"},
        {"", R"("")"},
        {"a\"b\\c", R"("a\"b\\c")"},
        {"\t\n\r", R"("\t\n\r")"},
        {std::string("x\0y", 3), R"("x\000y")"},
        {"\x7F", R"("\x7F""")"},
        {"\x1b[31m", R"("\x1B""[31m")"},
        {"\xC3\xA9", R"("\xC3""\xA9""")"},
    };
    for (const auto& c: cases)
        EXPECT_EQ(nx::kit::utils::toString(c.text), c.quoted);
}

namespace {

// Counts destructions of Counted in the process. The Ptr test resets it at its start.
int g_destroyed = 0;

class Counted: public nx::sdk::RefCountable
{
protected:
    // The destructor is protected, so an object can only be destroyed through its reference count.
    // Each destruction adds one to g_destroyed.
    ~Counted() override { ++g_destroyed; }
};

} // namespace

// The count goes to 1 after makeRefCounted, 2 with a copy, and stays 2 after the move, which
// leaves copy empty. It is back to 1 when the inner scope ends. releasePtr hands the reference out
// without destroying, and toPtr adopts it at count 1, so leaving the scope destroys exactly once.
TEST(Ptr, CountsReferencesAndDestroysOnLastRelease)
{
    g_destroyed = 0;
    {
        auto first = nx::sdk::makeRefCounted<Counted>();
        EXPECT_EQ(first->refCount(), 1);
        {
            nx::sdk::Ptr<Counted> copy = first;
            EXPECT_EQ(first->refCount(), 2);
            nx::sdk::Ptr<Counted> moved = std::move(copy);
            EXPECT_EQ(first->refCount(), 2);
            EXPECT_FALSE(copy);
        }
        EXPECT_EQ(first->refCount(), 1);
        Counted* raw = first.releasePtr();
        EXPECT_EQ(g_destroyed, 0);
        auto adopted = nx::sdk::toPtr(raw);
        EXPECT_EQ(adopted->refCount(), 1);
    }
    EXPECT_EQ(g_destroyed, 1);
}

// Repeated keys are kept as separate entries in insertion order. key(0) is the first "b", while
// value("b") gives "3" from the later one. Indexes past either end give nullptr, and setItem
// changes "a" in place at index 1.
TEST(StringMap, KeepsOrderAndRepeatedKeysAndReadsSafely)
{
    nx::sdk::StringMap map;
    map.addItem("b", "1");
    map.addItem("a", "2");
    map.addItem("b", "3");
    ASSERT_EQ(map.count(), 3);
    EXPECT_STREQ(map.key(0), "b");
    EXPECT_STREQ(map.value(2), "3");
    EXPECT_STREQ(map.value("b"), "3");
    EXPECT_EQ(map.key(3), nullptr);
    EXPECT_EQ(map.value(-1), nullptr);
    map.setItem("a", "4");
    EXPECT_STREQ(map.value(1), "4");
}

// The high nibble of byte 6 must be 4, and the top two bits of byte 8 must be binary 10. A default
// Uuid is null and prints as all zeros.
TEST(Uuid, RandomIdsAreVersionFourAndDistinct)
{
    const auto a = nx::sdk::makeRandomUuid();
    const auto b = nx::sdk::makeRandomUuid();
    EXPECT_NE(a, b);
    EXPECT_FALSE(a.isNull());
    EXPECT_EQ(a[6] >> 4, 4);
    EXPECT_EQ(a[8] >> 6, 2);
    EXPECT_TRUE(nx::sdk::Uuid().isNull());
    EXPECT_EQ(nx::sdk::Uuid().toString(), "00000000-0000-0000-0000-000000000000");
}

TEST(DebugOutput, LinesCarryTheFileBaseNameAndGoToTheSink)
{
    std::vector<std::string> lines;
    // The lambda captures lines by reference, so the previous sink is restored while lines still
    // exists.
    auto previous = nx::kit::debug::setLogSink([&](const std::string& line) { lines.push_back(line); });
    NX_PRINT << "value " << 1.5 << " " << 7;
    // The given tag replaces the file base name, and the pieces are joined with no separator,
    // giving "43zq...".
    NX_PRINT_PREFIX("device_agent") << 43 << "zq parse xml doc error!";
    // The macro yields the condition's value, false here, and still writes a line under the file's
    // tag.
    const bool asserted = NX_KIT_ASSERT(1 + 1 == 3);
    nx::kit::debug::setLogSink(previous);

    EXPECT_FALSE(asserted);
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[0], "[kit_test] value 1.5 7");
    EXPECT_EQ(lines[1], "[device_agent] 43zq parse xml doc error!");
    EXPECT_EQ(lines[2].rfind("[kit_test] ASSERTION FAILED: ", 0), 0U) << lines[2];
}

TEST(DebugOutput, FileBaseNameDropsFoldersAndExtension)
{
    // Evaluated at compile time: folders split by either slash kind and the extension are dropped,
    // and a bare name stays as it is.
    static_assert(nx::kit::debug::fileBaseName("a/b/engine.cpp") == "engine");
    static_assert(nx::kit::debug::fileBaseName("c:\\x\\device_agent.cpp") == "device_agent");
    static_assert(nx::kit::debug::fileBaseName("utils") == "utils");
    SUCCEED();
}
