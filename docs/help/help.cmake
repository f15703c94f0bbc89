# The help file data/TALLYV.HLP in the build folder, where the program looks
# for it beside the sample cardfile, made from the pages of this folder.
file(GLOB TV_HELP_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/help/*.md ${PROJECT_SOURCE_DIR}/docs/help/*.pic)
set(TV_HELP_FILE ${PROJECT_BINARY_DIR}/data/TALLYV.HLP)
add_custom_command(
  OUTPUT ${TV_HELP_FILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/data
  COMMAND $<TARGET_FILE:tallyvane-helpc> ${PROJECT_SOURCE_DIR}/docs/help ${TV_HELP_FILE}
  # In-process tests run the shell over a display without a home directory,
  # which looks in the working folder: the tests' folder gets a copy.
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/tests
  COMMAND ${CMAKE_COMMAND} -E copy ${TV_HELP_FILE} ${PROJECT_BINARY_DIR}/tests/TALLYV.HLP
  DEPENDS tallyvane-helpc ${TV_HELP_SOURCES}
  COMMENT "Compiling the help pages into data/TALLYV.HLP"
  VERBATIM)
add_custom_target(tv_help_file ALL DEPENDS ${TV_HELP_FILE})
install(FILES ${TV_HELP_FILE} DESTINATION share/tallyvane PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)
