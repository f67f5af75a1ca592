# One object library per layer of the library.
#
# Every folder of src/nx/vms_server_plugins/analytics is reached through an include root of its
# own in the build tree (a link to the folder), and a layer's target carries only its own root:
# a layer's sources see the roots of the layers it links, and nothing above them. What passes by
# the roots (a quoted include found beside the including file, "..") is refused by a check that
# every build runs before any layer compiles (kx_add_include_check).

set(KX_ANALYTICS_SOURCE ${CMAKE_SOURCE_DIR}/src/nx/vms_server_plugins/analytics)
set(KX_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include_roots)
set(KX_INCLUDE_CHECK ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake)
set(KX_LAYER_PLACES_FILE ${CMAKE_BINARY_DIR}/include_check/places.txt)

# kx_add_layer(<target> [FOLDER <folder>] [FILES <file>...] [SOURCES <cpp>...] [HEADERS <dir>]
#              [PUBLIC <dependency>...] [PRIVATE <dependency>...])
# FOLDER: a folder of analytics/ whose .cpp files (new ones too) are the layer's sources and
# whose headers its root shows; FILES: single headers of analytics/ itself that its root shows;
# HEADERS: a folder of the layer's own headers, shown as it is.
# PUBLIC only where the layer's headers use the dependency's types.
function(kx_add_layer target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "FOLDER;HEADERS" "FILES;SOURCES;PUBLIC;PRIVATE")
    set(sources ${arg_SOURCES})
    set(shown ${arg_FILES})
    # The files and folders that are the layer's own, for the include check.
    set(places ${arg_SOURCES} ${arg_HEADERS})
    foreach(entry IN LISTS arg_FILES arg_FOLDER)
        list(APPEND places ${KX_ANALYTICS_SOURCE}/${entry})
    endforeach()
    foreach(place IN LISTS places)
        set_property(GLOBAL APPEND PROPERTY KX_LAYER_PLACES "${target}=${place}")
    endforeach()
    if(arg_FOLDER)
        file(GLOB_RECURSE folder_sources CONFIGURE_DEPENDS ${KX_ANALYTICS_SOURCE}/${arg_FOLDER}/*.cpp)
        list(APPEND sources ${folder_sources})
        list(APPEND shown ${arg_FOLDER})
    endif()
    add_library(${target} OBJECT ${sources})
    if(shown)
        set(root ${KX_INCLUDE_ROOTS}/${target})
        file(MAKE_DIRECTORY ${root}/nx/vms_server_plugins/analytics)
        foreach(entry IN LISTS shown)
            file(CREATE_LINK ${KX_ANALYTICS_SOURCE}/${entry}
                ${root}/nx/vms_server_plugins/analytics/${entry} SYMBOLIC)
        endforeach()
        target_include_directories(${target} PUBLIC ${root})
    endif()
    if(arg_HEADERS)
        target_include_directories(${target} PUBLIC ${arg_HEADERS})
    endif()
    add_dependencies(${target} kx_include_check)
    target_compile_options(${target} PRIVATE ${KX_WARNINGS})
    set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    target_link_libraries(${target} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})
    set_property(GLOBAL APPEND PROPERTY KX_LAYER_SOURCES ${sources})
    set_property(TARGET ${target} PROPERTY KX_LAYER_DEPENDENCIES ${arg_PUBLIC} ${arg_PRIVATE})
endfunction()

# A source file that no layer takes would silently be left out of the module.
function(kx_check_every_source_in_a_layer)
    file(GLOB_RECURSE all CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp)
    get_property(taken GLOBAL PROPERTY KX_LAYER_SOURCES)
    list(REMOVE_ITEM all ${taken})
    if(all)
        message(FATAL_ERROR "Source files in no layer (cmake/layers.cmake): ${all}")
    endif()
endfunction()

# Writes <text> to <path> unless it holds it already: a dependency that changes only with its text.
function(kx_write_if_changed path text)
    set(written "")
    if(EXISTS ${path})
        file(READ ${path} written)
    endif()
    if(NOT written STREQUAL text)
        file(WRITE ${path} "${text}")
    endif()
endfunction()

# kx_include_check: the includes of every file of src/ and sdk/ (cmake/check_includes.cmake),
# checked whenever one of them changes, comes or goes, before any layer compiles.
function(kx_add_include_check)
    get_property(places GLOBAL PROPERTY KX_LAYER_PLACES)
    string(JOIN "\n" text ${places})
    kx_write_if_changed(${KX_LAYER_PLACES_FILE} "${text}\n")
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/* ${CMAKE_SOURCE_DIR}/sdk/*)
    # A file moved in with an old time stamp changes the list, and so is checked too.
    set(list ${CMAKE_BINARY_DIR}/include_check/files.txt)
    string(JOIN "\n" text ${files})
    kx_write_if_changed(${list} "${text}\n")
    set(stamp ${CMAKE_BINARY_DIR}/include_check/checked)
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -DKX_PLACES=${KX_LAYER_PLACES_FILE} -DKX_FILES=${list}
            -P ${KX_INCLUDE_CHECK}
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS ${files} ${list} ${KX_LAYER_PLACES_FILE} ${KX_INCLUDE_CHECK}
        COMMENT "Checking includes against the layers"
        VERBATIM)
    add_custom_target(kx_include_check ALL DEPENDS ${stamp})
endfunction()

# kx_add_layer_barrier_test(<name> <layer> <include>): a test that the build refuses a source of
# <layer> that includes <include>: a header of analytics/ as <nx/vms_server_plugins/analytics/...>,
# or a quoted include as spelled, from the folder of the layer's sources. The include check sees
# the probe as if it sat there; an include it lets pass must then fail to compile. The probe is
# built only by the test.
function(kx_add_layer_barrier_test name layer include)
    set(probe kx_layer_probe_${name})
    set(source ${CMAKE_BINARY_DIR}/layer_probes/${name}.cpp)
    set(quoted FALSE)
    set(spelled "<nx/vms_server_plugins/analytics/${include}>")
    if(include MATCHES "^\"")
        set(quoted TRUE)
        set(spelled "${include}")
    endif()
    file(CONFIGURE OUTPUT ${source} CONTENT "#include ${spelled}\n")
    get_target_property(sources ${layer} SOURCES)
    list(GET sources 0 first)
    get_filename_component(folder ${first} DIRECTORY)
    add_custom_target(${probe}_check
        COMMAND ${CMAKE_COMMAND} -DKX_PLACES=${KX_LAYER_PLACES_FILE} -DKX_PROBE=${source}
            -DKX_PROBE_AT=${folder} -DKX_PROBE_LAYER=${layer} -P ${KX_INCLUDE_CHECK}
        VERBATIM)
    add_library(${probe} OBJECT EXCLUDE_FROM_ALL ${source})
    add_dependencies(${probe} ${probe}_check)
    get_target_property(dependencies ${layer} KX_LAYER_DEPENDENCIES)
    target_link_libraries(${probe} PRIVATE ${dependencies})
    get_target_property(own ${layer} INTERFACE_INCLUDE_DIRECTORIES)
    if(own)
        target_include_directories(${probe} PRIVATE ${own})
    endif()
    # The check's report of the probe's include, as a regular expression.
    string(REGEX REPLACE "([][.*+?^$()|\\])" "\\\\\\1" expected
        "${name}.cpp:1: #include ${spelled}")
    # A compile error counts only through the roots: compiled from the build tree, a quoted include
    # misses for want of the layer's folder anyway.
    if(NOT quoted)
        get_filename_component(file ${include} NAME)
        string(REPLACE "." "\\." file ${file})
        list(APPEND expected "${file}.*(No such file|not found)")
    endif()
    add_test(NAME Layers.${name}
        COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target ${probe})
    # Two builds at once in one tree would trip over each other's logs.
    set_tests_properties(Layers.${name} PROPERTIES
        PASS_REGULAR_EXPRESSION "${expected}" RESOURCE_LOCK kx_build_tree)
endfunction()
