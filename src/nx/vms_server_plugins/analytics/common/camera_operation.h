#pragma once

// One host operation (engine probe, agent creation, settings call, current settings,
// active-setting change, light action) on the calling thread. While it lasts, a camera that has
// twice in a row given no answer is not called again: the remaining calls fail at once as the
// same transport failure, so a silent camera holds the host's thread for two time-outs at most.

namespace nx::vms_server_plugins::analytics {

class CameraOperation
{
public:
    /** name: a fixed text for log lines ("settings", "agent creation", ...). A scope opened
     *  inside another one on the same thread joins it. */
    explicit CameraOperation(const char* name);
    ~CameraOperation();
    CameraOperation(const CameraOperation&) = delete;
    CameraOperation& operator=(const CameraOperation&) = delete;
};

} // namespace nx::vms_server_plugins::analytics
