# Removes the files the last install wrote, as listed in MANIFEST, where
# they were written: under the DESTDIR and prefix recorded with it (the
# record beside the manifest). A DESTDIR or prefix given now that differs
# from the recorded one is refused, never guessed at. Then the folders that
# install made are removed when that leaves them empty; a folder that was
# there before it (shared with other programs) always stays.
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "nothing to uninstall: ${MANIFEST} is missing (run the install first)")
endif()
string(REGEX REPLACE "install_manifest([^/]*)\\.txt$" "install_record\\1.cmake" record "${MANIFEST}")
if(NOT EXISTS "${record}")
  message(FATAL_ERROR "nothing uninstalled: ${record} is missing, so where the install wrote is not known "
                      "(install again, then uninstall)")
endif()
include("${record}")
# Given now: DESTDIR or KV_UNINSTALL_DESTDIR (an absolute path), and
# KV_UNINSTALL_PREFIX; either, when given, must be the recorded one.
set(destdir "${KV_RECORDED_DESTDIR}")
if(DEFINED ENV{KV_UNINSTALL_DESTDIR})
  set(given "$ENV{KV_UNINSTALL_DESTDIR}")
elseif(DEFINED ENV{DESTDIR})
  set(given "$ENV{DESTDIR}")
endif()
if(DEFINED given)
  if(NOT given STREQUAL "" AND NOT KV_RECORDED_DESTDIR STREQUAL "")
    file(REAL_PATH "${given}" given_real)
    file(REAL_PATH "${KV_RECORDED_DESTDIR}" recorded_real)
  else()
    set(given_real "${given}")
    set(recorded_real "${KV_RECORDED_DESTDIR}")
  endif()
  if(NOT given_real STREQUAL recorded_real)
    message(FATAL_ERROR "nothing uninstalled: the last install went to DESTDIR='${KV_RECORDED_DESTDIR}', "
                        "not DESTDIR='${given}'")
  endif()
endif()
if(DEFINED ENV{KV_UNINSTALL_PREFIX} AND NOT "$ENV{KV_UNINSTALL_PREFIX}" STREQUAL KV_RECORDED_PREFIX)
  message(FATAL_ERROR "nothing uninstalled: the last install went to PREFIX='${KV_RECORDED_PREFIX}', "
                      "not PREFIX='$ENV{KV_UNINSTALL_PREFIX}'")
endif()
file(STRINGS "${MANIFEST}" files)
foreach(listed IN LISTS files)
  set(file "${destdir}${listed}")
  if(IS_SYMLINK "${file}" OR EXISTS "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
  else()
    message(STATUS "Already gone: ${file}")
  endif()
endforeach()
# Deepest first, so that a folder emptied by removing its own folders goes too.
list(SORT KV_RECORDED_FOLDERS ORDER DESCENDING)
foreach(folder IN LISTS KV_RECORDED_FOLDERS)
  set(path "${destdir}${folder}")
  file(GLOB left "${path}/*" "${path}/.*")
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}" AND NOT left)
    message(STATUS "Removing ${path}")
    file(REMOVE "${path}")
    file(REMOVE_RECURSE "${path}")
  endif()
endforeach()
