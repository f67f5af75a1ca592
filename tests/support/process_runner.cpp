/*
 * Runs a program without a shell and gathers its standard output, with a Windows branch and a
 * POSIX branch behind the same runProcess signature. Each branch builds the argument list and an
 * environment copied from this process with the options' variables replaced. It connects standard
 * input and error to files or the null device and sends standard output through a pipe, which this
 * process reads until the child's end closes. Each piece read is appended to the result and handed
 * to onOutput; then the child is waited for and its exit code stored. If the child fails to start,
 * error is filled and exitCode stays -1.
 */
#include "support/process_runner.h"

#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
    #include <cwctype>

    #include <windows.h>
#else
    #include <cerrno>
    #include <fcntl.h>
    #include <spawn.h>
    #include <sys/wait.h>
    #include <unistd.h>

// posix_spawn takes the environment as an array of pointers; environ is this process's own list,
// and it is declared here because the headers need not declare it.
extern char** environ;
#endif

namespace kx::test {

#if defined(_WIN32)

namespace {

// Converts in two passes: the first call only measures the result and the second fills a buffer of
// exactly that size. Empty text returns at once, so the calls never get a zero length.
std::wstring wide(const std::string& text)
{
    if (text.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size);
    return result;
}

/** One argument as the C runtime's command-line parser reads it back. */
std::wstring quoted(const std::wstring& argument)
{
    // An argument with no space, tab, newline, vertical tab or quote passes through untouched; an
    // empty one is still quoted, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring result = L"\"";
    // Backslashes are counted rather than copied, because how many to write depends on the
    // character that follows the run.
    size_t backslashes = 0;
    for (const wchar_t c: argument)
    {
        if (c == L'\\')
        {
            ++backslashes;
            continue;
        }
        // Backslashes are literal unless a quote follows them.
        result.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        result += c;
    }
    result.append(backslashes * 2, L'\\');
    result += L'"';
    return result;
}

// Windows variable names ignore case, so names are compared in upper case, one wide character at a
// time.
std::wstring upper(std::wstring text)
{
    for (auto& c: text)
        c = static_cast<wchar_t>(towupper(c));
    return text;
}

/** The inherited environment with the given variables set; names compare without case. */
std::wstring environmentBlock(const std::map<std::string, std::string>& changes)
{
    // Keyed by the upper-cased name, so Path and PATH among the changes collapse to one entry, and
    // the later one in the map's order wins; the stored entry keeps the name as given.
    std::map<std::wstring, std::wstring> replaced;
    for (const auto& [name, value]: changes)
        replaced[upper(wide(name))] = wide(name) + L"=" + wide(value);

    std::wstring block;
    if (wchar_t* strings = GetEnvironmentStringsW())
    {
        // The inherited block is a run of NUL-terminated strings ended by an empty one. Entries
        // whose names are being replaced are dropped and the rest are copied as they are.
        for (const wchar_t* entry = strings; *entry; entry += wcslen(entry) + 1)
        {
            const std::wstring text(entry);
            const size_t equals = text.find(L'=', 1); //< "=C:=C:\dir" names start with '='.
            if (replaced.count(upper(text.substr(0, equals))) == 0)
                block.append(text).push_back(L'\0');
        }
        FreeEnvironmentStringsW(strings);
    }
    // Replacements follow the inherited entries in upper-cased-name order, and the extra NUL ends
    // the block.
    for (const auto& entry: replaced)
        block.append(entry.second).push_back(L'\0');
    block.push_back(L'\0');
    return block;
}

std::string lastError(const char* what)
{
    return std::string(what) + " failed with error " + std::to_string(GetLastError());
}

} // namespace

ProcessResult runProcess(
    const std::string& program, const std::vector<std::string>& arguments, const ProcessOptions& options)
{
    ProcessResult result;
    // bInheritHandle TRUE lets the child receive the pipe's write end and both files through
    // STARTF_USESTDHANDLES.
    SECURITY_ATTRIBUTES inheritable{static_cast<DWORD>(sizeof(SECURITY_ATTRIBUTES)), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0))
    {
        result.error = lastError("CreatePipe");
        return result;
    }
    // Only the write end is meant for the child, so the read end is made non-inheritable before
    // CreateProcessW.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    const std::wstring errorPath = options.errorFile.empty() ? L"NUL" : wide(options.errorFile);
    // FILE_APPEND_DATA with OPEN_ALWAYS creates the error file if needed and adds to its end, as
    // O_APPEND does in the POSIX branch.
    HANDLE errorHandle = CreateFileW(errorPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
        &inheritable, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    const std::wstring inputPath = options.inputFile.empty() ? L"NUL" : wide(options.inputFile);
    // With OPEN_EXISTING, a missing input file gives INVALID_HANDLE_VALUE, and the start check
    // below then reports an error without spawning anything.
    HANDLE inputHandle = CreateFileW(inputPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
        &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);

    const std::wstring application = wide(program);
    // The program path is repeated as the command line's first word, which the child reads as its
    // argv[0].
    std::wstring commandLine = quoted(application);
    for (const auto& argument: arguments)
        commandLine += L" " + quoted(wide(argument));
    std::wstring environment = environmentBlock(options.environment);

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inputHandle;
    startup.hStdOutput = writeEnd;
    startup.hStdError = errorHandle;
    PROCESS_INFORMATION process{};
    // The && chain skips CreateProcessW when either file failed to open; lastError then reports
    // whichever call failed last.
    const BOOL started = errorHandle != INVALID_HANDLE_VALUE && inputHandle != INVALID_HANDLE_VALUE
        && CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
            CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, environment.data(), nullptr, &startup, &process);
    if (!started)
        result.error = lastError("CreateProcess");
    CloseHandle(writeEnd); //< Only the child writes now: its exit ends the reads below.
    if (errorHandle != INVALID_HANDLE_VALUE)
        CloseHandle(errorHandle);
    if (inputHandle != INVALID_HANDLE_VALUE)
        CloseHandle(inputHandle);

    if (started)
    {
        char buffer[4096];
        DWORD count = 0;
        // The loop ends when ReadFile fails, which happens once every copy of the write end is
        // closed, or when it reads zero bytes.
        while (ReadFile(readEnd, buffer, sizeof(buffer), &count, nullptr) && count > 0)
        {
            const std::string piece(buffer, count);
            result.out += piece;
            if (options.onOutput)
                options.onOutput(piece);
        }
        // Output is drained before the wait, so a child that fills the pipe's buffer cannot block
        // while this process waits for it.
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD exitCode = 0;
        if (GetExitCodeProcess(process.hProcess, &exitCode))
            result.exitCode = static_cast<int>(exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(readEnd);
    return result;
}

void setEnvironmentVariable(const std::string& name, const std::string& value)
{
    _putenv_s(name.c_str(), value.c_str());
}

long currentProcessId()
{
    return static_cast<long>(GetCurrentProcessId());
}

#else

namespace {

/** The inherited environment with the given variables set. */
std::vector<std::string> environmentEntries(const std::map<std::string, std::string>& changes)
{
    std::vector<std::string> entries;
    // Keeps each inherited NAME=value entry unless its name, taken up to the first '=', is one
    // being set; here names compare with case.
    for (char** entry = environ; entry && *entry; ++entry)
    {
        const std::string text(*entry);
        if (changes.count(text.substr(0, text.find('='))) == 0)
            entries.push_back(text);
    }
    for (const auto& [name, value]: changes)
        entries.push_back(name + "=" + value);
    return entries;
}

// The pointers point into texts, so texts must outlive them and must not be resized; the trailing
// null ends argv or envp.
std::vector<char*> pointersTo(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (auto& text: texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

ProcessResult runProcess(
    const std::string& program, const std::vector<std::string>& arguments, const ProcessOptions& options)
{
    ProcessResult result;
    std::vector<std::string> argumentTexts{program};
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environmentTexts = environmentEntries(options.environment);
    const auto argv = pointersTo(argumentTexts);
    const auto envp = pointersTo(environmentTexts);

    // Close-on-exec, so children started at the same time from other threads don't hold it open.
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
    {
        result.error = std::string("pipe: ") + std::strerror(errno);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0,
        options.inputFile.empty() ? "/dev/null" : options.inputFile.c_str(), O_RDONLY, 0);
    // dup2 gives descriptor 1 a copy without close-on-exec, so the child keeps its standard output
    // while both original pipe descriptors close at exec.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    // Standard error is appended to, and the file is created with mode 0644 if absent.
    posix_spawn_file_actions_addopen(&actions, 2,
        options.errorFile.empty() ? "/dev/null" : options.errorFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    pid_t pid = -1;
    // posix_spawn returns its error number instead of setting errno, which is why
    // strerror(spawnError) is used below.
    const int spawnError = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]); //< Only the child writes now: its exit ends the reads below.
    if (spawnError != 0)
    {
        ::close(pipeEnds[0]);
        result.error = "cannot start " + program + ": " + std::strerror(spawnError);
        return result;
    }

    char buffer[4096];
    for (;;)
    {
        const ssize_t count = ::read(pipeEnds[0], buffer, sizeof(buffer));
        // A read interrupted by a signal is retried; 0 (the child's end closed) or any other error
        // ends the loop.
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        const std::string piece(buffer, static_cast<size_t>(count));
        result.out += piece;
        if (options.onOutput)
            options.onOutput(piece);
    }
    ::close(pipeEnds[0]);

    int status = 0;
    // waitpid is retried on EINTR; any other failure returns with error set and exitCode still -1.
    while (::waitpid(pid, &status, 0) < 0)
    {
        if (errno != EINTR)
        {
            result.error = std::string("waitpid: ") + std::strerror(errno);
            return result;
        }
    }
    // A child ended by a signal reports -1 rather than a signal number.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

void setEnvironmentVariable(const std::string& name, const std::string& value)
{
    ::setenv(name.c_str(), value.c_str(), 1);
}

long currentProcessId()
{
    return static_cast<long>(::getpid());
}

#endif

} // namespace kx::test
