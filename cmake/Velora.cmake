# Build conventions shared by every folder.

find_program(VELORA_CCACHE ccache)
if(VELORA_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${VELORA_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${VELORA_CCACHE})
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
# The test build (and so CI) turns every warning of our code into an error.
option(VELORA_WERROR "Treat compiler warnings as errors" OFF)
if(VELORA_WERROR)
  add_compile_options(-Werror)
endif()

if(VELORA_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VELORA_BUILD_FUZZ needs clang: -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
  endif()
  # Everything is instrumented for coverage; each target links the fuzzer.
  add_compile_options(-fsanitize=fuzzer-no-link)
  if(NOT VELORA_SANITIZE)
    set(VELORA_SANITIZE ON)
  endif()
endif()

if(VELORA_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(VELORA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

add_compile_definitions(VELORA_VERSION_TEXT="${PROJECT_VERSION}")

# Adds every subfolder of the current folder that has a CMakeLists.txt.
function(velora_add_subfolders)
  file(GLOB entries LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(entry ${entries})
    if(IS_DIRECTORY ${entry} AND EXISTS ${entry}/CMakeLists.txt)
      add_subdirectory(${entry})
    endif()
  endforeach()
endfunction()

# velora_add_gtest(<target> LABEL <label> SOURCES ... [LIBS ...] [GUI] [PLAIN] [CORE] [ENV ...] [PREFIX <text>]
#                  [LOCK <resource>])
#   One GoogleTest binary; every test case becomes a ctest entry carrying the
#   subsystem label, so `ctest -L core` runs just that subsystem.
#   PLAIN: GoogleTest's own main and no Qt (SDK, transports, engines).
#   CORE: a QCoreApplication main and the database test kit, no Qt Widgets.
#   GUI: the test shows Qt widgets on the offscreen platform; leak detection
#   is off there because the platform plugins keep allocations until exit.
#   PREFIX: put before every test name, so `ctest -R` can pick a group.
#   LOCK: a resource the cases use one at a time (ctest RESOURCE_LOCK), such
#   as "libreoffice" for the conversions of the office test kit.
function(velora_add_gtest target)
  cmake_parse_arguments(T "GUI;PLAIN;CORE" "LABEL;PREFIX;LOCK" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${target} ${T_SOURCES})
  if(T_PLAIN)
    target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
  elseif(T_CORE)
    target_link_libraries(${target} PRIVATE ${T_LIBS} velora_testkit_core_main GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${target} PRIVATE ${T_LIBS} velora_testkit_main GTest::gtest GTest::gmock)
  endif()
  # use_tls=0: the leak checker's walk over thread-local blocks crashes on the
  # database client's (depending only on the memory layout, such as the length
  # of the working folder); without it a block seen only from thread-local
  # storage is reported, never hidden (lsan.supp lists the system ones).
  set(env "QT_QPA_PLATFORM=offscreen"
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/testing/lsan.supp:print_suppressions=0:use_tls=0" ${T_ENV})
  if(T_GUI)
    list(APPEND env "ASAN_OPTIONS=detect_leaks=0")
  endif()
  # Test cases are read from the sources, so their properties are set here
  # directly (one process per test case).
  gtest_add_tests(TARGET ${target} SOURCES ${T_SOURCES} TEST_PREFIX "${T_PREFIX}" TEST_LIST cases)
  set_tests_properties(${cases} PROPERTIES LABELS "${T_LABEL}" ENVIRONMENT "${env}" TIMEOUT 300)
  if(T_LOCK)
    set_tests_properties(${cases} PROPERTIES RESOURCE_LOCK "${T_LOCK}")
  endif()
endfunction()

# velora_add_fuzz(<target> SOURCES ... [LIBS ...] CORPUS <folder>... LABEL <label> [RUNS <n>] [MAX_LEN <n>])
#   A libFuzzer target for a parser of bytes from a terminal or a file, built
#   with VELORA_BUILD_FUZZ (clang), and a test that replays its seed corpus
#   (checked in under CORPUS: the seeds, and kept findings) and then runs it
#   for RUNS more inputs (20000).
#   The calling folder is on its include path.
#   New inputs land in the build folder, never in the sources. By hand:
#     build/fuzz/bin/<target> -max_total_time=600 build/fuzz/fuzz-corpus/<target> <CORPUS>
function(velora_add_fuzz target)
  if(NOT VELORA_BUILD_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "LABEL;RUNS;MAX_LEN" "SOURCES;LIBS;CORPUS" ${ARGN})
  if(NOT F_RUNS)
    set(F_RUNS 20000)
  endif()
  if(NOT F_MAX_LEN)
    set(F_MAX_LEN 4096)
  endif()
  add_executable(${target} ${F_SOURCES})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${F_LIBS})
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
  set(work ${CMAKE_BINARY_DIR}/fuzz-corpus/${target})
  file(MAKE_DIRECTORY ${work})
  add_test(NAME fuzz.${target}
    COMMAND ${target} -runs=${F_RUNS} -seed=1 -max_len=${F_MAX_LEN} -timeout=60 -print_final_stats=1
      ${work} ${F_CORPUS})
  set_tests_properties(fuzz.${target} PROPERTIES LABELS "fuzz;${F_LABEL}" TIMEOUT 600
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1")
endfunction()
