# cmake -DBUILD_DIR=<build> -DWORK_DIR=<scratch> -P InstallTest.cmake
# Installs the build to a prefix, moves the whole tree elsewhere (nothing may point back into
# the build or the checkout), then runs the installed program headless on a scratch store.
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix
  RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed: ${rc}")
endif()
file(RENAME ${WORK_DIR}/prefix ${WORK_DIR}/moved)
set(exe ${WORK_DIR}/moved/bin/stepfight)
foreach(f ${exe} ${WORK_DIR}/moved/share/stepfight/assets/Pack/ExcelData/Mat_Map.bytes
          ${WORK_DIR}/moved/share/stepfight/assets/Prefabs/UI/UIRoot.json)
  if(NOT EXISTS ${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
# The installed SDK configuration names the local dev server's ports, where a developer's
# server may be running: the copy under test points every service at port 0 instead, which no
# program can listen on, so each connection is refused.
set(sdk_config ${WORK_DIR}/moved/share/stepfight/assets/QarnSDK-Config.json)
file(READ ${sdk_config} text)
string(REGEX REPLACE "https?://127\\.0\\.0\\.1:[0-9]+" "http://127.0.0.1:0" text "${text}")
file(WRITE ${sdk_config} "${text}")
# Run from another folder, with no asset setting in the environment.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=SF_ASSETS --unset=SF_PREFS
                        ${exe} --frames 30 --prefs ${WORK_DIR}/prefs.db
  WORKING_DIRECTORY ${WORK_DIR}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "installed program failed (${rc}):\n${out}\n${err}")
endif()
foreach(expected " levels, player at level " "demo done: 30 frames")
  string(FIND "${out}${err}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing \"${expected}\" in the output:\n${out}\n${err}")
  endif()
endforeach()
string(FIND "${out}${err}" "[error]" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "the installed run logged an error:\n${out}\n${err}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
