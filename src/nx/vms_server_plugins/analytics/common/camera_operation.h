#pragma once

// One host operation (engine probe, agent creation, settings call, current settings,
// active-setting change, light action) on the calling thread. While it lasts, a camera that has
// failed two of its calls (no answer, or refused credentials), in a row or not, is not called
// again: the remaining calls fail at once as the same transport failure. A camera that answers
// nothing thus holds the host's thread for two time-outs (three over HTTP when a challenge of it
// is kept), and a wrong password costs the camera's account two failed logins. Over plain HTTP a
// call whose signed request got no answer tries once more, so a camera whose web server answers
// the challenge but whose CGI never answers holds it for four time-outs (two over HTTPS).
// A server error (a status from 500 to 599) is an answer, but the operation counts the time it
// took: once the camera's server errors and failed calls together have taken as long as one
// call that gets no answer may take (its time-out, twice over plain HTTP), the camera is not
// called again either. However late its server errors come, a camera thus holds the thread no
// longer than a silent one; a quick one costs next to nothing and keeps the other calls going.
// An answer with any other status within the time-out, however late, is an answer: a camera on
// a long link costs what its calls take, and is never cut off.

#include <chrono>
#include <string>
#include <vector>

namespace nx::vms_server_plugins::analytics {

/** How one camera call ended, as the operation's bound counts it. */
enum class CallOutcome
{
    /** A reply came within the time-out with a status other than a server error. */
    answered,
    /** A reply came within the time-out with a status from 500 to 599. */
    serverError,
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
    /** took: how long the call took; silentCall: the longest that a call to the camera which
     *  gets no answer may take. */
    static void recordCall(const std::string& host, int port, CallOutcome outcome,
        std::chrono::steady_clock::duration took, std::chrono::steady_clock::duration silentCall);

private:
    struct CameraRun
    {
        std::string host;
        int port = 0;
        /** The failed calls so far, in order; the operation gives up at the second. */
        std::vector<CallOutcome> failures;
        int serverErrors = 0;
        /** The time that failed calls and server errors took, in calls that get no answer (a
         *  failed call counts at most one); the operation gives up past one. */
        double silentCallsWaited = 0;
        int skippedCalls = 0;
    };

    CameraRun* runOf(const std::string& host, int port);

    const char* m_name;
    /** Cameras that failed a call so far; only the outermost scope of a thread keeps any. */
    std::vector<CameraRun> m_runs;
};

} // namespace nx::vms_server_plugins::analytics
