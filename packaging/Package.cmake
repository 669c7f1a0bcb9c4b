# SPDX-License-Identifier: GPL-2.0-or-later
# A .deb for Debian 12 and its derivatives: `cpack --config build/CPackConfig.cmake` or
# scripts/package.sh.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pellarino)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Arvelstad)
set(CPACK_PACKAGE_CONTACT "Arvelstad <pellarino@arvelstad.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "memory card game with picture pairs for children")
set(CPACK_PACKAGE_DESCRIPTION "Pellarino is a picture-pair memory card game for children, played by
one person in a desktop window, with a German user interface. The cards
lie face down in a grid of up to 50 x 45; a matching pair leaves the
board. Parents fill the game with their own photos in the built-in
picture list editor.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://github.com/arvelstad/pellarino")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the linker does not see: the X11 platform plugin, the TIFF and WebP readers, libheif
# (loaded when the first HEIC or AVIF picture is read), SDL2_mixer and SDL2 (loaded by the thread
# that opens the title music; 2.6 and 2.24 bring the functions the program takes from them), Qt's
# German texts, and the fonts of the layout and of the metafile converter. Nothing else is used
# at run time (the emoji font only serves making the sample pictures), so nothing is recommended.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-image-formats-plugins, libheif1 (>= 1.15), libsdl2-mixer-2.0-0 (>= 2.6), libsdl2-2.0-0 (>= 2.24), qt6-translations-l10n, fonts-liberation, fonts-urw-base35")

# Debian wants a machine-readable copyright file and a compressed changelog in the doc folder.
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright ${CMAKE_BINARY_DIR}/packaging/copyright COPYONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND gzip -9nf -k ${CMAKE_BINARY_DIR}/packaging/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog)
add_custom_target(package_doc ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pellarino)

# Debian keeps games in /usr/games: the package moves the launcher there (it finds the game
# relative to its own folder, which lies at the same depth).
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianGamesFolder.cmake)

include(CPack)
