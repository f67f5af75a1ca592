#pragma once

// Starts a program with its arguments as a list (no shell, no quoting rules to get wrong) and
// collects what it writes: posix_spawn on Linux, CreateProcess on Windows.

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kx::test {

struct ProcessOptions
{
    /** Set (or replaced) in the child's environment only; the rest is inherited. */
    std::map<std::string, std::string> environment;

    /** Standard input: read from this file; empty input when empty. */
    std::string inputFile;

    /** Standard error: dropped when empty, else appended to this file. */
    std::string errorFile;

    /** Called with each piece of standard output as it arrives (it is collected all the same). */
    std::function<void(const std::string& piece)> onOutput;
};

struct ProcessResult
{
    /** The exit code; -1 when the program could not be started or did not exit normally. */
    int exitCode = -1;
    std::string out;
    /** Why the program could not be started or waited for; empty when it ran. */
    std::string error;
};

ProcessResult runProcess(
    const std::string& program, const std::vector<std::string>& arguments, const ProcessOptions& options = {});

/** Sets a variable in this process's own environment. */
void setEnvironmentVariable(const std::string& name, const std::string& value);

/** This process's id, for unique scratch names. */
long currentProcessId();

} // namespace kx::test
