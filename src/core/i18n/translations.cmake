# Turns the translation tables into typed accessors at build time; the generated files join `qm_i18n`.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(i18n_tables_dir ${CMAKE_CURRENT_SOURCE_DIR}/i18n/tables)
set(i18n_generated_dir ${CMAKE_CURRENT_BINARY_DIR}/generated)
set(i18n_header ${i18n_generated_dir}/core/i18n/generated_strings.h)
set(i18n_source ${i18n_generated_dir}/core/i18n/generated_tables.cpp)
file(GLOB i18n_tables CONFIGURE_DEPENDS ${i18n_tables_dir}/*.json)

add_custom_command(
  OUTPUT ${i18n_header} ${i18n_source}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${i18n_generated_dir}/core/i18n
  COMMAND Python3::Interpreter ${i18n_tables_dir}/generate_translations.py ${i18n_tables_dir}
          --header ${i18n_header} --source ${i18n_source}
  DEPENDS ${i18n_tables_dir}/generate_translations.py ${i18n_tables}
  COMMENT "Generating the translation accessors"
  VERBATIM)
set_source_files_properties(${i18n_header} ${i18n_source} PROPERTIES SKIP_AUTOMOC ON SKIP_AUTOUIC ON)
target_sources(qm_i18n PRIVATE ${i18n_header} ${i18n_source})
target_include_directories(qm_i18n PUBLIC ${i18n_generated_dir})
