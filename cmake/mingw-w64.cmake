# SPDX-License-Identifier: GPL-2.0-or-later
# Cross-building for 64-bit Windows with Debian's mingw-w64 (posix threads, for std::thread).
# PELLARINO_WINDOWS_PREFIX names the folder the Windows libraries were installed to by
# scripts/windows-deps.sh (while it builds them: a list of folders, one a library); it is
# searched before the compiler's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_ASM_NASM_COMPILER nasm)
if(NOT PELLARINO_WINDOWS_PREFIX AND DEFINED ENV{PELLARINO_WINDOWS_PREFIX})
  set(PELLARINO_WINDOWS_PREFIX "$ENV{PELLARINO_WINDOWS_PREFIX}")
endif()
# Try-compiles run in fresh projects; they must see the prefix as well.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PELLARINO_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH ${PELLARINO_WINDOWS_PREFIX} /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config looks at the Windows libraries only.
set(pkg_config_dirs ${PELLARINO_WINDOWS_PREFIX})
list(TRANSFORM pkg_config_dirs APPEND /lib/pkgconfig)
string(REPLACE ";" ":" pkg_config_dirs "${pkg_config_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${pkg_config_dirs}")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
