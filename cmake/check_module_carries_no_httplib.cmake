# Checks that the module neither carries nor loads cpp-httplib: only the tests' camera simulator
# uses it. Usage: cmake -DNM=... -DOBJDUMP=... -DMODULE=... -P check_module_carries_no_httplib.cmake
cmake_minimum_required(VERSION 3.18)

foreach(command IN ITEMS "${NM};-C" "${OBJDUMP};-p")
    string(JOIN " " shown ${command})
    execute_process(COMMAND ${command} ${MODULE} OUTPUT_VARIABLE listing ERROR_VARIABLE errors
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0 OR NOT listing)
        message(FATAL_ERROR "${shown} ${MODULE} failed: ${errors}")
    endif()
    string(REGEX MATCHALL "[^\n]*httplib[^\n]*" found "${listing}")
    if(found)
        list(LENGTH found count)
        list(GET found 0 first)
        message(FATAL_ERROR "${shown} ${MODULE}: ${count} lines name httplib, such as: ${first}")
    endif()
endforeach()
