# Cross-builds for Windows x86-64 with Debian's mingw-w64 (posix threads, for std::thread).
# KX_WINDOWS_PREFIX names the folder where the dependencies were built for this target
# (scripts/test-windows.sh makes it); tests run under Wine.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KX_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KX_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KX_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${KX_MINGW}-windres)
set(CMAKE_AR ${KX_MINGW}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${KX_MINGW}-ranlib CACHE FILEPATH "")

# Passed on to try_compile projects, which read this file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KX_WINDOWS_PREFIX)
if(NOT KX_WINDOWS_PREFIX AND DEFINED ENV{KX_WINDOWS_PREFIX})
    set(KX_WINDOWS_PREFIX $ENV{KX_WINDOWS_PREFIX})
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${KX_MINGW} ${KX_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees only the dependencies built for Windows.
if(KX_WINDOWS_PREFIX)
    set(ENV{PKG_CONFIG_LIBDIR} ${KX_WINDOWS_PREFIX}/lib/pkgconfig)
    set(ENV{PKG_CONFIG_PATH} "")
endif()
set(OPENSSL_USE_STATIC_LIBS TRUE)

# Every binary carries its C and C++ runtimes and threads inside, so the module ships alone
# and the tests run under Wine without the compiler's DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# What the static OpenSSL needs from Windows, at the end of every link line.
set(CMAKE_C_STANDARD_LIBRARIES "-lws2_32 -lcrypt32 -lbcrypt -luser32 -ladvapi32" CACHE STRING "")
set(CMAKE_CXX_STANDARD_LIBRARIES "-lws2_32 -lcrypt32 -lbcrypt -luser32 -ladvapi32" CACHE STRING "")

find_program(KX_WINE NAMES wine wine64 wine-stable)
if(KX_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${KX_WINE})
endif()
