#pragma once

// The reply reader of CameraClient over any source of bytes, so that it can be driven without
// a socket. Internal to the library and its tests.

#include <cstddef>

#include "camera_http.h"

namespace nx::vms_server_plugins::analytics {

/** Where the bytes of one reply come from. */
class ReplyByteSource
{
public:
    virtual ~ReplyByteSource() = default;

    /** Bytes read (> 0), 0 at the end of the stream, or -1 with error set. */
    virtual long readSome(char* buffer, std::size_t size, ExchangeError& error) = 0;
};

/**
 * One whole reply: status line and headers (interim 1xx replies skipped), then the body as its
 * framing says, within the caps of camera_http.h. On any error the response is left empty.
 */
ExchangeError readCameraReply(ReplyByteSource& source, CameraResponse& response);

} // namespace nx::vms_server_plugins::analytics
