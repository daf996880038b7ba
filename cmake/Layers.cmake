# The build step that checks the layers of the game's folders (see
# CheckLayers.cmake), for the native and the web build alike.
file(GLOB_RECURSE LAYERED_SOURCES CONFIGURE_DEPENDS
  core/*.h platform/*.h platform/*.cpp platform/*/*.h platform/*/*.cpp data/*.h data/*.cpp sound/*.h sound/*.cpp render/*.h render/*.cpp
  entities/*.h entities/*.cpp arena/*.h arena/*.cpp flow/*.h flow/*.cpp player/*.h player/*.cpp
  record/*.h record/*.cpp app/*.h app/*.cpp)
set(LAYERS_STAMP ${CMAKE_BINARY_DIR}/layers.ok)
add_custom_command(OUTPUT ${LAYERS_STAMP}
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DSTAMP=${LAYERS_STAMP}
          -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake
  DEPENDS ${LAYERED_SOURCES} ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake
  COMMENT "Checking the layers of the game's folders")
add_custom_target(check_layers ALL DEPENDS ${LAYERS_STAMP})
