#pragma once

// One host operation (engine probe, agent creation, settings call, current settings,
// active-setting change, light action) on the calling thread. While it lasts, a camera that has
// failed two of its calls (no answer, or refused credentials), in a row or not, is not called
// again: the remaining calls fail at once as the same transport failure. A camera that answers
// nothing thus holds the host's thread for two time-outs (three over HTTP when a challenge of it
// is kept), and a wrong password costs the camera's account two failed logins. Over plain HTTP a
// call whose signed request got no answer tries once more, so a camera whose web server answers
// the challenge but whose CGI never answers holds it for four time-outs (two over HTTPS). An
// answer within the time-out, however late, is an answer: a camera on a long link costs what
// its calls take, and is never cut off.

#include <string>
#include <vector>

namespace nx::vms_server_plugins::analytics {

/** How one camera call ended, as the operation's bound counts it. */
enum class CallOutcome
{
    /** A reply came within the time-out, whatever its status. */
    answered,
    noAnswer,
    /** The camera refused the credentials of a signed request (a 401 not asking for a retry). */
    refusedCredentials,
};

class CameraOperation
{
public:
    /** name: a fixed text for log lines ("settings", "agent creation", ...). A scope opened
     *  inside another one on the same thread joins it; a scope ends on the thread that opened
     *  it (keep it on the stack). Never throws. */
    explicit CameraOperation(const char* name);
    /** The outermost scope logs, per camera, how many calls it skipped and why. */
    ~CameraOperation();
    CameraOperation(const CameraOperation&) = delete;
    CameraOperation& operator=(const CameraOperation&) = delete;

    // For the camera transport: a call to host:port asks first, and tells how it ended. Outside
    // any scope every call may go and nothing is kept.

    /** False when the thread's operation has given up on the camera; the call counts as skipped. */
    static bool admitsCall(const std::string& host, int port);
    static void recordCall(const std::string& host, int port, CallOutcome outcome);

private:
    struct CameraRun
    {
        std::string host;
        int port = 0;
        /** The failed calls so far, in order; the operation gives up at the second. */
        std::vector<CallOutcome> failures;
        int skippedCalls = 0;
    };

    CameraRun* runOf(const std::string& host, int port);

    const char* m_name;
    /** Cameras that failed a call so far; only the outermost scope of a thread keeps any. */
    std::vector<CameraRun> m_runs;
};

} // namespace nx::vms_server_plugins::analytics
