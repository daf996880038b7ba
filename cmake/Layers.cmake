# The build step that checks which folder includes which (see
# CheckLayers.cmake), for the native and the web build alike. It runs again
# whenever a source file of the tree or the check itself changes.
set(LAYERED_PATTERNS "")
foreach(folder core platform data sound render entities arena flow player record app tools bench tests)
  foreach(ext h hpp c cc cpp inc)
    list(APPEND LAYERED_PATTERNS ${CMAKE_SOURCE_DIR}/${folder}/*.${ext})
  endforeach()
endforeach()
file(GLOB_RECURSE LAYERED_SOURCES CONFIGURE_DEPENDS ${LAYERED_PATTERNS})
list(FILTER LAYERED_SOURCES EXCLUDE REGEX "/node_modules/")
set(LAYERS_STAMP ${CMAKE_BINARY_DIR}/layers.ok)
add_custom_command(OUTPUT ${LAYERS_STAMP}
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DSTAMP=${LAYERS_STAMP}
          -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake
  DEPENDS ${LAYERED_SOURCES} ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake
  COMMENT "Checking which folders include which")
add_custom_target(check_layers ALL DEPENDS ${LAYERS_STAMP})
