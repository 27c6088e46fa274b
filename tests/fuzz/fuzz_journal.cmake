# The placement journal's reader on any bytes: a journal lies in the TIC
# directory, where a received file can arrive under its name.
if(TARGET korveld_processor)
  korveld_fuzzer(journal_fuzz SOURCES journal_fuzz.cpp LINKS korveld_processor)

  set(journal_fuzz_work ${CMAKE_CURRENT_BINARY_DIR}/journal_corpus)
  file(MAKE_DIRECTORY ${journal_fuzz_work})
  add_test(NAME journal_fuzz_run
    COMMAND journal_fuzz -runs=50000 -max_len=8192 ${journal_fuzz_work} ${CMAKE_CURRENT_SOURCE_DIR}/corpus/journal)
endif()
