# The web build (preset `web`, Emscripten): the same game libraries as the
# native build, the browser's platform in place of SDL's, and the page in
# build/web/: index.html (its version written in), page.js, recordings.js,
# velmarond.js, velmarond.wasm, the track enter.wav (fetched after the first
# frame), and the service worker, manifest and icons that keep it offline. Included by CMakeLists.txt before anything native is looked for.

# The layers are checked as in the native build.
include(${CMAKE_SOURCE_DIR}/cmake/Layers.cmake)

# The page is built for size: its code optimised for size, as its arithmetic
# allows (no fast maths: the dumps stay the harness's), the size-shrinking
# passes over the module at the link.
set(CMAKE_C_FLAGS_RELEASE "-Os -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG")

# The track is not in the module: the page fetches enter.wav beside it once
# its first frame is drawn (platform/web/web_sound.h).
set(VELMAROND_WEB_TRACK ${CMAKE_SOURCE_DIR}/resources/enter.wav)
set(VELMAROND_LATER_WAVES ${VELMAROND_WEB_TRACK})

# The platform without SDL, libpng or the desktop's OpenGL: the browser's
# system, WebGL 2 through the same executor, the mixer.
add_subdirectory(${CMAKE_SOURCE_DIR}/platform ${CMAKE_BINARY_DIR}/platform)

include(${CMAKE_SOURCE_DIR}/cmake/GameLibrary.cmake)

# The page goes to build/web/ of the source tree, the folder scripts/web serves.
set(VELMAROND_WEB_OUT ${CMAKE_SOURCE_DIR}/build/web CACHE PATH "Where the page is written")
set(WEB_OUT ${VELMAROND_WEB_OUT})
add_executable(velmarond app/web_main.cpp)
target_link_libraries(velmarond PRIVATE velmarond_game velmarond_web)
set_target_properties(velmarond PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${WEB_OUT})
# WebGL 2 only; the memory grows with the game's buffers; main() returns and
# the animation frames go on calling into the module. The page hands a
# recording's bytes and the track's over in memory it allocates, and reads a
# recording back as text. No file system: the page reads and writes no file
# but through its own script.
target_link_options(velmarond PRIVATE
  -Os -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web
  -sMINIFY_HTML=0 -sFILESYSTEM=0
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free,_velmarond_web_picture,_velmarond_new_arena,_velmarond_web_recording,_velmarond_play_recording,_velmarond_web_track
  "-sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString")

# The page beside the module, index.html with the game's version written in.
set(VELMAROND_VERSION ${PROJECT_VERSION})
configure_file(${CMAKE_SOURCE_DIR}/web/index.html ${WEB_OUT}/index.html @ONLY)
# page.js, the track, and the service worker, the app's manifest and the
# icons that keep the page offline and install it: each copied again whenever
# it changes, the module rebuilt or not.
set(PAGE_COPIES)
foreach(source web/page.js web/recordings.js web/sw.js web/manifest.webmanifest docs/icons/velmarond-48.png
        docs/icons/velmarond-128.png docs/icons/velmarond-256.png resources/enter.wav
        web/sound.js web/sound-worklet.js)
  get_filename_component(name ${source} NAME)
  add_custom_command(OUTPUT ${WEB_OUT}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/${source} ${WEB_OUT}/${name}
    DEPENDS ${CMAKE_SOURCE_DIR}/${source})
  list(APPEND PAGE_COPIES ${WEB_OUT}/${name})
endforeach()
add_custom_target(velmarond-page ALL DEPENDS ${PAGE_COPIES})

# The harness under Node, not part of the page: the browser's arithmetic run
# over long monkey games, for comparing its dumps and its sound with the native
# harness's (scripts/web builds it and tests/web/sim-node.test.mjs compares
# them; by hand, `node build/web-build/velmarond-sim-node.js --seed S --monkey M
# --frames N --dump F --audio W`). It reads the track from resources/.
file(GLOB SIM_SOURCES CONFIGURE_DEPENDS tools/sim/*.cpp)
# No FFmpeg libraries under Node: the video writer is one that says so.
list(FILTER SIM_SOURCES EXCLUDE REGEX "/tools/sim/video\\.cpp$")
add_executable(velmarond-sim-node EXCLUDE_FROM_ALL ${SIM_SOURCES} tests/web/sim/node_stubs.cpp)
target_link_libraries(velmarond-sim-node PRIVATE velmarond_game velmarond_gl)
target_compile_definitions(velmarond-sim-node PRIVATE VELMAROND_RESOURCES_DIR="${CMAKE_SOURCE_DIR}/resources")
set_target_properties(velmarond-sim-node PROPERTIES SUFFIX ".js")
target_link_options(velmarond-sim-node PRIVATE
  -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 -sMAX_WEBGL_VERSION=2
  # Node's own fetch cannot read a file path: the module is read and compiled at once.
  -sWASM_ASYNC_COMPILATION=0)

# The input script's cases with WebAssembly's widths (a 32-bit long and
# size_t), run under Node by tests/web/widths.test.mjs: built with the page.
add_executable(velmarond-script-widths tests/web/input_script_widths.cpp)
target_link_libraries(velmarond-script-widths PRIVATE velmarond_game)
set_target_properties(velmarond-script-widths PROPERTIES SUFFIX ".js")
target_link_options(velmarond-script-widths PRIVATE
  -sENVIRONMENT=node -sEXIT_RUNTIME=1 -sWASM_ASYNC_COMPILATION=0)
