#pragma once

// One host operation (engine probe, agent creation, settings call, current settings,
// active-setting change, light action) on the calling thread. While it lasts, a camera that has
// twice in a row given no answer is not called again: the remaining calls fail at once as the
// same transport failure, so a silent camera holds the host's thread for two time-outs at most.

#include <string>
#include <vector>

namespace nx::vms_server_plugins::analytics {

class CameraOperation
{
public:
    /** name: a fixed text for log lines ("settings", "agent creation", ...). A scope opened
     *  inside another one on the same thread joins it; a scope ends on the thread that opened
     *  it (keep it on the stack). Never throws. */
    explicit CameraOperation(const char* name);
    /** The outermost scope logs, per camera, how many calls it skipped. */
    ~CameraOperation();
    CameraOperation(const CameraOperation&) = delete;
    CameraOperation& operator=(const CameraOperation&) = delete;

    // For the camera transport: a call to host:port asks first, and tells how it ended. Outside
    // any scope every call may go and nothing is kept.

    /** False when the thread's operation has given up on the camera; the call counts as skipped. */
    static bool admitsCall(const std::string& host, int port);
    /** answered: any reply came, whatever its status (a run of calls without one ends). */
    static void recordCall(const std::string& host, int port, bool answered);

private:
    struct CameraRun
    {
        std::string host;
        int port = 0;
        int callsWithoutAnswer = 0;
        int skippedCalls = 0;
    };

    CameraRun* runOf(const std::string& host, int port);

    const char* m_name;
    /** Cameras called so far; only the outermost scope of a thread keeps any. */
    std::vector<CameraRun> m_runs;
};

} // namespace nx::vms_server_plugins::analytics
