# SPDX-License-Identifier: GPL-2.0-or-later
# The folder a parent unpacks on Windows: Pellarino.exe at the top, the game with its libraries
# in Programm\, the sample game folder in Beispiel\, the licences in Lizenzen\. `cmake --install`
# lays it out, `cpack` (scripts/package-windows.sh) makes pellarino-<version>-windows-x64.zip.
# The build tree gets the same libraries beside its programs, so the game and the tests run
# from there under Wine.
set(win_prefix ${PELLARINO_WINDOWS_PREFIX})
set(win_runtime_dirs /usr/lib/gcc/x86_64-w64-mingw32/12-posix /usr/x86_64-w64-mingw32/lib)
set(win_libraries)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll libssp-0.dll)
  find_file(win_${dll} ${dll} PATHS ${win_runtime_dirs} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  list(APPEND win_libraries ${win_${dll}})
endforeach()
# Qt, libjpeg, the music, the TIFF and WebP readers' libraries, and libheif with dav1d for AVIF.
foreach(dll Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll libjpeg-62.dll SDL2.dll SDL2_mixer.dll
            libtiff.dll libzlib1.dll libwebp.dll libwebpdemux.dll libwebpmux.dll libheif.dll libdav1d.dll)
  list(APPEND win_libraries ${win_prefix}/bin/${dll})
endforeach()
# Qt's plugins: the Windows platform, the native look, and the readers of GIF, icons, TIFF and
# WebP (PNG and BMP are Qt's own).
set(win_plugins platforms/qwindows.dll styles/qwindowsvistastyle.dll imageformats/qgif.dll imageformats/qico.dll
                imageformats/qtiff.dll imageformats/qwebp.dll)
# Qt's German texts: the translation files are the same on every system, Debian's fit this Qt.
set(win_translations /usr/share/qt6/translations/qtbase_de.qm)
# Where Qt finds its plugins and texts: relative to the program.
set(win_qt_conf ${PROJECT_BINARY_DIR}/packaging/qt.conf)
file(WRITE ${win_qt_conf} "[Paths]\nPrefix = .\nPlugins = .\nTranslations = translations\n")

set(build_bin ${PROJECT_BINARY_DIR}/src/app)
file(COPY ${win_libraries} ${win_qt_conf} DESTINATION ${build_bin})
foreach(plugin ${win_plugins} platforms/qoffscreen.dll)
  get_filename_component(folder ${plugin} DIRECTORY)
  file(COPY ${win_prefix}/plugins/${plugin} DESTINATION ${build_bin}/${folder})
endforeach()
file(COPY ${win_translations} DESTINATION ${build_bin}/translations)
set_target_properties(pellarino pellarino_launcher PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${build_bin})

install(TARGETS pellarino_launcher RUNTIME DESTINATION .)
install(TARGETS pellarino pellarino-metafile pellarino-decoder RUNTIME DESTINATION Programm)
install(FILES ${win_libraries} ${win_qt_conf} DESTINATION Programm)
foreach(plugin ${win_plugins})
  get_filename_component(folder ${plugin} DIRECTORY)
  install(FILES ${win_prefix}/plugins/${plugin} DESTINATION Programm/${folder})
endforeach()
install(FILES ${win_translations} DESTINATION Programm/translations)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION Beispiel)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION Lizenzen RENAME Pellarino.txt)
install(DIRECTORY ${win_prefix}/licenses/ DESTINATION Lizenzen)
# The plain list of the components, their exact Debian source versions (as windows-deps.sh
# builds them), their licences and the files each covers; with Windows' line ends.
execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/windows-deps.sh --versions
                OUTPUT_VARIABLE win_versions COMMAND_ERROR_IS_FATAL ANY)
file(READ ${PROJECT_SOURCE_DIR}/packaging/windows/Lizenzliste.txt.in win_licence_list)
string(REPLACE "\n" ";" win_versions "${win_versions}")
foreach(line ${win_versions})
  string(REPLACE " " ";" parts "${line}")
  list(GET parts 0 package)
  list(GET parts 1 version)
  string(REPLACE "@${package}@" "${version}" win_licence_list "${win_licence_list}")
endforeach()
string(REPLACE "@version@" "${PROJECT_VERSION}" win_licence_list "${win_licence_list}")
if(win_licence_list MATCHES "@[a-z0-9-]+@")
  message(FATAL_ERROR "packaging/windows/Lizenzliste.txt.in names a package windows-deps.sh does not build: ${CMAKE_MATCH_0}")
endif()
string(REPLACE "\n" "\r\n" win_licence_list "${win_licence_list}")
file(WRITE ${PROJECT_BINARY_DIR}/packaging/Liste.txt "${win_licence_list}")
install(FILES ${PROJECT_BINARY_DIR}/packaging/Liste.txt DESTINATION Lizenzen)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME pellarino)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Arvelstad)
set(CPACK_PACKAGE_FILE_NAME pellarino-${PROJECT_VERSION}-windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
