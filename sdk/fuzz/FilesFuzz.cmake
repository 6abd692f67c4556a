# Fuzz targets of firmware and update files, table-data replies, the
# self-service report's saved tables and Plexa's backup files. Each one's
# inputs are replayed in the test build under its sanitizers (the seed
# corpus and every kept finding); with -DVELORA_BUILD_FUZZ=ON they also
# build as libFuzzer targets.
set(fuzz_targets
  firmware_files FirmwareFilesFuzz.cpp tarkoemsdk_internal
  table_rows TableRowsFuzz.cpp tarkoemsdk_internal
  selfservice SelfServiceFuzz.cpp tarkoemsdk_internal
  plexa PlexaFuzz.cpp Plexa)
while(fuzz_targets)
  list(POP_FRONT fuzz_targets name source lib)
  if(VELORA_BUILD_TESTS)
    add_executable(sdk_fuzz_replay_${name} FuzzReplay.cpp ${source})
    target_link_libraries(sdk_fuzz_replay_${name} PRIVATE ${lib})
    set_target_properties(sdk_fuzz_replay_${name} PROPERTIES AUTOMOC OFF)
    add_test(NAME sdk_fuzz_replay_${name}
      COMMAND sdk_fuzz_replay_${name} ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name}
        ${CMAKE_CURRENT_SOURCE_DIR}/regressions/${name})
    set_tests_properties(sdk_fuzz_replay_${name} PROPERTIES LABELS sdk)
  endif()
  if(COMMAND velora_add_fuzz)
    velora_add_fuzz(fuzz_sdk_${name} SOURCES ${source} LIBS ${lib}
      CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name} LABEL sdk)
  endif()
endwhile()
