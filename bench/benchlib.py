#!/usr/bin/env python3
"""What the benchmarks need beyond the shell: layouts of many files, a
measured run, and the check that a run did all of its work.

  benchlib.py layout DIR N BYTES [--suffix .BIN] [--crc]
        N TIC files in DIR/TIC naming N received files of BYTES bytes in
        DIR/INBOUND (F0000000.ZIP ...; --crc: TIC files with Size and Crc)
  benchlib.py zips DIR N ZIPFILE
        N TIC files naming N copies of ZIPFILE (Z0000000.ZIP ...)
  benchlib.py run ERRFILE -- CMD...
        runs CMD (stdin and stdout /dev/null, stderr into ERRFILE) and prints
        "wall cpu peak_kib write_bytes wchar rc"
  benchlib.py repeat K -- CMD...
        runs CMD K times, one after the other; prints "wall cpu" per run
  benchlib.py verify DIR N BYTES [--names F] [--desc TEXT] [--unlisted] [--kept]
        every file placed whole in DIR/FILES (BYTES "-": any size), listed
        once in DIR/NEWFILES.TXT (with TEXT in its entry when given; not
        looked at with --unlisted), nothing left in TIC, INBOUND (--kept: the
        received files still there) and TEMP; the names are F's format
        (default F{:07d}.ZIP). Prints what is wrong, exit code 1 then.

The measured run reads the io counters of this process (/proc/self/io)
before and after it: the kernel adds a child's counters, its own children's
included, to its parent's when the parent reaps it, so the difference is the
command's whole io. write_bytes counts each page a command made dirty (a
clean page of a file or of a directory's blocks that it changed), wchar the
bytes passed to write calls.
"""

import os
import sys
import time

TIC_TEXT = ("Area BENCH\r\nFile {name}.ZIP\r\nDesc Benchmark file {i} of {n}, a description long enough "
            "to wrap onto a second line.\r\nOrigin 2:2/0\r\n")
NAME = "F{:07d}"
ZIP_NAME = "Z{:07d}.ZIP"
CRC_TIC_TEXT = "Area BENCH\r\nFile {name}\r\nDesc Benchmark file {i}\r\nSize {size}\r\nCrc {crc:08X}\r\n"


def write_file(path, data):
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
    try:
        os.write(fd, data)
    finally:
        os.close(fd)


def blob(size):
    # Text, so that a look at a left-over file says what it is.
    import base64
    raw = base64.b64encode(os.urandom(size)).decode()
    return raw[:size].encode()


def layout(directory, n, size, suffix=".ZIP", crc=False):
    import zlib
    for sub in ("TIC", "INBOUND", "FILES", "TEMP"):
        os.makedirs(os.path.join(directory, sub), exist_ok=True)
    data = blob(size)
    checksum = zlib.crc32(data)
    tic = os.path.join(directory, "TIC")
    inbound = os.path.join(directory, "INBOUND")
    for i in range(n):
        name = NAME.format(i)
        if crc:
            text = CRC_TIC_TEXT.format(name=name + suffix, i=i, size=size, crc=checksum)
        else:
            text = TIC_TEXT.format(name=name, i=i, n=n)
        write_file(os.path.join(tic, name + ".TIC"), text.encode())
        write_file(os.path.join(inbound, name + suffix), data)


def zips(directory, n, archive):
    for sub in ("TIC", "INBOUND", "FILES", "TEMP"):
        os.makedirs(os.path.join(directory, sub), exist_ok=True)
    with open(archive, "rb") as f:
        data = f.read()
    for i in range(n):
        name = ZIP_NAME.format(i)
        write_file(os.path.join(directory, "TIC", name[:-4] + ".TIC"),
                   "Area BENCH\r\nFile {}\r\nDesc From the TIC\r\n".format(name).encode())
        write_file(os.path.join(directory, "INBOUND", name), data)


def io_counters():
    counters = {}
    with open("/proc/self/io") as f:
        for line in f:
            key, value = line.split(":")
            counters[key] = int(value)
    return counters


def run(errfile, command):
    # The peak memory comes from GNU time, a small program that forks and
    # execs the command: the kernel keeps a process's peak across exec, and
    # a child spawned from here would start with the peak of this Python.
    peakfile = errfile + ".peak"
    if os.access("/usr/bin/time", os.X_OK):
        command = ["/usr/bin/time", "-q", "-f", "%M", "-o", peakfile] + command
    before = io_counters()
    with open(os.devnull, "rb") as stdin, open(os.devnull, "wb") as stdout, open(errfile, "wb") as stderr:
        start = time.perf_counter()
        pid = os.posix_spawnp(command[0], command, os.environ,
                              file_actions=[(os.POSIX_SPAWN_DUP2, stdin.fileno(), 0),
                                            (os.POSIX_SPAWN_DUP2, stdout.fileno(), 1),
                                            (os.POSIX_SPAWN_DUP2, stderr.fileno(), 2)])
        _, status, usage = os.wait4(pid, 0)
        wall = time.perf_counter() - start
    after = io_counters()
    rc = os.waitstatus_to_exitcode(status)
    peak = 0
    try:
        with open(peakfile) as f:
            peak = int(f.read().split()[-1])
        os.remove(peakfile)
    except (OSError, ValueError, IndexError):
        pass
    print("%.6f %.6f %d %d %d %d" % (wall, usage.ru_utime + usage.ru_stime, peak,
                                     after["write_bytes"] - before["write_bytes"],
                                     after["wchar"] - before["wchar"], rc))


def repeat(k, command):
    with open(os.devnull, "rb") as stdin, open(os.devnull, "wb") as stdout:
        actions = [(os.POSIX_SPAWN_DUP2, stdin.fileno(), 0), (os.POSIX_SPAWN_DUP2, stdout.fileno(), 1),
                   (os.POSIX_SPAWN_DUP2, stdout.fileno(), 2)]
        cpu = 0.0
        start = time.perf_counter()
        for _ in range(k):
            pid = os.posix_spawnp(command[0], command, os.environ, file_actions=actions)
            _, status, usage = os.wait4(pid, 0)
            cpu += usage.ru_utime + usage.ru_stime
            if os.waitstatus_to_exitcode(status) != 0:
                sys.exit("%s ended with %d" % (command[0], os.waitstatus_to_exitcode(status)))
        wall = time.perf_counter() - start
    print("%.6f %.6f" % (wall / k, cpu / k))


def left_in(directory, sub):
    try:
        return sorted(os.listdir(os.path.join(directory, sub)))
    except FileNotFoundError:
        return ["(" + sub + " is gone)"]


def shown(names, limit=5):
    more = "" if len(names) <= limit else " and %d more" % (len(names) - limit)
    return ", ".join(names[:limit]) + more


def check_placed(directory, n, size, name_format, kept, problems):
    expected = {name_format.format(i) for i in range(n)}
    found = {}
    with os.scandir(os.path.join(directory, "FILES")) as entries:
        for entry in entries:
            found[entry.name] = entry.stat(follow_symlinks=False).st_size
    missing = sorted(expected - found.keys())
    extra = sorted(found.keys() - expected)
    wrong = sorted(name for name in expected & found.keys() if size is not None and found[name] != size)
    if missing:
        problems.append("%d of %d files not placed: %s" % (len(missing), n, shown(missing)))
    if extra:
        problems.append("%d unexpected files in FILES: %s" % (len(extra), shown(extra)))
    if wrong:
        problems.append("%d placed files of the wrong size: %s" % (len(wrong), shown(wrong)))
    for sub in ("TIC", "TEMP") if kept else ("TIC", "INBOUND", "TEMP"):
        left = left_in(directory, sub)
        if left:
            problems.append("%d entries left in %s: %s" % (len(left), sub, shown(left)))
    return expected


def check_listed(directory, expected, description, problems):
    try:
        with open(os.path.join(directory, "NEWFILES.TXT"), "rb") as f:
            text = f.read().decode("latin-1")
    except FileNotFoundError:
        problems.append("no NEWFILES.TXT")
        return
    # An entry starts with the file name in a field of 13 columns; its
    # description follows in column 34.
    counts = {}
    described = 0
    for line in text.split("\r\n"):
        name = line[:13].rstrip()
        if name in expected:
            counts[name] = counts.get(name, 0) + 1
            if description is not None and line[33:].startswith(description):
                described += 1
    unlisted = sorted(expected - counts.keys())
    twice = sorted(name for name, count in counts.items() if count > 1)
    if unlisted:
        problems.append("%d of %d files not listed: %s" % (len(unlisted), len(expected), shown(unlisted)))
    if twice:
        problems.append("%d files listed more than once: %s" % (len(twice), shown(twice)))
    if description is not None and described != len(expected):
        problems.append("%d of %d entries without the description \"%s\"" %
                        (len(expected) - described, len(expected), description))


def verify(arguments):
    problems = []
    size = None if arguments.bytes == "-" else int(arguments.bytes)
    expected = check_placed(arguments.dir, arguments.n, size, arguments.names, arguments.kept, problems)
    if not arguments.unlisted:
        check_listed(arguments.dir, expected, arguments.desc, problems)
    for problem in problems:
        print(problem)
    sys.exit(1 if problems else 0)


def main(argv):
    import argparse
    parser = argparse.ArgumentParser()
    verbs = parser.add_subparsers(dest="verb", required=True)
    p = verbs.add_parser("layout")
    p.add_argument("dir")
    p.add_argument("n", type=int)
    p.add_argument("bytes", type=int)
    p.add_argument("--suffix", default=".ZIP")
    p.add_argument("--crc", action="store_true")
    p = verbs.add_parser("zips")
    p.add_argument("dir")
    p.add_argument("n", type=int)
    p.add_argument("archive")
    p = verbs.add_parser("verify")
    p.add_argument("dir")
    p.add_argument("n", type=int)
    p.add_argument("bytes")
    p.add_argument("--names", default=NAME + ".ZIP")
    p.add_argument("--desc")
    p.add_argument("--unlisted", action="store_true")
    p.add_argument("--kept", action="store_true")
    # run and repeat take the command after "--" as it is.
    if argv[1] in ("run", "repeat"):
        rest = argv[argv.index("--") + 1:]
        if argv[1] == "run":
            run(argv[2], rest)
        else:
            repeat(int(argv[2]), rest)
        return
    arguments = parser.parse_args(argv[1:])
    if arguments.verb == "layout":
        layout(arguments.dir, arguments.n, arguments.bytes, arguments.suffix, arguments.crc)
    elif arguments.verb == "zips":
        zips(arguments.dir, arguments.n, arguments.archive)
    else:
        verify(arguments)


if __name__ == "__main__":
    main(sys.argv)
