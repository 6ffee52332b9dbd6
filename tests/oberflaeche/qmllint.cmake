# Runs qmllint over the whole QML module (through the target Qt generates for it) and
# fails on any message: qmllint must print nothing.
execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${BAU} --target SortelloOberflaeche_qmllint
  OUTPUT_VARIABLE ausgabe ERROR_VARIABLE ausgabe RESULT_VARIABLE ergebnis)
string(REGEX MATCHALL "(^|\n)(Warning|Error|Info|Critical)[^\n]*" meldungen "${ausgabe}")
if(NOT ergebnis EQUAL 0 OR meldungen)
  message(FATAL_ERROR "qmllint:\n${ausgabe}")
endif()
