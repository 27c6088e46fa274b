# korveld.toml's reader on any bytes: the settings file is written by hand,
# and a broken one must be refused with its place, never trusted.
korveld_fuzzer(settings_fuzz SOURCES settings_fuzz.cpp LINKS korveld_processor RUNS 20000 MAX_LEN 4096)
