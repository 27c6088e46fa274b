# What ticcmd reads of a received archive before extracting: its ZIP
# directory, ARC and ARJ headers, and the archivers' listings.
korveld_fuzzer(archive_fuzz SOURCES archive_fuzz.cpp LINKS korveld_ticcmd RUNS 50000 MAX_LEN 70000)
