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

if(VELORA_SANITIZE)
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
