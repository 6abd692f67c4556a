# cmake -DLIB=<libtarkoemkeeper.so> -P CheckLinkage.cmake
# Fails unless the library needs libtarkoemsdk.so.
execute_process(COMMAND readelf -d ${LIB} OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "readelf failed on ${LIB}")
endif()
if(NOT dynamic MATCHES "\\(NEEDED\\)[^\n]*\\[libtarkoemsdk\\.so\\]")
  message(FATAL_ERROR "${LIB} does not need libtarkoemsdk.so:\n${dynamic}")
endif()
message(STATUS "${LIB}: needs libtarkoemsdk.so")
