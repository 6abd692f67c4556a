# Fuzz targets of the record decoders of users, logs and door access
# (VELORA_BUILD_FUZZ); included from sdk/.
set(fz ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
# Each input builds the user indexes: fewer runs keep the replay short.
velora_add_fuzz(fuzz_sdk_user_records SOURCES ${fz}/UserRecordsFuzz.cpp LIBS tarkoemsdk_internal
  CORPUS ${fz}/corpus/user_records LABEL sdk RUNS 5000)
velora_add_fuzz(fuzz_sdk_log_records SOURCES ${fz}/LogRecordsFuzz.cpp LIBS tarkoemsdk_internal
  CORPUS ${fz}/corpus/log_records LABEL sdk)
velora_add_fuzz(fuzz_sdk_access_records SOURCES ${fz}/AccessRecordsFuzz.cpp LIBS tarkoemsdk_internal
  CORPUS ${fz}/corpus/access_records LABEL sdk)
