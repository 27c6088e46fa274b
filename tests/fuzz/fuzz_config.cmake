# The configuration reader on KORVELD.CFG of any length and content.
korveld_fuzzer(config_fuzz SOURCES config_fuzz.cpp LINKS korveld_config RUNS 50000 MAX_LEN 4096)
