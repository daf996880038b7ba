# Which folder of the tree may include which. Every C and C++ file under the
# folders below is read, whatever the depth, and every #include in it, in any
# form ("flow/world.h", "world.h" beside the file, "../core/vec3.h", <...>),
# is resolved to the file of the tree it names; an include that crosses into a
# folder its own folder may not use is a breach, and so is a header of SDL,
# X11, OpenGL, libpng or Emscripten outside the folders that wrap them. Run as
# `cmake -DSOURCE_DIR=... -DSTAMP=... -P CheckLayers.cmake`; any breach fails
# the build with the file, the line and what it includes.

# A room is a folder, or a single file where it differs from its folder; the
# longest room that holds a file is its own. Each row: the room, then every
# room it may include besides itself.
set(ROOMS
  "core"
  "platform/draw      core"
  "platform/audio     core"
  "platform/files     core"
  "platform/system    core platform/draw platform/audio"
  "platform/gl        core platform/draw"
  "platform/sdl       core platform/draw platform/audio platform/system platform/gl"
  "platform/web       core platform/draw platform/audio platform/system platform/gl"
  # The game's own folders stand in layers, each including only those below
  # it, and of the platform only what knows no window, GPU or browser.
  "data               core platform/draw platform/audio platform/files platform/system"
  "sound              @data data"
  "render             @sound sound"
  "entities           @render render"
  "arena              @entities entities"
  "flow               @arena arena"
  "player             @flow flow"
  "record             @player player"
  "app                @record record"
  # The two entry points pick the desktop's platform or the browser's.
  "app/main.cpp       @app app platform/sdl"
  "app/web_main.cpp   @app app platform/web"
  # The harness, the benchmarks and the tests use the game whole, and the
  # desktop's platform to draw; nothing of the game uses them.
  "tools              @app app platform/gl platform/sdl"
  "bench              @tools tools"
  "tests              @bench bench platform/web")

# Outside headers, by the rooms that may include them.
set(FOREIGN
  "^(SDL|X11/)                     platform/sdl tests"
  "^(GL/|GLES|EGL/|KHR/)           platform/gl platform/web"
  "^png\\.h$                       platform/files"
  "^ini\\.h$                       app"
  "^emscripten                     platform/web"
  "^lib(avformat|avcodec|avutil|swresample|swscale)/  tools tests")

set(FOLDERS core platform data sound render entities arena flow player record app tools bench tests)

# Each room's row, "@other" standing for everything the other room may use.
set(room_names "")
foreach(row ${ROOMS})
  string(REGEX REPLACE "[ \t]+" ";" row "${row}")
  list(POP_FRONT row name)
  set(allowed ${name})
  foreach(item ${row})
    if(item MATCHES "^@(.+)$")
      list(APPEND allowed ${allowed_${CMAKE_MATCH_1}})
    else()
      list(APPEND allowed ${item})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set(allowed_${name} ${allowed})
  list(APPEND room_names ${name})
endforeach()

# The room of a path relative to SOURCE_DIR, or "" when no room holds it.
function(room_of path out)
  set(best "")
  string(LENGTH "${best}" best_length)
  foreach(name ${room_names})
    if(path STREQUAL name OR path MATCHES "^${name}/")
      string(LENGTH "${name}" length)
      if(length GREATER best_length)
        set(best ${name})
        set(best_length ${length})
      endif()
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

set(patterns "")
foreach(folder ${FOLDERS})
  foreach(ext h hpp c cc cpp inc)
    list(APPEND patterns ${SOURCE_DIR}/${folder}/*.${ext})
  endforeach()
endforeach()
file(GLOB_RECURSE files ${patterns})
list(FILTER files EXCLUDE REGEX "/node_modules/")

set(breaches "")
foreach(file ${files})
  file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
  room_of(${name} room)
  if(room STREQUAL "")
    list(APPEND breaches "${name}: its folder is in no row of cmake/CheckLayers.cmake")
    continue()
  endif()
  get_filename_component(dir ${file} DIRECTORY)
  # One list item a line: the characters that CMake's lists take for their
  # own are put out of the way first (no include names them).
  file(READ ${file} content)
  string(REPLACE "\\" "/" content "${content}")
  string(REPLACE "[" "(" content "${content}")
  string(REPLACE "]" ")" content "${content}")
  string(REPLACE ";" "," content "${content}")
  string(REPLACE "\n" ";" lines "${content}")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
      continue()
    endif()
    set(quoted "${CMAKE_MATCH_1}")
    set(target "${CMAKE_MATCH_2}")
    if(quoted STREQUAL "<")
      set(where "${name}:${number}: #include <${target}>")
    else()
      set(where "${name}:${number}: #include \"${target}\"")
    endif()
    if(room MATCHES "\\.")
      set(label "${room}")
    else()
      set(label "${room}/")
    endif()
    # An outside header.
    set(foreign_rooms "")
    foreach(row ${FOREIGN})
      string(REGEX REPLACE "[ \t]+" ";" row "${row}")
      list(POP_FRONT row pattern)
      if(target MATCHES "${pattern}")
        set(foreign_rooms ${row})
        break()
      endif()
    endforeach()
    if(foreign_rooms)
      set(ok FALSE)
      foreach(other ${foreign_rooms})
        if(room STREQUAL other OR room MATCHES "^${other}/")
          set(ok TRUE)
        endif()
      endforeach()
      if(NOT ok)
        list(JOIN foreign_rooms ", " text)
        list(APPEND breaches "${where}: only ${text} may include it")
      endif()
      continue()
    endif()
    # A file of the tree: beside the includer, from the root, or from the
    # tests' own folder, as the compiler looks for it.
    set(resolved "")
    foreach(base ${dir} ${SOURCE_DIR} ${SOURCE_DIR}/tests)
      if(NOT resolved AND EXISTS ${base}/${target} AND NOT IS_DIRECTORY ${base}/${target})
        get_filename_component(resolved ${base}/${target} ABSOLUTE)
      endif()
    endforeach()
    if(NOT resolved)
      if(quoted STREQUAL "\"")
        list(APPEND breaches "${where}: no file of the tree")
      endif()
      continue()
    endif()
    file(RELATIVE_PATH target_name ${SOURCE_DIR} ${resolved})
    if(target_name MATCHES "^\\.\\./")
      list(APPEND breaches "${where}: outside the tree")
      continue()
    endif()
    room_of(${target_name} target_room)
    if(target_room STREQUAL "")
      list(APPEND breaches "${where}: ${target_name} is in no room")
      continue()
    endif()
    # A file of a room's own folder is the room's own (app/main.cpp's app).
    set(ok FALSE)
    foreach(other ${allowed_${room}})
      if(target_room STREQUAL other OR target_room MATCHES "^${other}/")
        set(ok TRUE)
      endif()
    endforeach()
    if(NOT ok)
      list(APPEND breaches "${where}: ${label} may not include ${target_room}/")
    endif()
  endforeach()
endforeach()

if(breaches)
  list(JOIN breaches "\n  " text)
  message(FATAL_ERROR "the layers of the tree are broken:\n  ${text}")
endif()
file(WRITE ${STAMP} "layers ok\n")
