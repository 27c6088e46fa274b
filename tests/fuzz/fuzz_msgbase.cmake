# The message base reader and the resource trailer parser, fed from memory;
# seeds: a small base, a program with a bound base, a resource file.
korveld_fuzzer(msgbase_fuzz SOURCES msgbase_fuzz.cpp LINKS korveld_msgbase RUNS 50000 MAX_LEN 8192)
