# Run after a Qt Test program is linked (see OrvexTest.cmake): asks it for its test functions
# and writes one CTest entry per function to OUTPUT.
#   cmake -D TEST_PROGRAM=... -D OUTPUT=... -D PREFIX=... -D TIMEOUT=... -P OrvexListCases.cmake

set(ENV{QT_QPA_PLATFORM} offscreen)
# Listing is not a test run: no leak report from a sanitizer build.
set(ENV{ASAN_OPTIONS} detect_leaks=0)
execute_process(COMMAND ${TEST_PROGRAM} -functions
                OUTPUT_VARIABLE listing
                ERROR_VARIABLE errors
                RESULT_VARIABLE status
                TIMEOUT 60)
if(NOT status EQUAL 0)
    file(REMOVE ${OUTPUT})
    message(FATAL_ERROR "${TEST_PROGRAM} -functions failed (${status}):\n${errors}")
endif()

string(REPLACE "\n" ";" lines "${listing}")
set(content "")
set(count 0)
foreach(line IN LISTS lines)
    if(line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)\\(\\)$")
        set(function ${CMAKE_MATCH_1})
        string(APPEND content
               "add_test([[${PREFIX}${function}]] [[${TEST_PROGRAM}]] [[${function}]])\n"
               "set_tests_properties([[${PREFIX}${function}]] PROPERTIES "
               "ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT ${TIMEOUT} "
               "SKIP_REGULAR_EXPRESSION [[SKIP   : [^\n]* cannot run here: ]])\n")
        math(EXPR count "${count} + 1")
    endif()
endforeach()
if(count EQUAL 0)
    file(REMOVE ${OUTPUT})
    message(FATAL_ERROR "${TEST_PROGRAM} -functions listed no test function:\n${listing}")
endif()

# Rewritten only when the list changes, so CTest's view of the tree stays put otherwise.
set(old "")
if(EXISTS ${OUTPUT})
    file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL content)
    file(WRITE ${OUTPUT} "${content}")
endif()
