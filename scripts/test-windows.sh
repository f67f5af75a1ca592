#!/usr/bin/env bash
# Cross-builds the module as a Windows x86-64 DLL (Debian's mingw-w64, posix threads) together
# with the host CLI and the unit tests, and runs the tests under Wine.
#
# The dependencies (OpenSSL, tinyxml2, GoogleTest, cpp-httplib) are built from Debian's source
# packages, of the versions installed for the Linux build, into a cache folder keyed by the
# compiler and package versions: $KX_WINDOWS_CACHE, else ~/.cache/kx-windows.
# The build goes to build-windows/ (or $KX_WINDOWS_BUILD); the DLL is
# build-windows/kalmero_analytics_plugin.dll.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

jobs=$(nproc 2>/dev/null || echo 2)
triple=x86_64-w64-mingw32
build=${KX_WINDOWS_BUILD:-$root/build-windows}
cache_root=${KX_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kx-windows}
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

step() { echo "== windows: $*"; }

work=""
wine_started=""
cleanup() {
    if [ -n "$wine_started" ]; then wineserver -k 2>/dev/null || true; fi
    if [ -n "$work" ]; then rm -rf "$work"; fi
}
trap cleanup EXIT

# ---------------------------------------------------------------------------
step "cross toolchain and Wine"
packages=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    wine wine64 dpkg-dev cmake ninja-build pkg-config
    # The versions of these are the ones built for Windows.
    libssl-dev libtinyxml2-dev libcpp-httplib-dev libgtest-dev nlohmann-json3-dev
)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ "${#missing[@]}" -gt 0 ]; then
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Source package name=version of each dependency: the version the machine's package lists offer
# for its development package (the one the Linux build installs or would install).
source_of() {
    local version
    version=$(apt-cache policy "$1" | awk '/Candidate:/ { print $2 }')
    if [ -z "$version" ] || [ "$version" = "(none)" ]; then
        version=$(dpkg-query -W -f='${Version}' "$1")
    fi
    echo "$(dpkg-query -W -f='${source:Package}' "$1")=${version%+b[0-9]*}"
}
sources=(
    "$(source_of libssl-dev)"
    "$(source_of libtinyxml2-dev)"
    "$(source_of libcpp-httplib-dev)"
    "$(source_of libgtest-dev)"
)
nlohmann_version=$(dpkg-query -W -f='${Version}' nlohmann-json3-dev)
compiler_version=$(dpkg-query -W -f='${Version} ' g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev)
recipe_version=1 # raise when the way the dependencies are built changes
key=$(printf '%s\n' "$recipe_version" "$compiler_version" "${sources[@]}" "$nlohmann_version" | sha256sum | cut -c1-16)
prefix=$cache_root/deps-$key
toolchain=$root/cmake/mingw-w64-x86_64.cmake

# ---------------------------------------------------------------------------
build_dependencies() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/kx-windows-deps.XXXXXX")

    step "fetching the source packages: ${sources[*]}"
    # The machine's package sources stay as they are: the deb-src entries live in a file of our
    # own, with a list folder of our own, both in the scratch folder removed afterwards.
    local codename
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    {
        # One-line entries...
        for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
            [ -f "$file" ] || continue
            sed -n "s/^deb \(.* $codename[-a-z]* .*\)$/deb-src \1/p" "$file"
        done
        # ... and deb822 stanzas, written as one-line entries.
        for file in /etc/apt/sources.list.d/*.sources; do
            [ -f "$file" ] || continue
            awk -v codename="$codename" '
                function flush() {
                    if (types ~ /(^| )deb( |$)/ && enabled != "no")
                        for (u = 1; u <= nu; u++) for (s = 1; s <= ns; s++)
                            if (suites[s] ~ "^" codename)
                                print "deb-src " (signed ? "[signed-by=" signed "] " : "") uris[u] " " suites[s] " " components
                    types = ""; signed = ""; components = ""; enabled = ""; nu = 0; ns = 0
                }
                /^[ \t]*$/ { flush(); next }
                /^#/ { next }
                /^Types:/ { types = $0; sub(/^Types:[ \t]*/, "", types) }
                /^Enabled:/ { enabled = tolower($2) }
                /^URIs:/ { nu = split(substr($0, 6), uris, " ") }
                /^Suites:/ { ns = split(substr($0, 8), suites, " ") }
                /^Components:/ { components = $0; sub(/^Components:[ \t]*/, "", components) }
                /^Signed-By:/ { signed = $2 }
                END { flush() }
            ' "$file"
        done
    } > "$work/deb-src.list"
    if ! [ -s "$work/deb-src.list" ]; then
        echo "no Debian package source found to derive a deb-src entry from" >&2
        return 1
    fi
    mkdir -p "$work/lists/partial" "$work/parts" "$work/src"
    local apt_options=(
        -o "Dir::Etc::sourcelist=$work/deb-src.list" -o "Dir::Etc::sourceparts=$work/parts"
        -o "Dir::State::Lists=$work/lists" -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache="
        -o "APT::Get::List-Cleanup=0" -o "APT::Sandbox::User=root"
    )
    apt-get "${apt_options[@]}" update -qq
    local source version fetched
    for source in "${sources[@]}"; do
        # The wanted version first; when the archive no longer serves it, the newest one it does.
        fetched=""
        for version in "${source#*=}" $(apt-cache "${apt_options[@]}" showsrc "${source%%=*}" \
                | sed -n 's/^Version: //p' | sort -rV); do
            if (cd "$work/src" && apt-get "${apt_options[@]}" source -qq "${source%%=*}=$version" >/dev/null 2>&1); then
                fetched=${source%%=*}=$version
                break
            fi
        done
        if [ -z "$fetched" ]; then
            echo "cannot fetch the source package ${source%%=*}" >&2
            return 1
        fi
        echo "$fetched" >> "$work/fetched"
    done

    local stage=$prefix
    rm -rf "$stage"
    mkdir -p "$stage/include" "$stage/lib/pkgconfig"
    local cc=$triple-gcc-posix

    step "building OpenSSL for $triple"
    (
        cd "$work/src"/openssl-*/
        # No configuration file is read unless asked for, and the fixed folder is one that only
        # administrators can create: nothing is picked up from a folder a user controls.
        CC=$cc AR=$triple-ar RANLIB=$triple-ranlib RC=$triple-windres \
            ./Configure mingw64 no-shared no-dso no-engine no-autoload-config no-tests \
            --prefix="$stage" --libdir=lib --openssldir="C:/Program Files/Common Files/SSL"
        make -j"$jobs" build_libs
        make install_dev
    ) > "$work/openssl.log" 2>&1 || { tail -40 "$work/openssl.log" >&2; return 1; }

    step "building tinyxml2 and GoogleTest for $triple"
    local cmake_common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$toolchain"
        -DKX_WINDOWS_PREFIX="$stage" -DCMAKE_INSTALL_PREFIX="$stage" -DBUILD_SHARED_LIBS=OFF)
    cmake -S "$work/src"/tinyxml2-*/ -B "$work/tinyxml2" "${cmake_common[@]}" -Dtinyxml2_BUILD_TESTING=OFF >/dev/null
    cmake --build "$work/tinyxml2" -j "$jobs" --target install >/dev/null
    cmake -S "$work/src"/googletest-*/ -B "$work/googletest" "${cmake_common[@]}" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON >/dev/null
    cmake --build "$work/googletest" -j "$jobs" --target install >/dev/null

    step "cpp-httplib (header only) and nlohmann-json (header only)"
    cp "$work/src"/cpp-httplib-*/httplib.h "$stage/include/"
    cat > "$stage/lib/pkgconfig/cpp-httplib.pc" <<EOF
prefix=$stage
includedir=\${prefix}/include

Name: cpp-httplib
Description: A C++ HTTP/HTTPS client and server, header only, with OpenSSL
Version: $(sed -n 's/^cpp-httplib=//p' "$work/fetched")
Cflags: -I\${includedir} -DCPPHTTPLIB_OPENSSL_SUPPORT
Libs: -lws2_32 -lcrypt32
EOF
    # Architecture-independent headers and CMake package files, exactly as Debian installs them.
    cp -r /usr/include/nlohmann "$stage/include/"
    mkdir -p "$stage/share/cmake"
    cp -r /usr/share/cmake/nlohmann_json "$stage/share/cmake/"
    cp "$work/fetched" "$stage/SOURCES"
    touch "$stage/.complete"
    rm -rf "$work"
    work=""
    # Builds for other versions are not used again.
    find "$cache_root" -mindepth 1 -maxdepth 1 -name 'deps-*' ! -path "$prefix" -exec rm -rf {} +
}

if [ ! -f "$prefix/.complete" ]; then
    build_dependencies
else
    step "dependencies cached in $prefix"
fi

# ---------------------------------------------------------------------------
# Wine: a private prefix; its server runs from before the build (the test discovery runs the
# test program) until the end.
export WINEPREFIX=$cache_root/wine-prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=" # no Mono or Gecko installers
export WINEARCH=win64
mkdir -p "$WINEPREFIX"
step "starting the Wine server (prefix $WINEPREFIX)"
wineserver -k 2>/dev/null || true # a server left over in this private prefix
wineserver -w 2>/dev/null || true
wineserver -p >/dev/null 2>&1 # detaches; kept running until stopped
wine_started=1
wine wineboot --init >/dev/null 2>&1

step "building the module, host CLI and tests"
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# -O2 as in the Linux build (GCC 12 at -O3 reports false uninitialised strings in the test tables).
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DKX_WINDOWS_PREFIX="$prefix" -DKX_BUILD_BENCHMARKS=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$jobs"

step "running the unit tests under Wine"
# Wine adds start-up and scheduling delays that the transport's timing tests can feel on a busy
# machine: they run one at a time after the others, and a failed test runs once more (and fails
# the run if it fails again).
timing='^(Transport|HostileTransport|DigestRecords)\.'
(cd "$build" && ctest -j "$jobs" --output-on-failure --timeout 120 --repeat until-pass:2 -E "$timing")
(cd "$build" && ctest --output-on-failure --timeout 120 --repeat until-pass:2 -R "$timing")
step "all tests passed"
