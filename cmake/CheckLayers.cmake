# The game's folders stand in layers, each including only itself and those
# below it, and only platform/ may include SDL, OpenGL (GLES as well, for
# WebGL), libpng or Emscripten's browser headers. Run as
# `cmake -DSOURCE_DIR=... -DSTAMP=... -P CheckLayers.cmake`; any breach fails
# the build with the file, the line and what it includes.
set(LAYERS core platform data sound render entities arena flow player record app)
set(FOREIGN "^(SDL|GL/|GLES|EGL/|KHR/|png\\.h|emscripten)")

set(breaches "")
foreach(layer ${LAYERS})
  list(FIND LAYERS ${layer} rank)
  file(GLOB files ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp)
  foreach(file ${files})
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include")
    file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
    foreach(line ${lines})
      if(line MATCHES "#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
        set(quoted "${CMAKE_MATCH_1}")
        set(target "${CMAKE_MATCH_2}")
        if(target MATCHES "${FOREIGN}" AND NOT layer STREQUAL "platform")
          list(APPEND breaches "${name}: ${target} belongs to platform/ alone")
        elseif(quoted STREQUAL "\"" AND target MATCHES "^([a-z]+)/")
          list(FIND LAYERS ${CMAKE_MATCH_1} other)
          if(other GREATER rank)
            list(APPEND breaches "${name}: ${target} is above ${layer}/")
          elseif(other EQUAL -1)
            list(APPEND breaches "${name}: ${target} is no layer of the game")
          endif()
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(breaches)
  list(JOIN breaches "\n  " text)
  message(FATAL_ERROR "the layers of the game are broken:\n  ${text}")
endif()
file(WRITE ${STAMP} "layers ok\n")
