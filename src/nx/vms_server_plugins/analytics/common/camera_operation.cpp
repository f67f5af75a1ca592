#include "camera_operation.h"

#include <nx/kit/debug.h>

namespace nx::vms_server_plugins::analytics {

namespace {

/** Calls in a row without an answer after which an operation stops calling that camera. */
constexpr int kCallsWithoutAnswerToGiveUp = 2;

// A plain pointer: nothing of the module has to run when a host thread ends.
thread_local CameraOperation* t_operation = nullptr;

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
            NX_PRINT << m_name << ": camera " << run.host << ":" << run.port
                << " gave no answer twice in a row; calls skipped: " << run.skippedCalls;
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
    if (!run || run->callsWithoutAnswer < kCallsWithoutAnswerToGiveUp)
        return true;
    ++run->skippedCalls;
    return false;
}

void CameraOperation::recordCall(const std::string& host, int port, bool answered)
{
    if (!t_operation)
        return;
    CameraRun* run = t_operation->runOf(host, port);
    if (answered)
    {
        if (run)
            run->callsWithoutAnswer = 0;
        return;
    }
    if (!run)
    {
        t_operation->m_runs.push_back(CameraRun{host, port, 0, 0});
        run = &t_operation->m_runs.back();
    }
    ++run->callsWithoutAnswer;
}

} // namespace nx::vms_server_plugins::analytics
