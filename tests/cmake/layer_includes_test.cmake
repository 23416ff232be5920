# Runs the core's include check on small trees of three layers (low < mid < high), each case
# written into a fresh folder, and compares its verdict and what it says with the expected ones.
# cmake -DCHECK=<cmake/LayerIncludes.cmake> -DWORK=<scratch folder> -P layer_includes_test.cmake
cmake_minimum_required(VERSION 3.25)

set(failures "")

# check_case(<name> EXPECT pass|fail [SAYS <text>...] [NOT_SAYS <text>...]
#            FILES <path=content>... [KNOWN <line>...] [LAYERS <lowest,...>])
function(check_case name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "EXPECT;LAYERS" "SAYS;NOT_SAYS;FILES;KNOWN")
  if(NOT arg_LAYERS)
    set(arg_LAYERS low,mid,high)
  endif()
  set(root ${WORK}/${name}/core)
  file(REMOVE_RECURSE ${WORK}/${name})
  foreach(entry IN LISTS arg_FILES)
    string(FIND "${entry}" "=" split)
    string(SUBSTRING "${entry}" 0 ${split} path)
    math(EXPR split "${split} + 1")
    string(SUBSTRING "${entry}" ${split} -1 content)
    file(WRITE ${root}/${path} "${content}\n")
  endforeach()
  set(known_option "")
  if(arg_KNOWN)
    list(JOIN arg_KNOWN "\n" known)
    file(WRITE ${WORK}/${name}/known.txt "${known}\n")
    set(known_option -DKNOWN=${WORK}/${name}/known.txt)
  endif()
  set(stamp ${WORK}/${name}/stamp)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DROOT=${root} -DLAYERS=${arg_LAYERS} ${known_option} -DSTAMP=${stamp} -P ${CHECK}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  # CMake folds long messages; the comparison reads them as one line.
  string(REGEX REPLACE "[ \n]+" " " said "${out}")
  set(problems "")
  if(arg_EXPECT STREQUAL "pass" AND NOT (rc EQUAL 0 AND EXISTS ${stamp}))
    list(APPEND problems "expected to pass, failed (${rc})")
  elseif(arg_EXPECT STREQUAL "fail" AND (rc EQUAL 0 OR EXISTS ${stamp}))
    list(APPEND problems "expected to fail, passed")
  endif()
  foreach(text IN LISTS arg_SAYS)
    string(FIND "${said}" "${text}" at)
    if(at EQUAL -1)
      list(APPEND problems "does not say '${text}'")
    endif()
  endforeach()
  foreach(text IN LISTS arg_NOT_SAYS)
    string(FIND "${said}" "${text}" at)
    if(NOT at EQUAL -1)
      list(APPEND problems "says '${text}'")
    endif()
  endforeach()
  if(problems)
    list(JOIN problems "; " problems)
    set(failures "${failures}\n${name}: ${problems}\n--- its output:\n${out}" PARENT_SCOPE)
  endif()
endfunction()

check_case(own_and_lower_folders_pass EXPECT pass
  FILES "low/a.h=#pragma once\n#include <vector>"
        "mid/b.h=#pragma once\n#include \"core/low/a.h\"\n#include \"core/mid/c.h\""
        "mid/c.h=#pragma once\n// the high layer's core/high/d.h uses this"
        "high/d.cpp=#include \"core/high/d.h\"\n#include \"core/mid/b.h\"\n#include \"core/low/a.h\""
        "high/d.h=#pragma once")

check_case(upward_include_names_file_line_and_layers EXPECT fail
  SAYS "low/a.h:3: includes \"core/high/d.h\": the layer low must not include high, which sits above it"
  FILES "low/a.h=#pragma once\n#include \"core/low/b.h\"\n#include \"core/high/d.h\""
        "low/b.h=#pragma once" "high/d.h=#pragma once")

check_case(every_occurrence_is_reported_at_its_line EXPECT fail
  SAYS "mid/b.cpp:2: includes \"core/high/d.h\"" "mid/b.cpp:5: includes \"core/high/d.h\""
  FILES "mid/b.cpp=#include <string>\n#include \"core/high/d.h\"\n\nint x;\n#include \"core/high/d.h\""
        "high/d.h=#pragma once")

check_case(nested_source_and_spaced_directive_are_read EXPECT fail
  SAYS "low/deep/x.cpp:1: includes \"core/mid/b.h\": the layer low must not include mid"
  FILES "low/deep/x.cpp=  #  include  \"core/mid/b.h\"" "mid/b.h=#pragma once")

check_case(folder_names_with_digits_and_dashes_are_read EXPECT fail LAYERS base,i18n,web-share
  SAYS "i18n/x.h:1: includes \"core/web-share/y.h\": the layer i18n must not include web-share"
  NOT_SAYS "includes \"core/base/z.h\": the layer"
  FILES "i18n/x.h=#include \"core/web-share/y.h\"" "web-share/y.h=#include \"core/i18n/x.h\""
        "base/z.h=#pragma once" "web-share/w.h=#include \"core/base/z.h\"")

check_case(relative_includes_of_own_and_lower_folders_pass EXPECT pass
  FILES "low/a.h=#pragma once"
        "mid/b.h=#pragma once\n#include \"../low/a.h\"\n#include \"c.h\"\n#include <core/low/a.h>"
        "mid/c.h=#pragma once\n#include \"core/mid/../low/a.h\"")

# However an include is written, the file it leads to decides.
check_case(relative_upward_include_is_read_for_the_file_it_leads_to EXPECT fail
  SAYS "low/a.h:2: includes \"../high/d.h\" (core/high/d.h): the layer low must not include high"
       "low/deep/b.h:1: includes \"../../mid/c.h\" (core/mid/c.h): the layer low must not include mid"
       "low/e.h:1: includes \"core/low/../high/d.h\" (core/high/d.h): the layer low must not include high"
       "low/f.h:1: includes <core/high/d.h> (core/high/d.h): the layer low must not include high"
  FILES "low/a.h=#pragma once\n#include \"../high/d.h\"" "low/deep/b.h=#include \"../../mid/c.h\""
        "low/e.h=#include \"core/low/../high/d.h\"" "low/f.h=#include <core/high/d.h>"
        "mid/c.h=#pragma once" "high/d.h=#pragma once")

check_case(known_upward_include_only_warns EXPECT pass
  SAYS "low/a.h:2: low includes high, above it (known, still to break)"
  FILES "low/a.h=#pragma once\n#include \"core/high/d.h\"" "high/d.h=#pragma once"
  KNOWN "# still to break" "low/a.h -> high")

check_case(known_entry_covers_only_its_folder EXPECT fail
  SAYS "low/a.h:3: includes \"core/high/d.h\": the layer low must not include high"
  NOT_SAYS "includes \"core/mid/b.h\": the layer"
  FILES "low/a.h=#pragma once\n#include \"core/mid/b.h\"\n#include \"core/high/d.h\""
        "mid/b.h=#pragma once" "high/d.h=#pragma once"
  KNOWN "low/a.h -> mid")

check_case(known_entry_covers_only_its_file EXPECT fail
  SAYS "low/b.h:1: includes \"core/high/d.h\""
  FILES "low/a.h=#include \"core/high/d.h\"" "low/b.h=#include \"core/high/d.h\"" "high/d.h=#pragma once"
  KNOWN "low/a.h -> high")

check_case(known_entry_no_longer_needed_is_named EXPECT pass
  SAYS "low/a.h -> high: no longer included, remove the line"
  FILES "low/a.h=#pragma once\n#include \"core/low/b.h\"" "low/b.h=#pragma once"
  KNOWN "low/a.h -> high")

check_case(malformed_known_line_fails EXPECT fail
  SAYS "'low/a.h high' is not of the form"
  FILES "low/a.h=#pragma once"
  KNOWN "low/a.h high")

check_case(folder_outside_the_order_fails EXPECT fail
  SAYS "extra/x.h: the folder extra has no place in the layer order"
  FILES "low/a.h=#pragma once" "extra/x.h=#pragma once")

check_case(include_of_folder_outside_the_order_fails EXPECT fail
  SAYS "high/d.cpp:1: includes \"core/nowhere/y.h\", but nowhere has no place in the layer order"
  FILES "high/d.cpp=#include \"core/nowhere/y.h\"")

if(failures)
  message(FATAL_ERROR "The layer include check went wrong:${failures}")
endif()
