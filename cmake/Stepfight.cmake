# Project-wide compile settings and the helpers every folder uses.

add_library(sf_options INTERFACE)
target_compile_options(sf_options INTERFACE -Wall -Wextra -Wpedantic)
if(SF_WERROR)
  target_compile_options(sf_options INTERFACE -Werror)
endif()
if(SF_SANITIZE)
  target_compile_options(sf_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(sf_options INTERFACE -fsanitize=address,undefined)
endif()
if(SF_TSAN)
  target_compile_options(sf_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(sf_options INTERFACE -fsanitize=thread)
endif()
if(SF_FUZZ)
  target_compile_options(sf_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function)
  target_link_options(sf_options INTERFACE -fsanitize=address,undefined)
endif()

# Where the authored assets live and where build-made assets (table binaries) go.
set(SF_SOURCE_ASSETS ${PROJECT_SOURCE_DIR}/assets)
set(SF_BUILD_ASSETS ${PROJECT_BINARY_DIR}/assets)
file(MAKE_DIRECTORY ${SF_BUILD_ASSETS})

# Layered includes. Headers are included by their path from the project root
# ("engine/core/Node.h"), but a library does not get the root as an include folder: each top
# folder is reachable through an include folder of its own below the build tree that holds
# only a link to it, so a library sees its own folder and those of the libraries it links,
# and an upward include does not compile. Tests, benchmarks and fuzz targets see the root.
function(sf_include_folder target folder)
  set(view ${PROJECT_BINARY_DIR}/include/${folder})
  if(NOT IS_SYMLINK ${view}/${folder})
    get_filename_component(parent ${view}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${view}/${folder} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${view})
  elseif(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${view})
  else()
    target_include_directories(${target} PUBLIC ${view})
  endif()
endfunction()

# sf_add_library(<name> [DEPS libs...]): a static library from every .cpp below the calling
# folder, seeing its own folder and those of DEPS (the layers below it and its peers).
function(sf_add_library name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_link_libraries(${name} PUBLIC sf_options ${A_DEPS})
  else()
    # A folder with headers only (or none yet).
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE sf_options ${A_DEPS})
  endif()
  sf_include_folder(${name} ${folder})
endfunction()

# sf_add_test(<name> [DEPS libs...] [NO_MAIN]): a GoogleTest program from the .cpp files
# of the calling folder, each test registered with CTest. Sub-folders with their own
# CMakeLists.txt become test programs of their own.
function(sf_add_test name)
  cmake_parse_arguments(A "NO_MAIN" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE sf_options sf_test_support sf_test_reset ${A_DEPS} GTest::gmock)
  if(NOT A_NO_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  # Label: the folder below tests/ ("engine/net"), so `ctest -L engine` runs a folder's tests.
  file(RELATIVE_PATH label ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "SF_ASSETS=${SF_BUILD_ASSETS}:${SF_SOURCE_ASSETS}" LABELS "${label}")
  # The whole program in one process as well, in shuffled order, once per seed of
  # SF_SHUFFLE_SEEDS (labelled also "shuffled"): every test starts from the one reset of the
  # process state (tests/support/EngineReset.cpp), whatever ran before it.
  foreach(seed IN LISTS SF_SHUFFLE_SEEDS)
    add_test(NAME ${name}.shuffled.${seed}
      COMMAND ${name} --gtest_shuffle --gtest_random_seed=${seed}
      WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
    set_tests_properties(${name}.shuffled.${seed} PROPERTIES
      ENVIRONMENT "SF_ASSETS=${SF_BUILD_ASSETS}:${SF_SOURCE_ASSETS}" LABELS "${label};shuffled" TIMEOUT 900)
  endforeach()
endfunction()

# Adds every sub-folder of the calling folder that has a CMakeLists.txt.
macro(sf_add_subfolders)
  file(GLOB _sf_children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _sf_children)
  foreach(_sf_child ${_sf_children})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_sf_child}/CMakeLists.txt)
      add_subdirectory(${_sf_child})
    endif()
  endforeach()
endmacro()

# sf_add_fuzzer(<name> <source> [DEPS libs...]): a libFuzzer target (SF_FUZZ builds only).
function(sf_add_fuzzer name source)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  add_executable(${name} ${source})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE sf_options ${A_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()
