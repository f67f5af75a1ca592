# Checks what the Windows module shows the host's loader: exactly the four entry points, and
# imports from Windows system DLLs only (runtimes and dependencies are linked in).
# Usage: cmake -DOBJDUMP=... -DMODULE=... -P check_windows_module.cmake
cmake_minimum_required(VERSION 3.18)

execute_process(COMMAND ${OBJDUMP} -p ${MODULE} OUTPUT_VARIABLE dump RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${MODULE} failed")
endif()

string(REPLACE "\n" ";" lines "${dump}")
set(exports "")
set(imports "")
set(inExportNames FALSE)
foreach(line IN LISTS lines)
    if(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
        set(inExportNames TRUE)
    elseif(inExportNames AND line MATCHES "^[ \t]*\\[ *[0-9]+\\] ([A-Za-z_0-9@?$]+)")
        list(APPEND exports ${CMAKE_MATCH_1})
    elseif(inExportNames AND line MATCHES "^[ \t]*$")
        set(inExportNames FALSE)
    endif()
    if(line MATCHES "^[ \t]*DLL Name: (.+)$")
        string(TOLOWER "${CMAKE_MATCH_1}" dll)
        list(APPEND imports ${dll})
    endif()
endforeach()

list(SORT exports)
set(expected createNxPluginByIndex nxLibContext nxSdkVersion nxSetUnitTestOptions)
if(NOT exports STREQUAL expected)
    message(FATAL_ERROR "exports: '${exports}', expected exactly '${expected}'")
endif()

# The DLLs every Windows x86-64 installation has.
set(systemDlls advapi32.dll bcrypt.dll crypt32.dll gdi32.dll kernel32.dll msvcrt.dll ntdll.dll
    ole32.dll shell32.dll user32.dll ws2_32.dll)
if(NOT imports)
    message(FATAL_ERROR "no import table found in ${MODULE}")
endif()
foreach(dll IN LISTS imports)
    if(NOT dll IN_LIST systemDlls AND NOT dll MATCHES "^api-ms-win-")
        message(FATAL_ERROR "imports ${dll}, which is not a Windows system DLL (imports: ${imports})")
    endif()
endforeach()
message(STATUS "exports: ${exports}; imports: ${imports}")
