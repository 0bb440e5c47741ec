# The layers of the panel and the two checks that keep their dependencies pointing one way.
#
#   orvex_layer(<target> <layer> [<include dir>...])
#       Declares <target> as the library of the layer src/<layer>. Its headers are included
#       from src/ ("model/ParamTable.h"); extra directories are added to its public include
#       path (the windows include their own folders by name).
#   orvex_layer_checks()
#       After every layer is declared: for each one
#       - an include check that runs before the layer compiles and fails on an #include of a
#         layer it may not use (so a wrong-way include is refused even where only inline code
#         would be used);
#       - a link check, a program made of nothing but the whole layer library and the layers
#         it may use, so code that needs another layer fails to link.
#
# What each layer may include besides itself:
set(ORVX_LAYER_USES_model "")
set(ORVX_LAYER_USES_link "")
set(ORVX_LAYER_USES_app "model;link")
set(ORVX_LAYER_USES_api "app;model;link")
set(ORVX_LAYER_USES_ui "app;model;link")
set(ORVX_LAYER_USES_program "ui;api;app;model;link")
set(ORVX_LAYERS model link app api ui program)

set(ORVX_LAYER_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/OrvexLayerIncludes.cmake)
set(ORVX_LAYER_CHECK_SOURCE ${CMAKE_CURRENT_LIST_DIR}/OrvexLayerCheck.cpp)
define_property(GLOBAL PROPERTY ORVX_LAYER_TARGETS BRIEF_DOCS "layer targets"
                FULL_DOCS "The libraries declared with orvex_layer(), as target=layer.")

function(orvex_layer target layer)
    if(NOT layer IN_LIST ORVX_LAYERS)
        message(FATAL_ERROR "orvex_layer(${target}): no layer ${layer}")
    endif()
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src ${ARGN})
    set_property(GLOBAL APPEND PROPERTY ORVX_LAYER_TARGETS "${target}=${layer}")
endfunction()

function(orvex_layer_checks)
    get_property(declared GLOBAL PROPERTY ORVX_LAYER_TARGETS)
    foreach(entry ${declared})
        string(REPLACE "=" ";" pair "${entry}")
        list(GET pair 0 target)
        list(GET pair 1 layer)
        set(dir ${PROJECT_SOURCE_DIR}/src/${layer})

        # Include check: again whenever a source of the layer changes.
        get_target_property(sources ${target} SOURCES)
        set(depends)
        foreach(source ${sources})
            if(IS_ABSOLUTE "${source}")
                list(APPEND depends ${source})
            elseif(EXISTS ${dir}/${source})
                list(APPEND depends ${dir}/${source})
            endif()
        endforeach()
        set(stamp ${CMAKE_BINARY_DIR}/layer-checks/${layer}.includes)
        string(REPLACE ";" "," uses "${ORVX_LAYER_USES_${layer}}")
        string(REPLACE ";" "," all "${ORVX_LAYERS}")
        add_custom_command(OUTPUT ${stamp}
            COMMAND ${CMAKE_COMMAND} -D LAYER=${layer} -D DIR=${dir} -D USES=${uses}
                    -D LAYERS=${all} -D STAMP=${stamp} -P ${ORVX_LAYER_SCRIPT}
            DEPENDS ${depends} ${ORVX_LAYER_SCRIPT}
            COMMENT "Checking the includes of src/${layer}"
            VERBATIM)
        add_custom_target(${target}_includes DEPENDS ${stamp})
        add_dependencies(${target} ${target}_includes)

        # Link check. The fuzzing build instruments the layers for libFuzzer, which only its
        # own programs link.
        if(NOT ORVX_FUZZ)
            set(check ${target}_alone)
            add_executable(${check} ${ORVX_LAYER_CHECK_SOURCE})
            target_link_libraries(${check} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${target}>")
            set_target_properties(${check} PROPERTIES AUTOMOC OFF
                RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/layer-checks)
        endif()
    endforeach()
endfunction()
