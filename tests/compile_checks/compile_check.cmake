# cmake -DCOMPILER=... -DSOURCE=... -DINCLUDE=... -DEXPECT=pass|fail [-DDEFINE=NAME]
#   [-DERROR_MATCH=regex] -P compile_check.cmake
# Compiles SOURCE (syntax only) and checks the outcome: EXPECT=fail needs the
# compiler to refuse it with a message matching ERROR_MATCH, so that a
# failure for any other reason does not count.
set(args -std=c++20 -fsyntax-only -I${INCLUDE})
if(DEFINE)
  list(APPEND args -D${DEFINE})
endif()
execute_process(COMMAND ${COMPILER} ${args} ${SOURCE} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(EXPECT STREQUAL "pass")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "expected ${SOURCE} to compile:\n${out}")
  endif()
elseif(EXPECT STREQUAL "fail")
  if(result EQUAL 0)
    message(FATAL_ERROR "expected ${SOURCE} not to compile with -D${DEFINE}")
  endif()
  if(ERROR_MATCH AND NOT out MATCHES "${ERROR_MATCH}")
    message(FATAL_ERROR "${SOURCE} failed to compile, but not for the expected reason (${ERROR_MATCH}):\n${out}")
  endif()
else()
  message(FATAL_ERROR "EXPECT must be pass or fail")
endif()
