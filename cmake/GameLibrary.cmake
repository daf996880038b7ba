# The game's own code, one library for the native and the web build alike,
# on the platform's libraries that each build defines before it.
file(GLOB GAME_SOURCES CONFIGURE_DEPENDS
  app/*.cpp render/*.cpp arena/*.cpp entities/*.cpp flow/*.cpp player/*.cpp sound/*.cpp data/*.cpp
  record/*.cpp)
list(REMOVE_ITEM GAME_SOURCES ${CMAKE_SOURCE_DIR}/app/main.cpp ${CMAKE_SOURCE_DIR}/app/web_main.cpp)
# The browser keeps no settings file.
if(EMSCRIPTEN)
  list(REMOVE_ITEM GAME_SOURCES ${CMAKE_SOURCE_DIR}/app/settings.cpp)
endif()
add_library(velmarond_game STATIC ${GAME_SOURCES})
target_compile_definitions(velmarond_game PRIVATE VELMAROND_VERSION="${PROJECT_VERSION}")
target_include_directories(velmarond_game PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(velmarond_game PUBLIC velmarond_system velmarond_files)
# The settings file's parser, libinih, seen only by app/.
if(NOT EMSCRIPTEN)
  target_link_libraries(velmarond_game PRIVATE PkgConfig::INIH)
endif()
add_dependencies(velmarond_game check_layers)
