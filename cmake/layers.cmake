# One object library per layer of the library.
#
# Every folder of src/nx/vms_server_plugins/analytics is reached through an include root of its
# own in the build tree (a link to the folder), and a layer's target carries only its own root:
# a layer's sources see the roots of the layers it links, and nothing above them.

set(KX_ANALYTICS_SOURCE ${CMAKE_SOURCE_DIR}/src/nx/vms_server_plugins/analytics)
set(KX_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include_roots)

# kx_add_layer(<target> [FOLDER <folder>] [FILES <file>...] [SOURCES <cpp>...]
#              [PUBLIC <dependency>...] [PRIVATE <dependency>...])
# FOLDER: a folder of analytics/ whose .cpp files (new ones too) are the layer's sources and
# whose headers its root shows; FILES: single headers of analytics/ itself that its root shows.
# PUBLIC only where the layer's headers use the dependency's types.
function(kx_add_layer target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "FOLDER" "FILES;SOURCES;PUBLIC;PRIVATE")
    set(sources ${arg_SOURCES})
    set(shown ${arg_FILES})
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
    # A quoted include of "../" would step past the include roots.
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h)
    foreach(path IN LISTS files)
        file(STRINGS ${path} upward REGEX "^[ \t]*#[ \t]*include[ \t]*\"\\.\\./")
        if(upward)
            message(FATAL_ERROR "${path} includes a parent folder's file: ${upward}")
        endif()
    endforeach()
endfunction()

# kx_add_layer_barrier_test(<name> <layer> <header>): a test that a source compiled as <layer>
# compiles cannot include <header>. The probe is built only by the test.
function(kx_add_layer_barrier_test name layer header)
    set(probe kx_layer_probe_${name})
    set(source ${CMAKE_BINARY_DIR}/layer_probes/${name}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "#include <${header}>\n")
    add_library(${probe} OBJECT EXCLUDE_FROM_ALL ${source})
    get_target_property(dependencies ${layer} KX_LAYER_DEPENDENCIES)
    target_link_libraries(${probe} PRIVATE ${dependencies})
    get_target_property(own ${layer} INTERFACE_INCLUDE_DIRECTORIES)
    if(own)
        target_include_directories(${probe} PRIVATE ${own})
    endif()
    get_filename_component(file ${header} NAME)
    string(REPLACE "." "\\." file ${file})
    add_test(NAME Layers.${name}
        COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target ${probe})
    # Two builds at once in one tree would trip over each other's logs.
    set_tests_properties(Layers.${name} PROPERTIES
        PASS_REGULAR_EXPRESSION "${file}.*(No such file|not found)" RESOURCE_LOCK kx_build_tree)
endfunction()
