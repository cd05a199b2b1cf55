# Run by ctest before the tests (see suite_test's GROUP_SUITES): lists the cases of a GoogleTest
# program and writes one ctest entry per test suite, which runs that suite's cases in one process.
# The list is made again when the program is newer than it.
#
# Input: EXECUTABLE, WORKING_DIR, PREFIX, CASE_TIMEOUT, LABELS (a list), RESOURCE_LOCK, CTEST_FILE.

execute_process(COMMAND "${EXECUTABLE}" --gtest_list_tests
    WORKING_DIRECTORY "${WORKING_DIR}"
    TIMEOUT 60
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${EXECUTABLE} --gtest_list_tests failed (${result}):\n${listing}${errors}")
endif()

# A suite line is "Name." (a typed suite adds "  # TypeParam = ..."); its cases follow, indented.
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
set(suite)
foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
        set(suite "${CMAKE_MATCH_1}")
        if(NOT suite MATCHES "^DISABLED_" AND NOT suite MATCHES "/DISABLED_")
            list(APPEND suites "${suite}")
            set(cases_${suite} 0)
        endif()
    elseif(line MATCHES "^  ([^ ]+)" AND DEFINED cases_${suite})
        if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
            math(EXPR cases_${suite} "${cases_${suite}} + 1")
        endif()
    endif()
endforeach()

# A suite's entry may take its cases' time-outs together, up to three of them: a case that hangs
# ends the entry before the whole suite's sum.
set(text "")
foreach(suite IN LISTS suites)
    if(cases_${suite} EQUAL 0)
        continue()
    endif()
    set(count ${cases_${suite}})
    if(count GREATER 3)
        set(count 3)
    endif()
    math(EXPR timeout "${CASE_TIMEOUT} * ${count}")
    set(name "${PREFIX}${suite}")
    string(APPEND text
        "add_test([==[${name}]==] [==[${EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
        "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIR}]==] "
        "TIMEOUT ${timeout}")
    if(LABELS)
        string(APPEND text " LABELS \"${LABELS}\"")
    endif()
    if(RESOURCE_LOCK)
        string(APPEND text " RESOURCE_LOCK [==[${RESOURCE_LOCK}]==]")
    endif()
    string(APPEND text ")\n")
endforeach()
file(WRITE "${CTEST_FILE}" "${text}")
