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

