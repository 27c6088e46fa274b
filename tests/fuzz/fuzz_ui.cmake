# The kit's window stack driven by arbitrary sequences of operations on the
# test backend: no input may crash it, and closing every window must give
# the start screen back.
korveld_fuzzer(ui_fuzz SOURCES ui_fuzz.cpp LINKS korveld_ui_test_backend RUNS 5000 MAX_LEN 2048)
