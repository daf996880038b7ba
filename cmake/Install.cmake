# What `cmake --install` puts in place, and the Debian package built from the
# same rules by `cpack -G DEB`. Included at the end of the top CMakeLists.txt,
# once the game and the harness are defined.
include(GNUInstallDirs)

# Debian wants the documentation under the package's name, not the project's.
set(VELMAROND_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/velmarond)

install(TARGETS velmarond velmarond-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/velmarond.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The icons are the guide's face from the game's own welcome picture, cut by
# scripts/screenshots; each size goes where the desktop looks for it.
foreach(size 48 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/docs/icons/velmarond-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME velmarond.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/docs/man/velmarond.6 ${CMAKE_SOURCE_DIR}/docs/man/velmarond-sim.6
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# The package's copyright file in Debian's machine-readable form, made from
# LICENSE so that the two can never say different things. MIT is the licence
# that Debian calls Expat.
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
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE
              ${CMAKE_BINARY_DIR}/packaging/copyright
        DESTINATION ${VELMAROND_DOCDIR})

# The Debian package.
set(CPACK_PACKAGE_NAME velmarond)
if(PROJECT_VERSION)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
else()
  set(CPACK_PACKAGE_VERSION 0.1.0)
endif()
set(CPACK_PACKAGE_VENDOR "the Velmarond developers")
set(CPACK_PACKAGE_CONTACT "the Velmarond developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "first-person arcade game in a generated wireframe arena")
set(CPACK_PACKAGE_DESCRIPTION
"A small single-player 3D arcade game: a walk over a generated triangular arena
drawn in wireframe over dark solid faces. A talking head floats at its centre,
pterodactyls flap across the arena, pellets are your homing ammunition, and
barriers circle the head until a pyramid rises at the end.

The package also holds velmarond-sim, the same game headless, frame for frame:
it replays recorded games, renders pictures offscreen and checks the game's
promises under a monkey.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${CMAKE_SOURCE_DIR}/README.md)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# dpkg-shlibdeps names the libraries the binaries link (SDL2, libOpenGL,
# libpng, the C++ run time). SDL opens the GL and EGL libraries itself at run
# time, libGL for the game's window and libEGL for the harness's offscreen
# context, so no linker entry names them: they are listed by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libegl1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/;/\\\\.git$;/build/;/build-;/out/")
include(CPack)
