// The host CLI as people and scripts use it.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/process_runner.h"

namespace {

struct Run
{
    int status = -1;
    std::string out;
};

Run runCli(const std::vector<std::string>& arguments)
{
    const auto result = kx::test::runProcess(KX_CLI_PATH, arguments);
    return {result.exitCode, result.out};
}

} // namespace

TEST(HostCli, ManifestPrintsExactlyThePluginsText)
{
    const auto run = runCli({"manifest", "2"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
        "{\n    \"id\": \"Kalmero Inc.thermal\",\n    \"name\": \"Kalmero Inc Thermal\",\n"
        "    \"description\":\"A plugin for Thermal Alarm.\",\n    \"version\": \"1.0.3.8\",\n"
        "    \"vendor\":\"Kalmero Inc\"\n}\n");
}

TEST(HostCli, ListAndUsageErrors)
{
    const auto list = runCli({"list"});
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.out.find(R"({"id":"Kalmero Inc.event","index":5,"name":"Kalmero Inc EVENT"})"), std::string::npos)
        << list.out;
    EXPECT_EQ(runCli({"manifest", "6"}).status, 1);
    EXPECT_EQ(runCli({"manifest", "x"}).status, 2);
    EXPECT_EQ(runCli({"frobnicate"}).status, 2);
    EXPECT_EQ(runCli({"--help"}).status, 0);
}
