# Build options shared by every target of the project.
option(KORVELD_BUILD_TESTS "Build the test programs" ON)
option(KORVELD_BUILD_BENCH "Build the benchmarks" ON)
option(KORVELD_INSTALL_DOCS "Install the README and the examples into share/doc/korveld" ON)
option(KORVELD_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(KORVELD_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
option(KORVELD_WERROR "Stricter warnings (-Wpedantic -Wshadow -Wconversion), and every warning an error" OFF)

# Every target of ours compiles clean with these on.
add_library(korveld_warnings INTERFACE)
target_compile_options(korveld_warnings INTERFACE -Wall -Wextra)
# KORVELD_WERROR (the CI build) adds the stricter set and stops at the first
# warning. -Wconversion means the same in both compilers: value-changing
# conversions. Clang's also includes the int-to-size_t sign changes of every
# container index, which GCC's leaves to -Wsign-conversion in C++; those stay off.
if(KORVELD_WERROR)
  target_compile_options(korveld_warnings INTERFACE -Wpedantic -Wshadow -Wconversion -Werror)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(korveld_warnings INTERFACE -Wno-sign-conversion)
  endif()
endif()

if(KORVELD_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# A library of the project: sources listed by the caller, LINKS the layers
# below it. Its one include root is a directory of the build tree that holds
# a link named after the layer to the layer's source folder
# (build/include/dos/dos -> <source>/dos), so headers are included as
# "layer/name.h" and a library and what links it see its own layer and the
# layers it links, nothing else: an include of a layer above fails to
# compile. The source root is on no include path. Links rather than a
# PUBLIC/PRIVATE split of include directories: a layer's headers and
# sources share its folder, and a split would need every header moved into
# an include/ folder of its own.
function(korveld_layer_root root)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" layer "${folder}")
  set(dir ${CMAKE_BINARY_DIR}/include/${layer})
  set(points "")
  if(IS_SYMLINK ${dir}/${layer})
    file(READ_SYMLINK ${dir}/${layer} points)
  endif()
  if(NOT points STREQUAL ${PROJECT_SOURCE_DIR}/${layer})
    file(REMOVE ${dir}/${layer})
    file(MAKE_DIRECTORY ${dir})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${layer} ${dir}/${layer} SYMBOLIC)
  endif()
  set(${root} ${dir} PARENT_SCOPE)
endfunction()

function(korveld_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  korveld_layer_root(root)
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE korveld_warnings)
  set_property(GLOBAL APPEND PROPERTY KORVELD_LIBRARIES ${name})
endfunction()

# The number headers that msgc writes from msgbase/texts/korveld.msgs (rules
# in tools/CMakeLists.txt) lie in the build tree, one include root per layer:
# <layer>/message_numbers.h below ${KORVELD_GENERATED_DIR}/<layer>. A library
# that holds one puts its root on its include path and waits for msgc.
set(KORVELD_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
function(korveld_message_numbers name)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_include_directories(${name} PUBLIC ${KORVELD_GENERATED_DIR}/${folder})
  add_dependencies(${name} korveld_message_numbers)
endfunction()

# The fuzz build (clang only): every library is instrumented for coverage, and
# each fuzz target links libFuzzer's driver.
if(KORVELD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KORVELD_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  # The first undefined behaviour stops the target, as a crash does.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()
