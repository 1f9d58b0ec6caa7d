# Removes what one `cmake --install` wrote, as its manifest lists it, with
# the same prefix and the same DESTDIR in the environment as the install had:
#
#     DESTDIR=STAGE cmake -D MANIFEST=BUILD/install_manifest.txt -D PREFIX=PREFIX -P cmake/uninstall.cmake
#
# The manifest names the files as they are seen under PREFIX, without the
# DESTDIR they were staged in. A manifest naming a file outside PREFIX is
# another install's, and then nothing is removed. Folders left empty go too:
# the game's own (share/gyrelle/, share/doc/gyrelle/) always, and with a
# DESTDIR every one up to it, a staging tree being this install's alone; the
# folders a real prefix shares with other programs (bin/, share/applications/,
# the icon theme's) stay.
cmake_minimum_required(VERSION 3.25)

if(NOT MANIFEST OR NOT PREFIX)
  message(FATAL_ERROR "usage: [DESTDIR=STAGE] cmake -D MANIFEST=BUILD/install_manifest.txt -D PREFIX=PREFIX "
    "-P cmake/uninstall.cmake")
endif()
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "${MANIFEST} is missing: nothing is known to have been installed from that build")
endif()

# Paths as the install wrote them: absolute, with no trailing slash, the
# stage empty when it is the root itself.
function(gyrelle_plain_path var value)
  cmake_path(ABSOLUTE_PATH value NORMALIZE)
  string(REGEX REPLACE "/+$" "" value "${value}")
  set(${var} "${value}" PARENT_SCOPE)
endfunction()

gyrelle_plain_path(prefix "${PREFIX}")
set(stage "")
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  gyrelle_plain_path(stage "$ENV{DESTDIR}")
endif()

file(STRINGS "${MANIFEST}" installed)
foreach(file IN LISTS installed)
  cmake_path(IS_PREFIX prefix "${file}" NORMALIZE inside)
  if(NOT inside)
    message(FATAL_ERROR "${MANIFEST} names ${file}, outside ${prefix}: it is the manifest of an install to "
      "another prefix, so nothing was removed (give that install's PREFIX)")
  endif()
endforeach()

# Whether the folder `dir` (under the stage) may go once it is empty.
function(gyrelle_may_prune dir out)
  if(stage)
    cmake_path(IS_PREFIX stage "${dir}" inside)
    if(inside AND NOT dir STREQUAL stage)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endif()
  cmake_path(IS_PREFIX prefix "${dir}" inside)
  cmake_path(RELATIVE_PATH dir BASE_DIRECTORY "${prefix}" OUTPUT_VARIABLE relative)
  if(inside AND "/${relative}/" MATCHES "/gyrelle/")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

foreach(file IN LISTS installed)
  set(path "${stage}${file}")
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    file(REMOVE "${path}")
    message(STATUS "Removed: ${path}")
  endif()
  cmake_path(GET path PARENT_PATH dir)
  while(IS_DIRECTORY "${dir}" AND NOT IS_SYMLINK "${dir}")
    file(GLOB left LIST_DIRECTORIES true "${dir}/*" "${dir}/.*")
    gyrelle_may_prune("${dir}" may)
    if(left OR NOT may)
      break()
    endif()
    file(REMOVE_RECURSE "${dir}")
    cmake_path(GET dir PARENT_PATH dir)
  endwhile()
endforeach()
