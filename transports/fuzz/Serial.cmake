# Fuzz targets of the serial and USB-disk transports' readers and the
# agent's queue (VELORA_BUILD_FUZZ); included from transports/.
set(fz ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
velora_add_fuzz(fuzz_serial_ring_frames SOURCES ${fz}/SerialRingFrames.cpp serlane/RingReader.cpp
  LIBS velora_serial_ipc velora_transport_common
  CORPUS ${fz}/corpus/serial_ring_frames LABEL transports RUNS 20000 MAX_LEN 4096)
velora_add_fuzz(fuzz_cablane_answers SOURCES ${fz}/CablaneAnswers.cpp
  CORPUS ${fz}/corpus/cablane_answers LABEL transports RUNS 20000 MAX_LEN 2048)
velora_add_fuzz(fuzz_agent_datagrams SOURCES ${fz}/AgentDatagrams.cpp
  LIBS serwarden_objects velora_serial_ipc velora_transport_common
  CORPUS ${fz}/corpus/agent_datagrams LABEL transports RUNS 20000 MAX_LEN 4096)
velora_add_fuzz(fuzz_mountinfo SOURCES ${fz}/MountInfo.cpp cablane/Drives.cpp
  CORPUS ${fz}/corpus/mountinfo LABEL transports RUNS 5000 MAX_LEN 4096)
