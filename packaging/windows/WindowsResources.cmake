# The Windows resources of a program: its icon and its version information,
# compiled by the resource compiler into the .exe. Only for Windows builds.
set(CHECKERCONF_WINDOWS_DIR ${CMAKE_CURRENT_LIST_DIR})

function(checkerconf_windows_resources target description)
  set(RC_NAME ${target})
  set(RC_DESCRIPTION ${description})
  set(CHECKERCONF_ICON ${PROJECT_SOURCE_DIR}/packaging/icons/checkerconf.ico)
  # Four numbers, as Windows writes a version: 2.41 is 2,41,0,0.
  set(parts ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR} ${PROJECT_VERSION_PATCH} ${PROJECT_VERSION_TWEAK} 0 0 0)
  list(SUBLIST parts 0 4 parts)
  list(JOIN parts "," RC_VERSION_COMMAS)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${CHECKERCONF_WINDOWS_DIR}/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  # A new icon is a new resource, though the .rc stays the same.
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${CHECKERCONF_ICON})
endfunction()
