# The terminal's escape-sequence decoder on bytes arriving at any pace.
korveld_fuzzer(escape_fuzz SOURCES escape_fuzz.cpp LINKS korveld_ui RUNS 20000 MAX_LEN 4096)
