#!/usr/bin/env bash
# Installs the dependencies, builds, and runs the demo: the host CLI drives the plug-ins end to
# end against the camera simulator, showing requests, events and objects.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)"
exec build/kx_demo "$@"
