# SPDX-License-Identifier: MIT
# Packages of what the install rules install: `cpack -G DEB` in the build folder, or
# `cmake --build build --target package` (Debian packages on Linux, a .zip for a Windows
# build), and `--target package_source` for the source tarball.
#
# Included last by the top-level CMakeLists.txt, after every install rule: the Debian
# packages are made from the install components that exist by then.
#
# Install components and the Debian package each becomes:
#   program   quarvel           the programs, their man pages, the user README
#   cluster   quarvel-cluster   the cluster scripts under share/quarvel/cluster/ (Architecture all)
#   lib       libquarvel1       the shared library: the file with its SONAME libquarvel.so.1
#                               (install(TARGETS ... LIBRARY COMPONENT lib NAMELINK_COMPONENT dev))
#   dev       libquarvel-dev    headers, the static library, the libquarvel.so namelink, the
#                               CMake package, quarvel.pc and the section-3 man page
#   python    python3-quarvel   the Python package quarvel (bindings/python), for Debian's
#                               python3: configure with the prefix /usr
# A component without install rules makes no package, so each part of the project brings
# its package along with its install rules. Each package gets share/doc/PACKAGE/copyright
# and changelog.gz from packaging/debian/, and its man pages gzipped, from this file.
#
# What lintian needs of the install rules, so that every package passes without errors:
#   - the shared library's SOVERSION is 1, matching the package name libquarvel1;
#   - the installed static library holds machine code: whole-program optimisation leaves
#     only compiler bytecode in it (no-code-sections), so build it with
#     INTERPROCEDURAL_OPTIMIZATION_RELEASE OFF or -ffat-lto-objects;
#   - scripts are installed with install(PROGRAMS), so that they are executable.
#
# Lintian tags left in place, and why:
#   W maintscript-calls-ldconfig [postinst], [postrm] (libquarvel1): CPack writes a postinst
#     and a postrm that run ldconfig for any package with a library in /usr/lib, and has
#     no switch to leave them out; scripts of our own in their place would be empty
#     (maintainer-script-empty). The call repeats what the trigger does, and does no harm.
#   I hardening-no-bindnow, hardening-no-fortify-functions: Debian's own builds add
#     -Wl,-z,now and -D_FORTIFY_SOURCE; this build keeps the flags its speed was measured
#     with. I binary-has-unneeded-section .comment: CPack strips with plain `strip`.
#   I no-symbols-control-file (libquarvel1): the shlibs file gives the dependency.
# .ci/package.sh fails on any lintian error, and on any warning not named here.

set(CPACK_PACKAGE_NAME quarvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quarvel developers")
set(CPACK_PACKAGE_CONTACT "Quarvel developers <quarvel-dev@example.org>")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
endif()

# --- The components ---------------------------------------------------------------------

set(quarvel_known_components program cluster lib dev python)
set(quarvel_package_program quarvel)
set(quarvel_package_cluster quarvel-cluster)
set(quarvel_package_lib libquarvel1)
set(quarvel_package_dev libquarvel-dev)
set(quarvel_package_python python3-quarvel)

get_cmake_property(quarvel_components COMPONENTS)
set(CPACK_COMPONENTS_ALL "")
foreach(component IN LISTS quarvel_known_components)
  if(component IN_LIST quarvel_components)
    list(APPEND CPACK_COMPONENTS_ALL ${component})
  endif()
endforeach()
# An install rule without COMPONENT (or with a new one) would be left out of every package.
foreach(component IN LISTS quarvel_components)
  if(NOT component IN_LIST quarvel_known_components)
    message(WARNING "install component '${component}' belongs to no Debian package; "
                    "give its install rules one of: ${quarvel_known_components}")
  endif()
endforeach()

# --- The Debian files of every package: copyright and changelog.gz ----------------------

# Debian wants both in share/doc/PACKAGE/, the changelog compressed with `gzip -9n` (no
# name or time stamp, so that the same sources make the same package). The program's go
# into every install, beside its README; the others' only into their packages.
find_program(QUARVEL_GZIP gzip)
set(quarvel_debian_dir ${PROJECT_SOURCE_DIR}/packaging/debian)
if(QUARVEL_GZIP AND NOT WIN32)
  set(quarvel_changelog_gz ${PROJECT_BINARY_DIR}/debian/changelog.gz)
  add_custom_command(OUTPUT ${quarvel_changelog_gz}
    COMMAND ${CMAKE_COMMAND} -E copy ${quarvel_debian_dir}/changelog ${PROJECT_BINARY_DIR}/debian/changelog
    COMMAND ${QUARVEL_GZIP} -9nf ${PROJECT_BINARY_DIR}/debian/changelog
    DEPENDS ${quarvel_debian_dir}/changelog
    COMMENT "Compressing the Debian changelog"
    VERBATIM)
  add_custom_target(quarvel_debian_changelog ALL DEPENDS ${quarvel_changelog_gz})
  foreach(component IN LISTS CPACK_COMPONENTS_ALL)
    set(only_in_package EXCLUDE_FROM_ALL)
    if(component STREQUAL program)
      set(only_in_package "")
    endif()
    install(FILES ${quarvel_debian_dir}/copyright ${quarvel_changelog_gz}
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${quarvel_package_${component}}
            COMPONENT ${component} ${only_in_package})
  endforeach()
else()
  # A Windows zip (or a machine without gzip) carries the licence as it is.
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT program)
endif()

# The version the changelog's latest entry names is the version of the packages.
file(STRINGS ${quarvel_debian_dir}/changelog quarvel_changelog_head LIMIT_COUNT 1)
if(NOT quarvel_changelog_head MATCHES "^quarvel \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/debian/changelog starts with '${quarvel_changelog_head}'; "
                      "its latest entry must be for version ${PROJECT_VERSION}")
endif()

# --- Debian packages --------------------------------------------------------------------

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING IGNORE)        # one package per component
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)      # quarvel_1.42_amd64.deb, quarvel-cluster_1.42_all.deb
set(CPACK_DEBIAN_PACKAGE_SOURCE quarvel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Man pages are installed as they are written and gzipped in the packages only.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_staging.cmake)
set(CPACK_QUARVEL_GZIP ${QUARVEL_GZIP})

# Each package's description: the synopsis, then the long description, one control-file
# line per list item.
set(quarvel_about
  "Quarvel cuts XML and HTML files into tokens (tags, comments and the text"
  "between them) and writes one line per token, in a terse or a verbose layout,"
  "optionally with the input line number. It never gives up on malformed input,"
  "treats bytes as bytes and runs in constant memory, so it fits shell pipelines"
  "over anything from a snippet to a multi-gigabyte dump.")

# The programs link the C library dynamically, so that its security fixes reach them; their
# run-time dependencies are worked out by dpkg-shlibdeps (package dpkg-dev).
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME quarvel)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SHLIBDEPS ON)
string(JOIN "\n" CPACK_DEBIAN_PROGRAM_DESCRIPTION
  "lexical analysis of XML and HTML files, one line per token"
  ${quarvel_about}
  "quarvel-join turns a listing back into the document."
  "quarvel-attrs lists the attributes of start tags."
  "quarvel-text writes the text a reader sees in HTML pages.")

set(CPACK_DEBIAN_CLUSTER_PACKAGE_NAME quarvel-cluster)
set(CPACK_DEBIAN_CLUSTER_PACKAGE_SECTION text)
set(CPACK_DEBIAN_CLUSTER_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_CLUSTER_PACKAGE_DEPENDS "quarvel, python3")
set(CPACK_DEBIAN_CLUSTER_PACKAGE_SUGGESTS "python3-distributed, slurm-client")
string(JOIN "\n" CPACK_DEBIAN_CLUSTER_DESCRIPTION
  "run Quarvel over many files on a Slurm or Dask cluster"
  ${quarvel_about}
  "This package holds a Slurm batch script for job arrays and a Dask script,"
  "which list a file of input paths into a tree of listings that mirrors the"
  "inputs, resumably, with every failed path reported.")

# The shared library. Its shlibs file is made from its SONAME, and the ldconfig trigger
# refreshes the linker cache once per dpkg run.
set(CPACK_DEBIAN_LIB_PACKAGE_NAME libquarvel1)
set(CPACK_DEBIAN_LIB_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIB_PACKAGE_SHLIBDEPS ON)
# CPack reads the shlibs switch for all packages at once; only libquarvel1 holds a shared
# library, so only its package gets a shlibs file.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_LIB_PACKAGE_CONTROL_EXTRA ${quarvel_debian_dir}/libquarvel1/triggers)
string(JOIN "\n" CPACK_DEBIAN_LIB_DESCRIPTION
  "XML and HTML token reader library"
  ${quarvel_about}
  "This package holds the shared library, with a C interface.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libquarvel-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libquarvel1 (= ${PROJECT_VERSION})")
string(JOIN "\n" CPACK_DEBIAN_DEV_DESCRIPTION
  "XML and HTML token reader library - development files"
  ${quarvel_about}
  "This package holds the headers, the static library, the CMake package,"
  "the pkg-config file and the manual page quarvel(3).")

# The Python package: the extension module is built for one Python version (its file name
# says which), hence the bounds on python3. The shared library's dependency is named here:
# dpkg-shlibdeps is told the build folder holds a library of ours, and gives libc's only.
if(python IN_LIST CPACK_COMPONENTS_ALL)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-quarvel)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})
  math(EXPR quarvel_python_next "${quarvel_python_minor} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
      "libquarvel1 (= ${PROJECT_VERSION}), python3 (>= 3.${quarvel_python_minor}~), python3 (<< 3.${quarvel_python_next})")
  string(JOIN "\n" CPACK_DEBIAN_PYTHON_DESCRIPTION
    "XML and HTML token reader for Python 3"
    ${quarvel_about}
    "This package holds the Python module quarvel: an iterator of tokens with their"
    "lines, byte offsets and columns, and the listings of the quarvel program.")
endif()

# --- The source tarball: quarvel-1.42.tar.gz and quarvel-1.42.tar.gz.sha256 --------------

# `cmake --build build --target package_source`. It holds what a clean clone holds: the
# folders that .gitignore names (builds, the benchmark corpus) are left out, and so are the
# build folder itself and editor files.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME quarvel-${PROJECT_VERSION})
string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" quarvel_source_re "${PROJECT_SOURCE_DIR}")
string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" quarvel_binary_re "${PROJECT_BINARY_DIR}")
set(CPACK_SOURCE_IGNORE_FILES
  "/\\.git/" "/\\.git$" "^${quarvel_source_re}/(build[^/]*|out|corpus)/" "^${quarvel_binary_re}/"
  "/bench/results/quick" "\\.swp$" "~$" "/__pycache__/"
  # What the bindings' own builds leave in a checkout (their .gitignore files).
  "^${quarvel_source_re}/bindings/node/(build|node_modules|vendor|prebuilds)/" "^${quarvel_source_re}/bindings/node/.*\\.tgz$"
  "^${quarvel_source_re}/bindings/python/(build|dist|vendor)/" "\\.egg-info/")
# A SHA-256 file beside every package made, the tarball's included.
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_VERBATIM_VARIABLES ON)

include(CPack)
