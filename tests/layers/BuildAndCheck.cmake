# cmake -DFIXTURE=<tree> -DBUILD=<folder> -DREPORT=<file> -DCHECK=<CheckLayers.cmake>
#       -DFILES_REPORT=<file> -DFILES_CHECK=<CheckLayerBelow.cmake> -DNM=<nm>
#       -DCOMPILER=<c++> -DNINJA=<ninja> [-DLAUNCHER=<ccache>] -P BuildAndCheck.cmake
#
# Builds the fixture tree as the title is built (Ninja), runs the layer check
# and the check of the platform's file layer on what that build resolved and
# keeps their reports. Both must fail: the fixture reaches up on purpose; the
# tests read the reports line by line.
foreach(step configure build)
  if(step STREQUAL "configure")
    set(command ${CMAKE_COMMAND} -S ${FIXTURE} -B ${BUILD} -G Ninja -DCMAKE_MAKE_PROGRAM=${NINJA}
      -DCMAKE_CXX_COMPILER=${COMPILER} -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER})
  else()
    set(command ${CMAKE_COMMAND} --build ${BUILD})
  endif()
  execute_process(COMMAND ${command} RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(failed)
    message(FATAL_ERROR "the fixture does not ${step}:\n${out}")
  endif()
endforeach()
file(REMOVE ${REPORT})
file(REMOVE ${FILES_REPORT})
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${FIXTURE} -DBUILD=${BUILD} -DFOLDERS=Low,Bridge,Global,High
    -DPLATFORM=HostPlatform/include,HostPlatform/files/include -DPLATFORM_TARGETS=platform
    -DNINJA=${NINJA} -DREPORT=${REPORT} -P ${CHECK}
  RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT failed OR NOT EXISTS ${REPORT})
  message(FATAL_ERROR "the check passed a tree that reaches up, or wrote no report:\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${FIXTURE} -DBUILD=${BUILD} -DLAYER=platformfiles
    -DLAYER_PATHS=HostPlatform/files -DABOVE=platform -DNM=${NM} -DNINJA=${NINJA} -DREPORT=${FILES_REPORT}
    -P ${FILES_CHECK}
  RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT failed OR NOT EXISTS ${FILES_REPORT})
  message(FATAL_ERROR "the file layer's check passed a layer that reaches up, or wrote no report:\n${out}")
endif()
