#include "camera_operation.h"

namespace nx::vms_server_plugins::analytics {

CameraOperation::CameraOperation(const char* /*name*/) {}

CameraOperation::~CameraOperation() = default;

} // namespace nx::vms_server_plugins::analytics
