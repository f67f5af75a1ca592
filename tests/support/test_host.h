#pragma once

// The test host: the built module loaded through its exported entry point, as the host does.

#include <host/module_host.h>

namespace kx::test {

/** The module built by this tree, loaded once per process. */
inline const kx::host::Module& builtModule()
{
    static const kx::host::Module module(KX_MODULE_PATH);
    return module;
}

} // namespace kx::test
