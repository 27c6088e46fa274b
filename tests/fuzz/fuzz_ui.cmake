# The kit's window stack driven by arbitrary sequences of operations on the
# test backend: no input may crash it, and closing every window must give
# the start screen back.
korveld_fuzzer(ui_fuzz SOURCES ui_fuzz.cpp LINKS korveld_ui)

set(ui_fuzz_work ${CMAKE_CURRENT_BINARY_DIR}/ui_corpus)
file(MAKE_DIRECTORY ${ui_fuzz_work})
add_test(NAME ui_fuzz_run
  COMMAND ui_fuzz -runs=5000 -max_len=2048 ${ui_fuzz_work} ${CMAKE_CURRENT_SOURCE_DIR}/corpus/ui)
