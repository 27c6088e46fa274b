#!/bin/bash
# What a run writes, and where: ticproc and the floor on a disk of their own.
#
#   bench/writes_bench.sh TICPROC [N[:BYTES] ...]   (default: 20000:100)
#
# For each N it makes an ext4 file system without a journal (as the disk
# the other benchmarks ran on; BENCH_MKFS_OPTIONS to change) on a loop
# device of its own, lays out N TIC files naming N received files of BYTES
# bytes (default 100) as processor_bench.sh does, and runs ticproc on it,
# then the floor (cp -p, sync, rm) on a fresh layout, each under perf's
# writeback:writeback_dirty_folio tracepoint: one event for each page the
# run made dirty (a clean page of a file, or of the disk's own blocks for
# the file system's metadata), the same pages that write_bytes of
# /proc/PID/io counts. It sorts them by what they belong to (the received
# files' copies, the new-files list, the placement journals, the TIC,
# inbound and destination directories, inode tables, bitmaps, the rest) and
# prints the bytes per placed file of each, and the sectors the device was
# given to write (its own, so no other work on the machine counts).
#
# Each page counts once per time it turns dirty: a directory block that a
# commit writes and the next change dirties again counts again, as the disk
# writes it again. The tracepoint counts folios: a file written in large
# pieces (the journals, the list) may fill a few large folios where a page
# each was made dirty, so for those two the bytes of their write calls say
# more (strace); the metadata and the copies of small files are one page
# per folio. A deleted journal's inode may be taken again by a later copy,
# so its folios can count among the copies'.
#
# Needs root (the loop device, the mount), perf with tracepoints, debugfs
# (e2fsprogs) and python3; exits 77 when one is missing. BENCH_DIR picks the
# place of the image (default: a new directory under /tmp); the image is
# removed afterwards.
set -euo pipefail
export LC_ALL=C

here=$(dirname "$(realpath "$0")")
lib() { python3 "$here/benchlib.py" "$@"; }
ticproc=$(realpath "${1:?usage: $0 TICPROC [N[:BYTES] ...]}")
shift
rows=("$@")
[ ${#rows[@]} -gt 0 ] || rows=(20000:100)
[ "$(id -u)" = 0 ] || { echo "needs root (a loop device and a mount)" >&2; exit 77; }
for tool in perf debugfs mkfs.ext4 python3 losetup; do
    command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 77; }
done
[ "$(perf list 2>/dev/null | grep -c 'writeback:writeback_dirty_folio' || true)" -gt 0 ] ||
    { echo "perf has no writeback:writeback_dirty_folio tracepoint here" >&2; exit 77; }

base=${BENCH_DIR:-$(mktemp -d /tmp/korveld-writes.XXXXXX)}
mkdir -p "$base"
base=$(realpath "$base")
image=$base/disk.img mount=$base/disk
cleanup() {
    mountpoint -q "$mount" && umount "$mount"
    [ -n "${BENCH_KEEP:-}" ] || rm -f "$image" "$base"/trace.* "$base"/blocks.*
    rmdir "$mount" 2>/dev/null || true
}
trap cleanup EXIT

source "$here/korveld_cfg.sh"
# Deletes the TIC and inbound files after placing; no archivers.
write_config() { korveld_cfg "$1/KORVELD.CFG"; }

# A fresh file system for each run: what one run left (freed inodes and
# blocks) must not shape the next one's writes.
fresh_disk() {
    local n=$1 bytes=$2 mib
    mountpoint -q "$mount" && umount "$mount"
    rm -f "$image"
    # Room for three files per placed file (received, TIC, copy) and more.
    mib=$(( (n * 3 * (bytes / 4096 + 2) * 4096) / 1048576 + 256 ))
    truncate -s "${mib}M" "$image"
    # shellcheck disable=SC2086
    mkfs.ext4 -q -F -b 4096 -O ^has_journal -N $((n * 4 + 4096)) ${BENCH_MKFS_OPTIONS:-} "$image"
    mkdir -p "$mount"
    mount -o loop,discard "$image" "$mount"
    mkdir -p "$mount/run"
    write_config "$mount/run"
    lib layout "$mount/run" "$n" "$bytes"
    sync
}

device_sectors() {
    local device
    device=$(findmnt -n -o SOURCE "$mount")
    awk '{ print $7 }' "/sys/block/$(basename "$device")/stat"
}

# Runs a command under the tracepoint and sorts its dirty pages. Prints the
# lines of the breakdown.
traced() {
    local label=$1 n=$2
    shift 2
    local before after
    before=$(device_sectors)
    (cd "$mount/run" && perf record -q -e writeback:writeback_dirty_folio -o "$base/trace.data" -- "$@" \
        </dev/null >/dev/null 2>"$base/trace.err") || { cat "$base/trace.err" >&2; exit 1; }
    sync
    after=$(device_sectors)
    perf script -i "$base/trace.data" -F trace 2>/dev/null >"$base/trace.txt"
    # The map of the disk: its group tables, and the blocks of the three
    # directories; the inodes of the list and of the run's other files.
    debugfs -R stats "$image" 2>/dev/null >"$base/blocks.stats"
    for d in TIC INBOUND FILES; do
        debugfs -R "blocks /run/$d" "$image" 2>/dev/null | tr ' ' '\n' | grep . >"$base/blocks.$d" || true
    done
    ls -i "$mount/run/NEWFILES.TXT" 2>/dev/null | awk '{ print $1 }' >"$base/blocks.list" || true
    ls -i "$mount/run/FILES" | awk '{ print $1 }' >"$base/blocks.copies"
    python3 - "$base" "$label" "$n" "$((after - before))" "$(df --output=itotal "$mount" | tail -1)" <<'EOF'
import collections, re, sys
base, label, n, sectors, inodes = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
ranges = []
inodes_per_group = per_group = 0
for line in open(base + "/blocks.stats"):
    m = re.search(r"Inodes per group:\s+(\d+)", line)
    if m:
        inodes_per_group = int(m.group(1))
    m = re.search(r"Inode size:\s+(\d+)", line)
    if m:
        per_group = inodes_per_group * int(m.group(1)) // 4096
    for kind, pattern, span in (("bitmaps", r"block bitmap at (\d+)", 1), ("bitmaps", r"inode bitmap at (\d+)", 1),
                                ("inode tables", r"inode table at (\d+)", None)):
        for m in re.finditer(pattern, line, re.I):
            first = int(m.group(1))
            ranges.append((first, first + (span or per_group) - 1, kind))
directories = {}
for name in ("TIC", "INBOUND", "FILES"):
    for line in open(base + "/blocks." + name):
        if line.strip():
            directories[int(line)] = name + " directory"
list_inode = open(base + "/blocks.list").read().strip()
copies = set(open(base + "/blocks.copies").read().split())
events = collections.Counter()
for line in open(base + "/trace.txt"):
    if not line.lstrip().startswith("bdi 7:"):
        continue  # not the disk of the run (standard error, say)
    ino = re.search(r"ino=(\d+)", line).group(1)
    index = int(re.search(r"index=(\d+)", line).group(1))
    if int(ino) > inodes:  # no file of the file system: the block device, its metadata
        kind = directories.get(index)
        if kind is None:
            kind = "other metadata"
            for first, last, what in ranges:
                if first <= index <= last:
                    kind = what
                    break
    elif ino == list_inode:
        kind = "new-files list"
    elif ino in copies:
        kind = "copies' data"
    else:
        kind = "other files (journals)"
    events[kind] += 1
total = sum(events.values())
print("  %s: %d folios made dirty, %.0f bytes per placed file; the device wrote %.0f bytes per placed file" %
      (label, total, total * 4096 / n, sectors * 512 / n))
for kind, count in events.most_common():
    print("    %-32s %8d folios %7.0f B/file (as pages)" % (kind, count, count * 4096 / n))
EOF
}

echo "ticproc: $ticproc"
for row in "${rows[@]}"; do
    n=${row%%:*} bytes=100
    [ "$row" != "$n" ] && bytes=${row#*:}
    echo
    echo "$n TIC files, received files of $bytes bytes, each run on a fresh ext4 of its own"
    fresh_disk "$n" "$bytes"
    traced ticproc "$n" env KORVELD_DRIVES="C=$mount/run" "$ticproc"
    problems=$(lib verify "$mount/run" "$n" "$bytes" 2>&1) || true
    [ -z "$problems" ] || { echo "ticproc fell short: $problems" >&2; exit 1; }
    fresh_disk "$n" "$bytes"
    traced floor "$n" bash -c 'cd INBOUND && find . -maxdepth 1 -type f -print0 | xargs -0 cp -p -t ../FILES &&
        sync && find . -maxdepth 1 -type f -print0 | xargs -0 rm -f &&
        cd ../TIC && find . -maxdepth 1 -type f -print0 | xargs -0 rm -f'
done
