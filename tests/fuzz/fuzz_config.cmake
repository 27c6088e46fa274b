# The configuration reader on KORVELD.CFG of any length and content.
korveld_fuzzer(config_fuzz SOURCES config_fuzz.cpp LINKS korveld_config)

set(config_fuzz_work ${CMAKE_CURRENT_BINARY_DIR}/config_corpus)
file(MAKE_DIRECTORY ${config_fuzz_work})
add_test(NAME config_fuzz_run
  COMMAND config_fuzz -runs=50000 -max_len=4096 ${config_fuzz_work} ${CMAKE_CURRENT_SOURCE_DIR}/corpus/config)
