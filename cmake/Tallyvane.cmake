# tv_subsystem(NAME [DEPS ...]): a static library tv_NAME from every .cpp in
# the calling folder (private/ included), headers reached as "NAME/file.h".
function(tv_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(tv_${name} STATIC ${sources})
    target_include_directories(tv_${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(tv_${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(tv_${name} INTERFACE)
    target_include_directories(tv_${name} INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(tv_${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# tv_tests(AREA [LIBS ...]): one GoogleTest program tests_AREA from every
# tests/AREA_*.cpp, so each subsystem's tests build and run on their own.
function(tv_tests area)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${area}_*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(tests_${area} ${sources})
  target_link_libraries(tests_${area} PRIVATE tv_all tv_testsupport GTest::gtest_main GTest::gmock ${ARGN})
  gtest_discover_tests(tests_${area} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "TV_BUILD_DIR=${PROJECT_BINARY_DIR}")
endfunction()
