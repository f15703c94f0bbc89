# The sample cardfile, an address book made from SAMPLE.csv with the card
# described in SAMPLE.layout, by the tool's own import.
set(TV_SAMPLE_DIR ${PROJECT_SOURCE_DIR}/data/sample)
set(TV_SAMPLE_CARDFILE ${PROJECT_BINARY_DIR}/data/SAMPLE.TYF)
add_custom_command(
  OUTPUT ${TV_SAMPLE_CARDFILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/data
  COMMAND $<TARGET_FILE:tallyvane-tool> import ${TV_SAMPLE_CARDFILE} --csv ${TV_SAMPLE_DIR}/SAMPLE.csv
          --layout ${TV_SAMPLE_DIR}/SAMPLE.layout --replace
  DEPENDS tallyvane-tool ${TV_SAMPLE_DIR}/SAMPLE.csv ${TV_SAMPLE_DIR}/SAMPLE.layout
  COMMENT "Making the sample cardfile data/SAMPLE.TYF"
  VERBATIM)
add_custom_target(tv_sample_cardfile ALL DEPENDS ${TV_SAMPLE_CARDFILE})
install(FILES ${TV_SAMPLE_CARDFILE} DESTINATION share/tallyvane)
