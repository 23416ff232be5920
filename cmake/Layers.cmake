# Helpers that keep the layers apart.

# Collects the sources of one layer folder. New files are picked up at the next build.
function(quillmoss_collect_sources out_var dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
  set(${out_var} ${found} PARENT_SCOPE)
endfunction()

# Fails the configure step when a target of the core layer links the widgets library.
function(quillmoss_forbid_widgets target)
  get_target_property(libs ${target} LINK_LIBRARIES)
  foreach(lib IN LISTS libs)
    if(lib MATCHES "Widgets")
      message(FATAL_ERROR "${target} must not link ${lib}: the core layer stays free of QtWidgets")
    endif()
  endforeach()
endfunction()


include(${CMAKE_CURRENT_LIST_DIR}/LayerIncludes.cmake)

# Fails the configure step when a file under `root` includes a folder above its own in `layers`
# (lowest first), and makes `check_target`, which fails every build whose sources change the same
# way. The upward includes still to break, listed in cmake/core_upward_includes.txt, only warn.
function(quillmoss_check_core_layers check_target root layers sources)
  set(known ${PROJECT_SOURCE_DIR}/cmake/core_upward_includes.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${known})
  quillmoss_check_layer_includes(${root} "${layers}" ${known})
  list(JOIN layers "," layer_list)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${check_target}.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DROOT=${root} -DLAYERS=${layer_list} -DKNOWN=${known} -DSTAMP=${stamp}
            -P ${PROJECT_SOURCE_DIR}/cmake/LayerIncludes.cmake
    DEPENDS ${sources} ${known} ${PROJECT_SOURCE_DIR}/cmake/LayerIncludes.cmake
    COMMENT "Checking the includes between the core's layers"
    VERBATIM)
  add_custom_target(${check_target} DEPENDS ${stamp})
endfunction()
