# luma_add_plugin(<id> SOURCES … [RESOURCES <qrc>] [LOCALE <folder>] [LIBS …] [FOLDER <dir>])
# builds the plugin <id> as <dir>/plugins/<id>/lib<id>.so with its language files in
# <dir>/plugins/<id>/locale, <dir> being the executable's folder unless FOLDER names another,
# so the build tree runs as installed; `cmake --install` lays out the same tree in
# LUMA_INSTALL_DIR (plugins built into the executable's folder only). The SDK is linked
# whole: the host finds its entry points by name. The plugin's resources register when the
# library loads.
function(luma_add_plugin id)
  cmake_parse_arguments(ARG "" "RESOURCES;LOCALE;FOLDER" "SOURCES;LIBS" ${ARGN})
  set(folder ${PROJECT_BINARY_DIR}/app)
  if(ARG_FOLDER)
    set(folder ${ARG_FOLDER})
  endif()
  set(dir ${folder}/plugins/${id})

  add_library(${id} MODULE ${ARG_SOURCES} ${ARG_RESOURCES})
  set_target_properties(${id} PROPERTIES
    AUTORCC ON
    INSTALL_RPATH ""
    OUTPUT_NAME ${id}
    LIBRARY_OUTPUT_DIRECTORY ${dir})
  target_link_libraries(${id} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,luma_sdk>" ${ARG_LIBS})

  if(ARG_LOCALE)
    file(GLOB texts CONFIGURE_DEPENDS ${ARG_LOCALE}/*.ini)
    foreach(file ${texts})
      get_filename_component(name ${file} NAME)
      configure_file(${file} ${dir}/locale/${name} COPYONLY)
    endforeach()
  endif()

  if(NOT ARG_FOLDER)
    install(TARGETS ${id} LIBRARY DESTINATION ${LUMA_INSTALL_DIR}/plugins/${id})
    if(ARG_LOCALE)
      install(FILES ${texts} DESTINATION ${LUMA_INSTALL_DIR}/plugins/${id}/locale)
    endif()
  endif()
endfunction()
