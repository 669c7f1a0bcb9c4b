# SPDX-License-Identifier: GPL-2.0-or-later
# Each library of the program links only what its own link line names: core <- platform <-
# pictures, music <- ui. A static library shows a call past its line only once a program links
# it, and the game links every library, so each one is also linked on its own into a small
# program that takes every one of its objects: a call into a library it may not use fails there.
function(pellarino_room_check target)
  add_executable(${target}_room_check ${PROJECT_SOURCE_DIR}/cmake/RoomCheck.cpp)
  target_link_libraries(${target}_room_check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${target}>")
endfunction()
