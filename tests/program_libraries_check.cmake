# Fails when the program, or a library it needs, needs libmpv or Qt Pdf: those are for the previews
# module only. The module itself must need them, or the check would pass on a listing it cannot read.
# cmake -DPROGRAM=... -DMODULE=... -P program_libraries_check.cmake
set(preview_libraries "libmpv\\.so|libQt6Pdf(Widgets)?\\.so")

function(needed_libraries out_var file)
  execute_process(COMMAND readelf -d ${file} OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "readelf -d ${file} failed")
  endif()
  # Everything loaded with it: the NEEDED entries and theirs.
  execute_process(COMMAND ldd ${file} OUTPUT_VARIABLE loaded RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "ldd ${file} failed")
  endif()
  set(${out_var} "${dynamic}\n${loaded}" PARENT_SCOPE)
endfunction()

needed_libraries(program ${PROGRAM})
string(REGEX MATCHALL "[^\n]*(${preview_libraries})[^\n]*" found "${program}")
if(found)
  message(FATAL_ERROR "${PROGRAM} loads preview libraries at start:\n${found}")
endif()

needed_libraries(module ${MODULE})
foreach(library libmpv libQt6Pdf)
  if(NOT module MATCHES "${library}")
    message(FATAL_ERROR "${MODULE} does not list ${library}; the check cannot see what it looks for")
  endif()
endforeach()
message(STATUS "${PROGRAM} loads neither libmpv nor Qt Pdf")
