# One CTest test per GoogleTest suite of a test program.
#
# A test program's process costs about half a CPU-second before its first test under the
# sanitizers: loading and relocating the libraries (over three million relocations in the core
# alone) and the leak check at exit. A process per test case paid that some 1,300 times, about a
# third of the whole suite's CPU time on a two-core machine. A suite's cases now share a process,
# run in their declared order, and a failing case is named in the suite's output.
#
# Suites whose fixtures change state a process keeps for good (the keyring library's session-bus
# connection) are listed under ONE_PROCESS_PER_TEST: their cases keep a process each.
#
# The tests are listed when CTest reads the build folder, as gtest_discover_tests' PRE_TEST mode
# does, so building a test program does not run it; the listing is kept until the program changes.
function(quillmoss_add_suite_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "ONE_PROCESS_PER_TEST;ENVIRONMENT")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(suite_tests_program [==[$<TARGET_FILE:${target}>]==])
set(suite_tests_file [==[${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake]==])
set(suite_tests_one_process_per_test [==[${arg_ONE_PROCESS_PER_TEST}]==])
set(suite_tests_environment [==[${arg_ENVIRONMENT}]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/suite_tests_list.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
