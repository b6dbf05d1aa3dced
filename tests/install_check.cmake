# Installs the build into PREFIX and checks that both programs land in bin.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" RESULT_VARIABLE status
                OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
foreach(program dulm dulm-sample)
  if(NOT EXISTS "${PREFIX}/bin/${program}")
    message(FATAL_ERROR "${PREFIX}/bin/${program} was not installed")
  endif()
endforeach()
