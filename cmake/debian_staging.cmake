# SPDX-License-Identifier: MIT
# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on the staged files of every package, before the
# packages are made: Debian wants man pages gzipped with `gzip -9n`, which an install into a
# prefix leaves as they are written.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
if(NOT CPACK_QUARVEL_GZIP)
  message(FATAL_ERROR "gzip is needed to compress the man pages of the Debian packages")
endif()
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
set(pages ${staged})
list(FILTER pages INCLUDE REGEX "/share/man/man[^/]*/[^/]+$")
list(FILTER pages EXCLUDE REGEX "\\.gz$")
foreach(page IN LISTS pages)
  if(NOT IS_SYMLINK "${page}")
    execute_process(COMMAND "${CPACK_QUARVEL_GZIP}" -9nf "${page}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "could not gzip ${page}")
    endif()
  endif()
endforeach()
