# cmake -DLIB=<libtarkoemsdk.so> -P CheckLinkage.cmake
# Fails unless the library needs libCorlane.so, finds it through RUNPATH
# $ORIGIN, and defines no name with '@' (a Windows decoration would be read
# as a symbol version).
execute_process(COMMAND readelf -d ${LIB} OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "readelf failed on ${LIB}")
endif()
if(NOT dynamic MATCHES "\\(NEEDED\\)[^\n]*\\[libCorlane\\.so\\]")
  message(FATAL_ERROR "${LIB} does not need libCorlane.so:\n${dynamic}")
endif()
if(NOT dynamic MATCHES "\\(RUNPATH\\)[^\n]*\\[\\$ORIGIN\\]")
  message(FATAL_ERROR "${LIB} has no RUNPATH $ORIGIN:\n${dynamic}")
endif()
execute_process(COMMAND nm -D --defined-only ${LIB} OUTPUT_VARIABLE names RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR names MATCHES "@")
  message(FATAL_ERROR "${LIB} defines a name with '@':\n${names}")
endif()
message(STATUS "${LIB}: needs libCorlane.so, RUNPATH $ORIGIN, no '@' names")
