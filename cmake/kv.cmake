# kv_library(<name> [DEPS <targets>...] [PUBLIC_DEPS <targets>...])
# Builds every .cpp file of the calling folder (not subfolders) into one static
# library named kv_<name>; a folder with headers only becomes an interface library.
set(KV_WARNINGS -Wall -Wextra)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 14)
  # At -O3 these versions see overlapping copies inside std::string's operator+
  # that cannot happen, which would stop a plain Release build.
  list(APPEND KV_WARNINGS -Wno-restrict)
endif()
if(KV_WERROR)
  list(APPEND KV_WARNINGS -Werror)
endif()

function(kv_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(APPEND srcs ${ARG_SOURCES})
  if(srcs)
    add_library(kv_${name} STATIC ${srcs})
    target_include_directories(kv_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_compile_options(kv_${name} PRIVATE ${KV_WARNINGS})
    target_link_libraries(kv_${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(kv_${name} INTERFACE)
    target_include_directories(kv_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(kv_${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()
