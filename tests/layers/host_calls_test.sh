#!/usr/bin/env bash
# The host boundary of the source tree: the tree as it is keeps it, and a
# host header or a host call planted above dos/ (in a copy) is found, while
# the same words in a comment, a text or a member call are not.
#   host_calls_test.sh SOURCE_ROOT
set -euo pipefail
root=$1
here=$(dirname "$0")
"$here/host_calls.sh" "$root"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/msgbase" "$work/config" "$work/dos" "$work/configurator"
printf '#include <unistd.h>\n' >"$work/config/header.cpp"
printf 'long f(int fd) { char b[4]; return ::pread(fd, b, 4, 0) + fstat(fd, nullptr); }\n' >"$work/msgbase/calls.cpp"
printf '#include <unistd.h>\nint g() { return ::close(0); }\n' >"$work/dos/host.cpp"
printf '%s\n' '// ::close(fd) and fstat(fd) in a comment' 'const char* t = "::open(x) fstat(";' \
  'void h(File& f) { f.close(); dos::close(1); file->open(); Base::open(); }' >"$work/configurator/fine.cpp"
if out=$("$here/host_calls.sh" "$work"); then
  echo "planted host calls were not found"; exit 1
fi
grep -q '^config/header.cpp:1: includes #include <unistd.h>' <<<"$out" || { echo "$out"; exit 1; }
grep -q '^msgbase/calls.cpp:1: calls pread' <<<"$out" || { echo "$out"; exit 1; }
grep -q '^msgbase/calls.cpp:1: calls fstat' <<<"$out" || { echo "$out"; exit 1; }
if grep -qE 'fine.cpp|^dos/' <<<"$out"; then echo "$out"; exit 1; fi
[ "$(wc -l <<<"$out")" -eq 3 ] || { echo "$out"; exit 1; }
echo "host boundary kept"
