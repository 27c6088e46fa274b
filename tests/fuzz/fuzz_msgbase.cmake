# The message base reader and the resource trailer parser, fed from memory.
korveld_fuzzer(msgbase_fuzz SOURCES msgbase_fuzz.cpp LINKS korveld_msgbase)

# A short, bounded run on the seed corpus (a small base, a program with a
# bound base, a resource file); new inputs go to a scratch corpus.
set(msgbase_fuzz_work ${CMAKE_CURRENT_BINARY_DIR}/msgbase_corpus)
file(MAKE_DIRECTORY ${msgbase_fuzz_work})
add_test(NAME msgbase_fuzz_run
  COMMAND msgbase_fuzz -runs=50000 -max_len=8192 ${msgbase_fuzz_work} ${CMAKE_CURRENT_SOURCE_DIR}/corpus/msgbase)
