#pragma once

// Marks the module's few C exports; everything else is built with hidden visibility.
#if defined(_WIN32)
    #define NX_PLUGIN_API __declspec(dllexport)
#else
    #define NX_PLUGIN_API __attribute__((visibility("default")))
#endif
