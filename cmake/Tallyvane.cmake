# tv_subsystem(NAME): a static library tv_NAME from every .cpp in the
# calling folder (private/ included; *_main.cpp left out), headers reached as
# "NAME/file.h". NAME is one of TV_LAYERS (the root CMakeLists.txt), bottom to
# top: the library links the one below it, and its sources see only its own
# folder and the folders below (an include view of links to them), so an
# include that runs upward fails to compile and a call that does fails to link.
function(tv_subsystem name)
  list(FIND TV_LAYERS ${name} position)
  if(position LESS 0)
    message(FATAL_ERROR "${name} is not in TV_LAYERS")
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # Program entry points (*_main.cpp) are built as executables, not library code.
  list(FILTER sources EXCLUDE REGEX "_main\\.cpp$")
  if(NOT sources)
    # A folder without code yet still makes a library others can link.
    set(sources ${PROJECT_BINARY_DIR}/generated/empty_${name}.cpp)
    file(WRITE ${sources} "")
  endif()
  add_library(tv_${name} STATIC ${sources})

  set(view ${PROJECT_BINARY_DIR}/include-views/${name})
  file(REMOVE_RECURSE ${view})
  file(MAKE_DIRECTORY ${view})
  foreach(i RANGE ${position})
    list(GET TV_LAYERS ${i} layer)
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${layer} ${view}/${layer} SYMBOLIC)
  endforeach()
  target_include_directories(tv_${name} PRIVATE ${view} ${PROJECT_BINARY_DIR}/generated)
  if(position GREATER 0)
    math(EXPR below "${position} - 1")
    list(GET TV_LAYERS ${below} layer)
    target_link_libraries(tv_${name} PUBLIC tv_${layer})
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
  target_link_libraries(tests_${area} PRIVATE tv_testmain tv_all tv_testsupport GTest::gtest GTest::gmock ${ARGN})
  gtest_discover_tests(tests_${area} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "TV_BUILD_DIR=${PROJECT_BINARY_DIR}")
endfunction()
