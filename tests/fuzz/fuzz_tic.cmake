# The TIC reader with the description collector on TIC files of any bytes.
korveld_fuzzer(tic_fuzz SOURCES tic_fuzz.cpp LINKS korveld_processor RUNS 50000 MAX_LEN 16384)
