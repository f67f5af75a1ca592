#include "camera_operation.h"

#include <algorithm>

#include <nx/kit/debug.h>

namespace nx::vms_server_plugins::analytics {

namespace {

/** Failed calls to one camera after which an operation stops calling it. */
constexpr std::size_t kFailedCallsToGiveUp = 2;

/** The waiting on failures and server errors, in calls that get no answer, past which it stops
 *  calling the camera: the last call let through then costs at most what a second failed call
 *  would, so the whole stays within two of them. */
constexpr double kSilentCallsToGiveUp = 1.0;

// A plain pointer: nothing of the module has to run when a host thread ends.
thread_local CameraOperation* t_operation = nullptr;

const char* describe(CallOutcome outcome)
{
    switch (outcome)
    {
        case CallOutcome::answered: return "answered";
        case CallOutcome::serverError: return "server error";
        case CallOutcome::noAnswer: return "no answer";
        case CallOutcome::refusedCredentials: return "credentials refused";
    }
    return "";
}

} // namespace

CameraOperation::CameraOperation(const char* name): m_name(name ? name : "")
{
    if (!t_operation)
        t_operation = this;
}

CameraOperation::~CameraOperation()
{
    if (t_operation != this)
        return;
    t_operation = nullptr;
    try
    {
        for (const CameraRun& run: m_runs)
        {
            if (run.skippedCalls == 0)
                continue;
            std::string failures;
            for (const CallOutcome failure: run.failures)
                failures += (failures.empty() ? "" : ", ") + std::string(describe(failure));
            if (run.failures.size() >= kFailedCallsToGiveUp)
            {
                NX_PRINT << m_name << ": camera " << run.host << ":" << run.port << " failed twice ("
                    << failures << "); calls skipped: " << run.skippedCalls;
                continue;
            }
            NX_PRINT << m_name << ": camera " << run.host << ":" << run.port << " kept it waiting "
                << "as long as a call that gets no answer (server errors: " << run.serverErrors
                << (failures.empty() ? "" : ", ") << failures << "); calls skipped: "
                << run.skippedCalls;
        }
    }
    catch (...)
    {
    }
}

CameraOperation::CameraRun* CameraOperation::runOf(const std::string& host, int port)
{
    for (CameraRun& run: m_runs)
    {
        if (run.port == port && run.host == host)
            return &run;
    }
    return nullptr;
}

bool CameraOperation::admitsCall(const std::string& host, int port)
{
    CameraRun* const run = t_operation ? t_operation->runOf(host, port) : nullptr;
    if (!run
        || (run->failures.size() < kFailedCallsToGiveUp && run->silentCallsWaited <= kSilentCallsToGiveUp))
    {
        return true;
    }
    ++run->skippedCalls;
    return false;
}

void CameraOperation::recordCall(const std::string& host, int port, CallOutcome outcome,
    std::chrono::steady_clock::duration took, std::chrono::steady_clock::duration silentCall)
{
    if (!t_operation || outcome == CallOutcome::answered)
        return;
    CameraRun* run = t_operation->runOf(host, port);
    if (!run)
    {
        t_operation->m_runs.push_back(CameraRun{host, port, {}, 0, 0, 0});
        run = &t_operation->m_runs.back();
    }
    double waited = silentCall.count() > 0
        ? std::chrono::duration<double>(took) / std::chrono::duration<double>(silentCall) : 1.0;
    if (outcome == CallOutcome::serverError)
    {
        ++run->serverErrors;
    }
    else
    {
        run->failures.push_back(outcome);
        // Each one is counted as well: beyond the time it may take, it costs nothing more.
        waited = std::min(waited, 1.0);
    }
    run->silentCallsWaited += waited;
}

} // namespace nx::vms_server_plugins::analytics
