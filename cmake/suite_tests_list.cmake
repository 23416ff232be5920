# Read by CTest (see SuiteTests.cmake): lists a test program's suites and adds a test for each.
# Input: suite_tests_program, suite_tests_file, suite_tests_one_process_per_test,
# suite_tests_environment.
cmake_policy(VERSION 3.25)

function(suite_tests_write_list)
  execute_process(COMMAND "${suite_tests_program}" --gtest_list_tests
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 120)
  get_filename_component(program_name "${suite_tests_program}" NAME)
  if(NOT result EQUAL 0)
    # A program that cannot list its tests stands as one failing test, so the run shows it;
    # nothing is kept, so the next run lists again.
    message(WARNING "${program_name} could not list its tests (${result}): ${errors}")
    add_test("${program_name}" "${suite_tests_program}" --gtest_list_tests)
    set_tests_properties("${program_name}" PROPERTIES FAIL_REGULAR_EXPRESSION ".")
    return()
  endif()

  set(content "")
  # One CTest test: its name, the cases it runs, and the environment every test gets.
  macro(add_listed_test name filter)
    string(APPEND content
      "add_test([==[${name}]==] [==[${suite_tests_program}]==] [==[--gtest_filter=${filter}]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES ENVIRONMENT [==[${suite_tests_environment}]==])\n")
  endmacro()
  set(suite "")
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    # "Suite." starts a suite, "  Case" names one of its cases; parameters follow a '#'.
    string(REGEX REPLACE " *#.*" "" line "${line}")
    if(line MATCHES "^([^ ]+)\\.$")
      set(suite "${CMAKE_MATCH_1}")
      if(NOT suite MATCHES "^DISABLED_" AND NOT suite IN_LIST suite_tests_one_process_per_test)
        add_listed_test("${suite}" "${suite}.*")
      endif()
    elseif(line MATCHES "^  ([^ ]+)$" AND suite IN_LIST suite_tests_one_process_per_test)
      set(case "${CMAKE_MATCH_1}")
      if(NOT case MATCHES "^DISABLED_")
        add_listed_test("${suite}.${case}" "${suite}.${case}")
      endif()
    endif()
  endforeach()
  file(WRITE "${suite_tests_file}" "${content}")
endfunction()

if(NOT EXISTS "${suite_tests_file}" OR "${suite_tests_program}" IS_NEWER_THAN "${suite_tests_file}")
  suite_tests_write_list()
endif()
if(EXISTS "${suite_tests_file}")
  include("${suite_tests_file}")
endif()
