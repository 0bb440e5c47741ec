# Registering Qt Test programs with CTest, the same way everywhere.
#
#   orvex_qt_test(<name> SOURCES <file>... [LIBS <target>...] [TIMEOUT <seconds>]
#                 [EACH_CASE <prefix>])
#
# Builds <name> from its sources against Qt Test, the tests' fakes (orvex_test_support, which
# brings tests/ onto the include path) and the layers in LIBS (the session's, orvex_app, unless
# LIBS says otherwise), with its own folder on the include path, and runs it on the offscreen platform
# with a time-out (default 120 s). With EACH_CASE, CTest gets one entry per test function,
# <prefix><function>, so cases that wait on real lines run side by side: after every link the
# program lists its own functions (-functions) into a file that CTest reads, so a new private
# slot becomes a CTest entry without touching this file. A case that QSKIPs with a message
# containing "cannot run here: " (a peer that is not installed) is reported skipped, not passed.

set(ORVX_LIST_CASES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/OrvexListCases.cmake)

function(orvex_qt_test name)
    cmake_parse_arguments(T "" "TIMEOUT;EACH_CASE" "SOURCES;LIBS" ${ARGN})
    if(NOT T_SOURCES)
        message(FATAL_ERROR "orvex_qt_test(${name}): no SOURCES")
    endif()
    if(NOT T_LIBS)
        set(T_LIBS orvex_app)
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()

    qt_add_executable(${name} ${T_SOURCES})
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${T_LIBS} orvex_test_support Qt6::Test)

    if(NOT DEFINED T_EACH_CASE)
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                                                TIMEOUT ${T_TIMEOUT})
        return()
    endif()

    # The list is written when the program is linked; before the first build CTest finds one
    # entry that says so instead.
    set(cases ${CMAKE_CURRENT_BINARY_DIR}/${name}_cases.cmake)
    set(include ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
    file(WRITE ${include}
         "if(EXISTS [[${cases}]])\n"
         "    include([[${cases}]])\n"
         "else()\n"
         "    add_test([[${T_EACH_CASE}NOT_BUILT]] [[${name}_NOT_BUILT]])\n"
         "endif()\n")
    add_custom_command(TARGET ${name} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -D TEST_PROGRAM=$<TARGET_FILE:${name}> -D OUTPUT=${cases}
                -D PREFIX=${T_EACH_CASE} -D TIMEOUT=${T_TIMEOUT} -P ${ORVX_LIST_CASES_SCRIPT}
        BYPRODUCTS ${cases}
        COMMENT "Listing the cases of ${name}"
        VERBATIM)
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()
