# tv_subsystem(NAME [DEPS ...]): a static library tv_NAME from every .cpp in
# the calling folder (private/ included; *_main.cpp left out), headers reached as "NAME/file.h".
function(tv_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # Program entry points (*_main.cpp) are built as executables, not library code.
  list(FILTER sources EXCLUDE REGEX "_main\\.cpp$")
  if(NOT sources)
    # A folder without code yet still makes a library others can link.
    set(sources ${PROJECT_BINARY_DIR}/generated/empty_${name}.cpp)
    file(WRITE ${sources} "")
  endif()
  add_library(tv_${name} STATIC ${sources})
  target_include_directories(tv_${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(tv_${name} PUBLIC ${ARG_DEPS})
endfunction()

# tv_tests(AREA [LIBS ...]): one GoogleTest program tests_AREA from every
# tests/AREA_*.cpp, so each subsystem's tests build and run on their own.
function(tv_tests area)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${area}_*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(tests_${area} ${sources})
  target_link_libraries(tests_${area} PRIVATE tv_testmain tv_all tv_testsupport GTest::gtest GTest::gmock ${ARGN})
  gtest_discover_tests(tests_${area} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "TV_BUILD_DIR=${PROJECT_BINARY_DIR}")
endfunction()
