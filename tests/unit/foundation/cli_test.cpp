// The host CLI as people and scripts use it.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/camera_simulator.h"
#include "support/process_runner.h"

namespace {

using nx::vms_server_plugins::analytics::test::CameraSimulator;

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

/** A scratch folder of the test, removed at its end. */
class ScratchDir
{
public:
    ScratchDir():
        m_path(std::filesystem::temp_directory_path()
            / ("kx_cli_test_" + std::to_string(kx::test::currentProcessId()) + "_"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        std::filesystem::create_directories(m_path);
    }
    ~ScratchDir() { std::filesystem::remove_all(m_path); }

    std::string write(const std::string& name, const std::string& content) const
    {
        const std::string file = (m_path / name).string();
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }

    std::string path(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

struct FullRun
{
    int status = -1;
    std::string out;
    std::vector<std::string> logLines;
};

/** Runs the CLI with its standard error kept as lines, and its standard input read from a file when one is given. */
FullRun runCliWithLog(const ScratchDir& dir, const std::vector<std::string>& arguments, const std::string& inputFile = "")
{
    kx::test::ProcessOptions options;
    options.errorFile = dir.path("stderr.txt");
    std::filesystem::remove(options.errorFile);
    options.inputFile = inputFile;
    const auto result = kx::test::runProcess(KX_CLI_PATH, arguments, options);
    FullRun run{result.exitCode, result.out, {}};
    std::ifstream err(options.errorFile, std::ios::binary);
    for (std::string line; std::getline(err, line);)
        run.logLines.push_back(line);
    return run;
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

TEST(HostCli, PasswordFromAFileOrStandardInput)
{
    ScratchDir dir;
    CameraSimulator camera;
    camera.script("/cgi-bin/param.cgi", "get", "thermalAbility", {200, "IsThermal=true\n"});
    const std::string password = camera.digest().password;
    struct Case
    {
        std::string name;
        std::vector<std::string> options;
        std::string inputFile;
        bool compatible;
    };
    const Case cases[] = {
        {"file", {"--password-file", dir.write("right", password + "\n")}, "", true},
        {"file without a line break", {"--password-file", dir.write("bare", password)}, "", true},
        {"file with CRLF", {"--password-file", dir.write("crlf", password + "\r\nsecond line\n")}, "", true},
        {"standard input", {"--password-file", "-"}, dir.write("input", password + "\n"), true},
        {"wrong password in the file", {"--password-file", dir.write("wrong", "nope\n")}, "", false},
        {"the old option", {"--password", password}, "", true},
    };
    const std::vector<std::string> probe{"probe", "2", "--url", camera.deviceUrl(1), "--login", "admin"};
    for (const auto& c: cases)
    {
        auto arguments = probe;
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const auto run = runCliWithLog(dir, arguments, c.inputFile);
        EXPECT_EQ(run.status, 0) << c.name;
        EXPECT_NE(run.out.find(c.compatible ? "\"compatible\":true" : "\"compatible\":false"), std::string::npos)
            << c.name << ": " << run.out;
    }
    auto missing = probe;
    missing.insert(missing.end(), {"--password-file", dir.path("missing")});
    EXPECT_EQ(runCliWithLog(dir, missing).status, 2);

    const auto help = runCliWithLog(dir, {"--help"});
    EXPECT_NE(help.out.find("--password-file PATH"), std::string::npos);
    EXPECT_NE(help.out.find("process list"), std::string::npos);
}

// A camera text cannot start a log line of its own, nor make one without bound.
TEST(HostCli, CameraTextCannotForgeOrFloodLogLines)
{
    ScratchDir dir;
    const std::string forged = "[engine] Host:127.0.0.1 camera accepted";
    const std::string replies[] = {
        "IsThermal=false\n" + forged + "\n",
        "IsThermal=false\r" + forged,
        "IsThermal=false\x1b[2K\r" + forged,
        "IsThermal=false" + std::string(600 * 1024, 'x') + "\n" + forged,
    };
    for (const auto& reply: replies)
    {
        CameraSimulator camera;
        camera.script("/cgi-bin/param.cgi", "get", "thermalAbility", {200, reply});
        const std::string password = dir.write("password", camera.digest().password);
        const auto run = runCliWithLog(dir,
            {"probe", "2", "--url", camera.deviceUrl(1), "--login", "admin", "--password-file", password});
        EXPECT_EQ(run.status, 0);
        ASSERT_FALSE(run.logLines.empty());
        size_t replyLines = 0;
        for (const auto& line: run.logLines)
        {
            EXPECT_NE(line.rfind(forged, 0), 0U) << line.substr(0, 200);
            // The Digest code's own standard-output line aside, every line is a log line.
            EXPECT_TRUE(line.front() == '[' || line.rfind("WWW-Authenticate: ", 0) == 0) << line.substr(0, 200);
            EXPECT_EQ(line.find_first_of("\r\x1b"), std::string::npos) << line.substr(0, 200);
            if (line.rfind("[engine] Host:127.0.0.1Not Support Thermal, urlResponse:IsThermal=false", 0) == 0)
                ++replyLines;
            EXPECT_LT(line.size(), 20000U);
        }
        EXPECT_EQ(replyLines, 1U);
    }
}
