# What is read of a received archive before extracting: its ZIP directory,
# ARC, ARJ and LHA headers, and the archivers' listings.
korveld_fuzzer(archive_fuzz SOURCES archive_fuzz.cpp LINKS korveld_config RUNS 50000 MAX_LEN 70000)
