# The placement journal's reader on any bytes: a journal lies in the TIC
# directory, where a received file can arrive under its name.
korveld_fuzzer(journal_fuzz SOURCES journal_fuzz.cpp LINKS korveld_processor RUNS 50000 MAX_LEN 8192)
