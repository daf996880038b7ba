# What `cmake --install` puts in place, and the two Debian packages built from
# the same rules by `cpack -G DEB`: velmarond, the game a player installs, and
# velmarond-tools, the headless harness for those who work on it. Included at
# the end of the top CMakeLists.txt, once the game and the harness are defined.
# Each file belongs to one of two components, `game` and `tools`; an install
# without --component puts both in place.
include(GNUInstallDirs)

# Games go where Debian keeps them, under the prefix: /usr/games for the
# package, /usr/local/games for `sudo cmake --install`, both on Debian's PATH.
# An install to a prefix of your own (~/.local) may want bin instead.
set(VELMAROND_INSTALL_GAMESDIR games CACHE STRING
    "Where the game and the harness are installed, under the prefix")

# The version of the packages: the project's, then the packaging's revision.
# packaging/changelog's latest entry names the same, and the metainfo's
# latest release the project's version (tests/install checks both).
set(VELMAROND_DEBIAN_REVISION 1)
set(VELMAROND_DEBIAN_VERSION ${PROJECT_VERSION}-${VELMAROND_DEBIAN_REVISION})

# The id software centres know the game by, and its metainfo file.
set(VELMAROND_APPSTREAM_ID org.example.velmarond)

# Debian wants each package's documentation under its own name.
set(VELMAROND_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/velmarond)
set(VELMAROND_TOOLS_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/velmarond-tools)

install(TARGETS velmarond RUNTIME DESTINATION ${VELMAROND_INSTALL_GAMESDIR} COMPONENT game)
install(TARGETS velmarond-sim RUNTIME DESTINATION ${VELMAROND_INSTALL_GAMESDIR} COMPONENT tools)
# A stripped install (`cmake --install --strip`, and the packages, which CPack
# strips) keeps none of the compilers' notes either, as Debian's own packages.
foreach(pair velmarond:game velmarond-sim:tools)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 binary)
  list(GET pair 1 component)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${VELMAROND_INSTALL_GAMESDIR}/${binary}\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()" COMPONENT ${component})
endforeach()

install(FILES ${CMAKE_SOURCE_DIR}/packaging/velmarond.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${VELMAROND_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT game)
# The icon is docs/icons/velmarond.svg, and each PNG its rendering at one size
# (scripts/icons); each goes where the desktop looks for it.
set(VELMAROND_ICON_SIZES 16 24 32 48 64 128 256 512)
install(FILES ${CMAKE_SOURCE_DIR}/docs/icons/velmarond.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT game)
foreach(size ${VELMAROND_ICON_SIZES})
  install(FILES ${CMAKE_SOURCE_DIR}/docs/icons/velmarond-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME velmarond.png COMPONENT game)
endforeach()

# The man pages and the Debian changelog go in compressed, as Debian has them:
# gzip -n, so that the same text gives the same file.
find_program(GZIP gzip REQUIRED)
set(VELMAROND_GZIPPED "")
function(velmarond_gzip source name)
  set(out ${CMAKE_BINARY_DIR}/packaging/${name})
  add_custom_command(OUTPUT ${out}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${out}
    COMMAND ${GZIP} -9nf ${out}
    DEPENDS ${source} COMMENT "Compressing ${name}" VERBATIM)
  set(VELMAROND_GZIPPED ${VELMAROND_GZIPPED} ${out}.gz PARENT_SCOPE)
endfunction()
velmarond_gzip(${CMAKE_SOURCE_DIR}/docs/man/velmarond.6 velmarond.6)
velmarond_gzip(${CMAKE_SOURCE_DIR}/docs/man/velmarond-sim.6 velmarond-sim.6)
velmarond_gzip(${CMAKE_SOURCE_DIR}/packaging/changelog changelog.Debian)
add_custom_target(velmarond_gzipped ALL DEPENDS ${VELMAROND_GZIPPED})
install(FILES ${CMAKE_BINARY_DIR}/packaging/velmarond.6.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT game)
install(FILES ${CMAKE_BINARY_DIR}/packaging/velmarond-sim.6.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT tools)

# The package's copyright file in Debian's machine-readable form, made from
# LICENSE so that the two can never say different things. MIT is the licence
# that Debian calls Expat. It carries the licence, so LICENSE itself is not
# installed beside it.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE VELMAROND_LICENSE)
string(REGEX REPLACE "\n+$" "" VELMAROND_LICENSE "${VELMAROND_LICENSE}")
string(REGEX REPLACE "\n\n" "\n.\n" VELMAROND_LICENSE "${VELMAROND_LICENSE}")
string(REPLACE "\n" "\n " VELMAROND_LICENSE "${VELMAROND_LICENSE}")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/packaging/copyright CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: velmarond

Files: *
Copyright: 2026 the Velmarond developers
License: Expat

License: Expat
 @VELMAROND_LICENSE@
" @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)
foreach(pair game:${VELMAROND_DOCDIR} tools:${VELMAROND_TOOLS_DOCDIR})
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 component)
  list(GET pair 1 docdir)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
          DESTINATION ${docdir} COMPONENT ${component})
endforeach()

# What lintian is told to let be, each with its reason (packaging/lintian-overrides).
install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides/velmarond
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT game)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides/velmarond-tools
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT tools)

# The README goes with the pictures it shows, each under the path it names
# (docs/...), so that it reads as it does in the source tree.
file(READ ${CMAKE_SOURCE_DIR}/README.md VELMAROND_README)
string(REGEX MATCHALL "\\]\\(docs/[A-Za-z0-9_.-]+\\.png\\)" VELMAROND_README_PICTURES "${VELMAROND_README}")
list(TRANSFORM VELMAROND_README_PICTURES REPLACE "[]()]" "")
list(TRANSFORM VELMAROND_README_PICTURES PREPEND ${CMAKE_SOURCE_DIR}/)
list(REMOVE_DUPLICATES VELMAROND_README_PICTURES)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/README.md)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${VELMAROND_DOCDIR} COMPONENT game)
install(FILES ${VELMAROND_README_PICTURES} DESTINATION ${VELMAROND_DOCDIR}/docs COMPONENT game)
# The harness's own guide goes with the harness.
install(FILES ${CMAKE_SOURCE_DIR}/docs/harness.md DESTINATION ${VELMAROND_TOOLS_DOCDIR} COMPONENT tools)

# The Debian packages.
set(CPACK_PACKAGE_NAME velmarond)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VELMAROND_DEBIAN_REVISION})
set(CPACK_PACKAGE_VENDOR "the Velmarond developers")
# The address is a stand-in under example.org, as the metainfo's, until the
# project has one of its own.
set(CPACK_PACKAGE_CONTACT "Velmarond developers <velmarond@example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${CMAKE_SOURCE_DIR}/README.md)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game tools)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE velmarond)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://example.org/velmarond/)
# dpkg-shlibdeps names the libraries the binaries link (SDL2, libOpenGL,
# libinih, libpng, the FFmpeg libraries, the C++ run time). SDL opens the GL
# and EGL libraries itself at run time, libGL for the game's window and libEGL
# for the harness's offscreen context, so no linker entry names them: they are
# listed by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_GAME_PACKAGE_NAME velmarond)
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "libgl1")
set(CPACK_DEBIAN_GAME_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
set(CPACK_COMPONENT_GAME_DESCRIPTION
"first-person arcade game in a generated wireframe arena
A small single-player 3D arcade game: a walk over a generated triangular arena
drawn in wireframe over dark solid faces. A talking head floats at its centre,
pterodactyls flap across the arena, pellets are your homing ammunition, and
barriers circle the head until a pyramid rises at the end.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME velmarond-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "velmarond (= ${VELMAROND_DEBIAN_VERSION}), libegl1")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION
"headless harness of the Velmarond arcade game
velmarond-sim is the game without a window, frame for frame as it plays: it
replays recorded games, dumps the game's state, renders pictures and videos
offscreen, and checks the game's promises under a monkey that plays at random.
It is for those who work on the game, its tests and its recordings.")

set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/;/\\\\.git$;/build/;/build-;/out/")
include(CPack)
