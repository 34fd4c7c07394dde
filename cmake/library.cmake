# The installed libraries: libquarvel.a and, on ELF platforms, libquarvel.so.1, both the
# engine with the C interface of include/quarvel/quarvel.h on top, exporting only quarvel_*.
# Installed in two components: `lib` (the shared library and its SONAME link) and `dev`
# (headers, static library, CMake package, quarvel.pc, the section 3 man page).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The header's version is the project's; a release that forgets one of them fails here.
file(STRINGS ${PROJECT_SOURCE_DIR}/include/quarvel/quarvel.h quarvel_header_version
     REGEX "^#define QUARVEL_VERSION_STRING ")
if(NOT quarvel_header_version MATCHES "\"${PROJECT_VERSION_MAJOR}\\.${PROJECT_VERSION_MINOR}\\.0\"")
  message(FATAL_ERROR "quarvel.h says ${quarvel_header_version}, the project ${PROJECT_VERSION}")
endif()
set(quarvel_library_version ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0)

if(CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
  set(quarvel_elf ON)
else()
  set(quarvel_elf OFF)
endif()

# One set of objects for both libraries: position-independent for the shared one, and
# without link-time optimisation, whose intermediate code a static library must not carry.
add_library(quarvel_library_objects OBJECT
  ${quarvel_engine_sources}
  ${quarvel_api_sources}
  ${quarvel_shared_sources}
)
target_include_directories(quarvel_library_objects PUBLIC src include)
target_compile_features(quarvel_library_objects PUBLIC cxx_std_17)
target_link_libraries(quarvel_library_objects PRIVATE quarvel_warnings)
set_target_properties(quarvel_library_objects PROPERTIES
  POSITION_INDEPENDENT_CODE ON
  INTERPROCEDURAL_OPTIMIZATION OFF
  INTERPROCEDURAL_OPTIMIZATION_RELEASE OFF
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)
# GCC gives inline variables a binding of their own (STB_GNU_UNIQUE) that stays global in
# an archive whatever is done to it; plain weak symbols can be made local.
target_compile_options(quarvel_library_objects PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)

set(quarvel_public_include
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
find_package(Threads REQUIRED)

add_library(quarvel_static STATIC $<TARGET_OBJECTS:quarvel_library_objects>)
target_include_directories(quarvel_static INTERFACE ${quarvel_public_include})
# A program that links the static library needs the C++ runtime: the C++ linker brings it,
# a C program linked with the C compiler names it. The threads are those the library starts:
# a large file's read-ahead and a long listing's writer.
target_link_libraries(quarvel_static INTERFACE Threads::Threads $<$<LINK_LANGUAGE:C>:stdc++> $<$<LINK_LANGUAGE:C>:m>)
set_target_properties(quarvel_static PROPERTIES OUTPUT_NAME quarvel EXPORT_NAME quarvel_static
                      LINKER_LANGUAGE CXX)
if(quarvel_elf)
  # Hidden is not enough for an archive: its members still define the engine's names as
  # globals, which would clash with a program's own. One relocatable object of all members,
  # with every symbol but quarvel_* made local (the engine's, and the C++ library's inline
  # ones that its headers give default visibility), leaves only the C interface global. The
  # compilers' version notes (.comment) go too: an archive has no use for them.
  find_program(QUARVEL_OBJCOPY NAMES ${CMAKE_OBJCOPY} objcopy REQUIRED)
  set(quarvel_combined ${CMAKE_CURRENT_BINARY_DIR}/quarvel_combined.o)
  add_custom_command(TARGET quarvel_static POST_BUILD
    COMMAND ${CMAKE_LINKER} -r -o ${quarvel_combined} $<TARGET_OBJECTS:quarvel_library_objects>
    COMMAND ${QUARVEL_OBJCOPY} --localize-hidden --wildcard --keep-global-symbol=quarvel_*
            --remove-section=.comment ${quarvel_combined}
    COMMAND ${CMAKE_COMMAND} -E remove $<TARGET_FILE:quarvel_static>
    COMMAND ${CMAKE_AR} qc $<TARGET_FILE:quarvel_static> ${quarvel_combined}
    COMMAND ${CMAKE_RANLIB} $<TARGET_FILE:quarvel_static>
    COMMAND_EXPAND_LISTS
    VERBATIM)
endif()
set(quarvel_installed_targets quarvel_static)

if(quarvel_elf)
  add_library(quarvel_shared SHARED $<TARGET_OBJECTS:quarvel_library_objects>)
  target_include_directories(quarvel_shared INTERFACE ${quarvel_public_include})
  set(quarvel_map ${PROJECT_SOURCE_DIR}/src/api/quarvel.map)
  target_link_options(quarvel_shared PRIVATE -Wl,--version-script=${quarvel_map})
  target_link_libraries(quarvel_shared PRIVATE Threads::Threads)
  if(NOT QUARVEL_SANITIZE)
    # Every name resolved now (a sanitizer's runtime comes with the program instead).
    target_link_options(quarvel_shared PRIVATE -Wl,--no-undefined)
  endif()
  set_target_properties(quarvel_shared PROPERTIES
    OUTPUT_NAME quarvel EXPORT_NAME quarvel LINKER_LANGUAGE CXX
    VERSION ${quarvel_library_version} SOVERSION ${PROJECT_VERSION_MAJOR}
    LINK_DEPENDS ${quarvel_map})
  list(APPEND quarvel_installed_targets quarvel_shared)
  add_library(quarvel::quarvel ALIAS quarvel_shared)
else()
  # Windows builds keep self-contained programs: a static library only.
  set_target_properties(quarvel_static PROPERTIES EXPORT_NAME quarvel)
  add_library(quarvel::quarvel ALIAS quarvel_static)
endif()
add_library(quarvel::quarvel_static ALIAS quarvel_static)

install(TARGETS ${quarvel_installed_targets} EXPORT quarvelTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT lib NAMELINK_COMPONENT dev
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT lib)
install(FILES include/quarvel/quarvel.h include/quarvel/quarvel.hpp DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quarvel
        COMPONENT dev)

set(quarvel_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/quarvel)
install(EXPORT quarvelTargets NAMESPACE quarvel:: DESTINATION ${quarvel_cmake_dir} COMPONENT dev)
configure_package_config_file(cmake/quarvelConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/quarvelConfig.cmake INSTALL_DESTINATION ${quarvel_cmake_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/quarvelConfigVersion.cmake
  VERSION ${quarvel_library_version} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/quarvelConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/quarvelConfigVersion.cmake
        DESTINATION ${quarvel_cmake_dir} COMPONENT dev)

# quarvel.pc finds its prefix from where it lies, so that any --prefix of cmake --install holds.
file(RELATIVE_PATH quarvel_pc_to_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" quarvel_pc_to_prefix "${quarvel_pc_to_prefix}")
configure_file(cmake/quarvel.pc.in ${CMAKE_CURRENT_BINARY_DIR}/quarvel.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/quarvel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT dev)

install(FILES man/quarvel.3 DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 COMPONENT dev)
