/*
 * Hosts the demo. Scenario files register themselves into a shared list during static
 * initialisation, and main sorts that list by order and runs each scenario (or only the one named)
 * against one Demo. Demo prints headings and notes, runs the host CLI as a child process, relays
 * its output line by line, and shows what simulated cameras received. main must create the scratch
 * folder and set scratchDir() before any scenario runs, because the static cameraArguments writes
 * password files there and not into Demo's own copy of the path. Any failure sets a flag that
 * makes the program exit with status 1.
 */
#include "demo.h"

#include "support/process_runner.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace kx::demo {

namespace {

// A function-local static is built on first call, so registrations from other files' static
// initialisers find the list ready whatever order those files are initialised in.
std::vector<Scenario>& scenarios()
{
    static std::vector<Scenario> list;
    return list;
}

/** The demo's scratch folder, readable by its user only. */
std::string& scratchDir()
{
    // main sets this once before any scenario runs; cameraArguments is static and has no Demo, so
    // it reads the path from here.
    static std::string path;
    return path;
}

} // namespace

std::string notificationXml(
    const std::string& topic, const std::string& propertyOperation, const std::string& body)
{
    // The raw string keeps line breaks and indentation, so body lands on its own lines between the
    // Source element and the closing Message tag.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<tt:MetadataStream xmlns:tt="urn:kx:schema" xmlns:wsnt="urn:kx:notify" xmlns:tns1="urn:kx:topics">
  <tt:Event>
    <wsnt:NotificationMessage>
      <wsnt:Topic Dialect="urn:kx:dialect">)" + topic + R"(</wsnt:Topic>
      <wsnt:Message>
        <tt:Message UtcTime="2026-12-13T10:00:00Z" PropertyOperation=")" + propertyOperation + R"(">
          <tt:Source><tt:SimpleItem Name="VideoSourceConfigurationToken" Value="videosource_config_cam1"/></tt:Source>
)" + body + R"(
        </tt:Message>
      </wsnt:Message>
    </wsnt:NotificationMessage>
  </tt:Event>
</tt:MetadataStream>
)";
}

std::string simpleItem(const std::string& name, const std::string& value)
{
    return "<tt:SimpleItem Name=\"" + name + "\" Value=\"" + value + "\"/>";
}

bool registerScenario(Scenario scenario)
{
    scenarios().push_back(std::move(scenario));
    return true;
}

Demo::Demo(std::string cliPath, std::string scratchDir):
    m_cliPath(std::move(cliPath)), m_scratchDir(std::move(scratchDir))
{
}

void Demo::section(const std::string& title)
{
    std::cout << "\n=== " << title << " ===" << std::endl;
}

void Demo::say(const std::string& text)
{
    std::cout << "# " << text << std::endl;
}

int Demo::runCli(const std::vector<std::string>& arguments, const LineFilter& show)
{
    std::string shown = "$ kx_host_cli";
    for (const auto& argument: arguments)
    {
        // The text built so far ends with "--password" only right after that argument was
        // appended. The argument after it is then printed as ****, while the real value still goes
        // to the process.
        const bool secret = !shown.empty() && shown.size() >= 10
            && shown.compare(shown.size() - 10, 10, "--password") == 0;
        shown += " " + (secret ? std::string("****") : argument);
    }
    std::cout << shown << std::endl;
    kx::test::ProcessOptions options;
    options.environment = {{"NX_INI_DIR", m_scratchDir}}; //< No ini files there: every plug-in runs with its defaults.
    // The plug-ins' log lines go to a file so the JSON lines stay readable.
    options.errorFile = m_scratchDir + "/plugin.log";
    // pending holds output that has not yet ended in a line break. The lambda captures pending and
    // show by reference; both live until runProcess returns.
    std::string pending;
    options.onOutput = [&pending, &show](const std::string& piece) {
        pending += piece;
        // Each complete line goes through show without its break, and an empty result hides the
        // line. For example, the pieces "ab\nc" and then "d\n" print "ab" and then "cd".
        for (size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n'))
        {
            const std::string line = show ? show(pending.substr(0, end)) : pending.substr(0, end);
            if (!line.empty())
                std::cout << "  " << line << std::endl;
            pending.erase(0, end + 1);
        }
    };
    const auto result = kx::test::runProcess(m_cliPath, arguments, options);
    // A last line with no trailing break is printed after the process ends, and it does not pass
    // through show.
    if (!pending.empty())
        std::cout << "  " << pending << std::endl;
    // A launch error and a nonzero exit each call fail, so either one makes the whole demo end
    // with status 1.
    if (!result.error.empty())
        fail(result.error);
    const int exitCode = result.exitCode;
    if (exitCode != 0)
        fail("the host CLI exited with " + std::to_string(exitCode));
    return exitCode;
}

void Demo::showRequests(const nx::vms_server_plugins::analytics::test::CameraSimulator& camera)
{
    const auto requests = camera.requests();
    std::cout << "  camera received " << requests.size() << " request(s):" << std::endl;
    for (const auto& request: requests)
        std::cout << "    GET " << request.target << "  -> " << request.status << std::endl;
}

std::vector<std::string> Demo::cameraArguments(
    const nx::vms_server_plugins::analytics::test::CameraSimulator& camera)
{
    // The password goes in a file: a command line is visible to every local user.
    const auto digest = camera.digest();
    const std::string passwordFile = scratchDir() + "/camera-" + std::to_string(camera.port()) + ".password";
    std::ofstream(passwordFile, std::ios::binary | std::ios::trunc) << digest.password << "\n";
    return {"--url", camera.deviceUrl(1), "--login", digest.login, "--password-file", passwordFile};
}

void Demo::probe(int pluginIndex, nx::vms_server_plugins::analytics::test::CameraSimulator& camera)
{
    std::vector<std::string> arguments{"probe", std::to_string(pluginIndex)};
    const auto options = cameraArguments(camera);
    arguments.insert(arguments.end(), options.begin(), options.end());
    runCli(arguments);
    showRequests(camera);
    // The log is cleared after the listing, so a scenario's later showRequests lists only what its
    // own run sent.
    camera.clearLog();
}

std::string Demo::writeFile(const std::string& name, const std::string& content)
{
    const std::string path = m_scratchDir + "/" + name;
    // Opening for output only truncates any earlier file of the same name.
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

void Demo::fail(const std::string& why)
{
    std::cout << "!! " << why << std::endl;
    m_failed = true;
}

} // namespace kx::demo

int main(int argc, char** argv)
{
    using namespace kx::demo;
    // With no argument, only stays empty and every scenario runs. A name that matches no scenario
    // runs nothing and still ends with "Demo finished.".
    std::string only = argc > 1 ? argv[1] : "";
    if (only == "--help" || only == "-h")
    {
        std::cout << "Usage: kx_demo [SCENARIO]\nRuns every scenario (or the one named):";
        for (const auto& scenario: scenarios())
            std::cout << " " << scenario.name;
        std::cout << "\n";
        return 0;
    }

    namespace fs = std::filesystem;
    // The process id in the folder name keeps demos that run at the same time apart.
    const fs::path scratch = fs::temp_directory_path() / ("kx_demo_" + std::to_string(kx::test::currentProcessId()));
    fs::create_directories(scratch);
    // Replaces the folder's permissions with owner read, write and execute only.
    fs::permissions(scratch, fs::perms::owner_all);
    scratchDir() = scratch.string();

    Demo demo(KX_CLI_PATH, scratch.string());
    // Sorting a copy leaves the registered list as it is. stable_sort keeps scenarios with equal
    // order in registration order.
    auto list = scenarios();
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.order < b.order; });
    for (const auto& scenario: list)
    {
        if (!only.empty() && scenario.name != only)
            continue;
        scenario.run(demo);
    }
    std::cout << "\nPlug-in log lines: " << (scratch / "plugin.log").string() << std::endl;
    if (demo.failed())
    {
        std::cout << "The demo found a problem (see the lines marked !!)." << std::endl;
        return 1;
    }
    std::cout << "Demo finished." << std::endl;
    return 0;
}
