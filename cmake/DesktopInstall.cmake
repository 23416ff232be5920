# Installs the program as a desktop application: the executable, its launcher, its icons in the
# hicolor theme and the metadata software centres read, all named by the application id.
include(GNUInstallDirs)

# Every folder something is installed into. Before anything is installed, those of them (and of
# their parents below the prefix) that do not exist yet are noted in the build folder, so that the
# uninstall target removes them again once empty.
set(icon_dir ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
set(icon_sizes 48 128 256)
set(install_folders ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_LIBDIR}/quillmoss ${CMAKE_INSTALL_DATADIR}/applications
  ${CMAKE_INSTALL_DATADIR}/metainfo ${CMAKE_INSTALL_MANDIR}/man1 ${icon_dir}/scalable/apps)
foreach(size IN LISTS icon_sizes)
  list(APPEND install_folders ${icon_dir}/${size}x${size}/apps)
endforeach()
set(QUILLMOSS_CREATED_FOLDERS_FILE ${PROJECT_BINARY_DIR}/install_created_folders.txt)
install(CODE "set(quillmoss_install_folders [[${install_folders}]])
set(quillmoss_created_folders_file [[${QUILLMOSS_CREATED_FOLDERS_FILE}]])")
install(CODE [[
  set(prefix "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  set(created "")
  if(EXISTS "${quillmoss_created_folders_file}")
    file(STRINGS "${quillmoss_created_folders_file}" created)
  endif()
  foreach(folder IN LISTS quillmoss_install_folders)
    while(folder AND NOT folder STREQUAL ".")
      if(NOT IS_DIRECTORY "${prefix}/${folder}")
        list(APPEND created "${prefix}/${folder}")
      endif()
      get_filename_component(folder "${folder}" DIRECTORY)
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES created)
  list(JOIN created "
" lines)
  file(WRITE "${quillmoss_created_folders_file}" "${lines}
")
]])

install(TARGETS quillmoss RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The previews module, which the program finds relative to itself.
install(TARGETS quillmoss_previews LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/quillmoss)
# Where the layers are shared libraries (the sanitizer build), they go along in a private folder
# that the program and each library find relative to themselves.
if(BUILD_SHARED_LIBS)
  set(private_libdir ${CMAKE_INSTALL_LIBDIR}/quillmoss)
  get_directory_property(core_layers DIRECTORY ${PROJECT_SOURCE_DIR}/src/core DEFINITION quillmoss_core_layers)
  list(TRANSFORM core_layers PREPEND qm_ OUTPUT_VARIABLE core_libraries)
  install(TARGETS app ui ${core_libraries} LIBRARY DESTINATION ${private_libdir})
  set_target_properties(quillmoss PROPERTIES INSTALL_RPATH "$ORIGIN/../${private_libdir}")
  set_target_properties(app ui ${core_libraries} PROPERTIES INSTALL_RPATH "$ORIGIN")
endif()

# The home page software centres link to: the deployment's web site, given at configure time
# (-DQUILLMOSS_WEB_SITE=https://… or the environment variable of the same name); left out without one.
# No deployment value names a screenshot, so the metadata has none.
set(QUILLMOSS_WEB_SITE "$ENV{QUILLMOSS_WEB_SITE}" CACHE STRING "The product web site (an http(s) origin) the metadata names")
set(QUILLMOSS_METAINFO_HOMEPAGE "")
if(QUILLMOSS_WEB_SITE)
  if(NOT QUILLMOSS_WEB_SITE MATCHES "^https?://[^/?#]+$")
    message(FATAL_ERROR "QUILLMOSS_WEB_SITE must be an http(s) origin, not '${QUILLMOSS_WEB_SITE}'")
  endif()
  set(QUILLMOSS_METAINFO_HOMEPAGE "  <url type=\"homepage\">${QUILLMOSS_WEB_SITE}/index.html</url>\n")
endif()

set(desktop_dir ${PROJECT_BINARY_DIR}/desktop)
configure_file(${PROJECT_SOURCE_DIR}/assets/linux/launcher.desktop.in
  ${desktop_dir}/${QUILLMOSS_APP_ID}.desktop @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/assets/linux/metainfo.xml.in
  ${desktop_dir}/${QUILLMOSS_APP_ID}.metainfo.xml @ONLY)
install(FILES ${desktop_dir}/${QUILLMOSS_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${desktop_dir}/${QUILLMOSS_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The drawn logo is the scalable icon; the fixed sizes are rendered from it.
set(logo ${PROJECT_SOURCE_DIR}/assets/img/logo.svg)
install(FILES ${logo} DESTINATION ${icon_dir}/scalable/apps RENAME ${QUILLMOSS_APP_ID}.svg)
find_program(QUILLMOSS_RSVG_CONVERT rsvg-convert REQUIRED)
set(icon_pngs)
foreach(size IN LISTS icon_sizes)
  set(png ${desktop_dir}/${size}/${QUILLMOSS_APP_ID}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${desktop_dir}/${size}
    COMMAND ${QUILLMOSS_RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${logo}
    DEPENDS ${logo} VERBATIM)
  list(APPEND icon_pngs ${png})
  install(FILES ${png} DESTINATION ${icon_dir}/${size}x${size}/apps)
endforeach()
add_custom_target(desktop_icons ALL DEPENDS ${icon_pngs})

# The manual page, written by the build (src/app).
install(FILES ${PROJECT_BINARY_DIR}/man/quillmoss.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Removes what the last install from this build folder put in place (its manifest), then the
# folders that install created, once empty: cmake --build BUILD --target uninstall.
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt
    -DCREATED_FOLDERS=${QUILLMOSS_CREATED_FOLDERS_FILE} -P ${PROJECT_SOURCE_DIR}/cmake/Uninstall.cmake
  VERBATIM)
