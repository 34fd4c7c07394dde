# The C library's sources and its CPU levels, from src/library_sources.txt (which the Node
# and Python builds read too). Sets
#   quarvel_engine_sources  the engine's files, with those of the levels this target takes
#   quarvel_api_sources     the C interface's files
#   quarvel_shared_sources  the files of src/common that the library builds in too
# gives each level's file its compiler flag, and defines the level's definition for every file.
# quarvel_level_sources holds the level files taken, for builds that list sources elsewhere
# (source properties hold per folder).
set(quarvel_sources_list ${PROJECT_SOURCE_DIR}/src/library_sources.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${quarvel_sources_list})
file(STRINGS ${quarvel_sources_list} quarvel_source_lines REGEX "^[a-z]")

# The names the list uses for this target: the processor in lower case, and the system.
string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" quarvel_processor)
if(WIN32)
  set(quarvel_system windows)
else()
  string(TOLOWER "${CMAKE_SYSTEM_NAME}" quarvel_system)
endif()

set(quarvel_engine_sources)
set(quarvel_api_sources)
set(quarvel_shared_sources)
set(quarvel_level_sources)
set(quarvel_level_flags)
foreach(line IN LISTS quarvel_source_lines)
  string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
  list(GET fields 0 part)
  if(part STREQUAL "engine")
    list(GET fields 1 file)
    list(APPEND quarvel_engine_sources ${file})
  elseif(part STREQUAL "api")
    list(GET fields 1 file)
    list(APPEND quarvel_api_sources ${file})
  elseif(part STREQUAL "shared")
    list(GET fields 1 file)
    list(APPEND quarvel_shared_sources ${file})
  elseif(part STREQUAL "level")
    list(GET fields 2 file)
    list(GET fields 3 processors)
    list(GET fields 4 except)
    list(GET fields 5 flag)
    list(GET fields 6 definition)
    string(REPLACE "," ";" processors "${processors}")
    string(REPLACE "," ";" except "${except}")
    # The flags are those of GCC and Clang.
    if(NOT QUARVEL_NO_SIMD AND quarvel_processor IN_LIST processors AND NOT quarvel_system IN_LIST except
       AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
      list(APPEND quarvel_engine_sources ${file})
      list(APPEND quarvel_level_sources ${file})
      set_source_files_properties(${file} PROPERTIES COMPILE_OPTIONS "${flag}")
      add_compile_definitions(${definition})
    endif()
  else()
    message(FATAL_ERROR "src/library_sources.txt: a line of no known part: ${line}")
  endif()
endforeach()
