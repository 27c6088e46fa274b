# The TIC reader with the description collector on TIC files of any bytes.
if(TARGET korveld_processor)
  korveld_fuzzer(tic_fuzz SOURCES tic_fuzz.cpp LINKS korveld_processor)

  set(tic_fuzz_work ${CMAKE_CURRENT_BINARY_DIR}/tic_corpus)
  file(MAKE_DIRECTORY ${tic_fuzz_work})
  add_test(NAME tic_fuzz_run
    COMMAND tic_fuzz -runs=50000 -max_len=16384 ${tic_fuzz_work} ${CMAKE_CURRENT_SOURCE_DIR}/corpus/tic)
endif()
