# SPDX-License-Identifier: MIT
# Packages of what the install rules install: `cpack -G DEB` in the build folder, or
# `cmake --build build --target package` (a .deb on Linux, a .zip for a Windows build).
set(CPACK_PACKAGE_NAME quarvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quarvel developers")
set(CPACK_PACKAGE_CONTACT "Quarvel developers <quarvel-dev@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "lexical analysis of XML and HTML files, one line per token")
# The long description, one line of the package's control file per list line.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Quarvel cuts XML and HTML files into tokens (tags, comments and the text"
  "between them) and writes one line per token, in a terse or a verbose layout,"
  "optionally with the input line number. It never gives up on malformed input,"
  "treats bytes as bytes and runs in constant memory, so it fits shell pipelines"
  "over anything from a snippet to a multi-gigabyte dump.")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
endif()

# Debian: quarvel_1.42_<architecture>.deb. The program links the C and C++ runtimes
# dynamically, as Debian's own programs do, so that their security fixes reach it; the
# run-time dependencies are worked out from the binary by dpkg-shlibdeps (package dpkg-dev).
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
