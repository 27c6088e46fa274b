#!/usr/bin/env bash
# The host boundary: outside dos/, no source talks to the host's system
# interface. The POSIX and Linux headers (and the C++ library's files, for
# anything but the host tools' own work) are included only in dos/ and in
# the few files of EXCEPTIONS below, each with the reason HACKING.md gives;
# a call of a host function is found by its name, written `::name(` (the
# house form) or, for names no other code uses, bare.
#
#   host_calls.sh SOURCE_ROOT         prints every include of a host header
#                                     and every host call outside dos/ and
#                                     the exceptions (file:line: what), and
#                                     exits 1 when there is one
#   host_calls.sh SOURCE_ROOT --list  lists every host call outside dos/,
#                                     the exceptions' too, and the count of
#                                     each layer
set -uo pipefail
root=$1
mode=${2:-check}
layers=(config msgbase ui tools processor configurator packaging)

# file (a path below the root, or a folder ending in /): why it may talk to
# the host itself.
declare -A exceptions=(
  [ui/terminal_backend.cpp]="the terminal backend: the terminal's modes and signals, beside ncurses"
  [msgbase/resource.cpp]="msgbind's binding: a file of the build, by host path"
  [config/layout.h]="the example configuration tool's directories, by host path"
  [config/layout.cpp]="the example configuration tool's directories, by host path"
  [packaging/]="the example configuration tool, by host path"
  [tools/msgc.cpp]="the message compiler, a host tool of the build"
  [tools/msgbind.cpp]="the message binder, a host tool of the build"
)

headers='unistd\.h|fcntl\.h|sys/[a-z_]+\.h|linux/[a-z_]+\.h|dirent\.h|signal\.h|csignal|termios\.h|poll\.h|spawn\.h|pwd\.h|grp\.h|dlfcn\.h|pthread\.h|sched\.h|syslog\.h|filesystem|fstream'
# Names that are also ordinary words of this code's own (a member open(),
# a variable time): a host call only as ::name(.
qualified='open|close|read|write|stat|rename|remove|unlink|access|link|kill|signal|time|wait|poll|pipe|dup|raise|sleep|select|truncate|chdir|mkdir|rmdir|chmod|chown|sync|alarm'
# Names only the host has: a host call however written.
bare='openat|pread|pwrite|preadv|pwritev|fstat|lstat|fstatat|statx|unlinkat|renameat|renameat2|mkdirat|flock|fcntl|fsync|fdatasync|syncfs|getcwd|fchdir|faccessat|readlink|readlinkat|realpath|opendir|fdopendir|readdir|closedir|dirfd|isatty|ttyname|fork|vfork|execv|execve|execvp|execvpe|waitpid|dup2|dup3|pipe2|fchmod|fchown|ftruncate|lseek|mmap|munmap|getpid|getppid|geteuid|getuid|getegid|getgid|setsid|setpgid|getpgrp|tcgetpgrp|tcsetpgrp|sigaction|sigprocmask|sigemptyset|sigaddset|sigfillset|sigsuspend|tcgetattr|tcsetattr|ioctl|getrlimit|setrlimit|mkdtemp|mkstemp|symlink|symlinkat|linkat|nanosleep|usleep|clock_gettime|statvfs|fstatvfs|utimensat|futimens|copy_file_range|sendfile|posix_spawn|posix_spawnp|openlog|syslog|closelog|localtime_r|gmtime_r'

excepted() {
  local file=$1 key
  for key in "${!exceptions[@]}"; do
    [[ $file == "$key" || ( $key == */ && $file == "$key"* ) ]] && return 0
  done
  return 1
}

# file:line: kind what, for each host header and host call of one file;
# string literals and // comments are left out.
scan() {
  awk -v headers="^[ \t]*#[ \t]*include[ \t]*<($headers)>" \
      -v calls="(^|[^A-Za-z0-9_.>:])::($qualified|$bare)[ \t]*\\\\(|(^|[^A-Za-z0-9_.>:])($bare)[ \t]*\\\\(" \
      -v file="$1" '
    {
      line = $0
      if (match(line, headers)) { print file ":" FNR ": includes " substr(line, RSTART, RLENGTH); next }
      gsub(/"([^"\\]|\\.)*"/, "\"\"", line)
      sub(/\/\/.*/, "", line)
      while (match(line, calls)) {
        hit = substr(line, RSTART, RLENGTH)
        gsub(/^[^A-Za-z_:]*|[ \t]*\($/, "", hit)
        sub(/^::/, "", hit)
        print file ":" FNR ": calls " hit
        line = substr(line, RSTART + RLENGTH)
      }
    }' "$root/$1"
}

status=0
declare -A counts=()
for layer in "${layers[@]}"; do
  counts[$layer]=0
  [ -d "$root/$layer" ] || continue
  while IFS= read -r file; do
    file=${file#"$root"/}
    while IFS= read -r hit; do
      [ -n "$hit" ] || continue
      if [ "$mode" = --list ]; then
        [[ $hit == *": calls "* ]] || continue
        echo "$hit"
        counts[$layer]=$(( counts[$layer] + 1 ))
      elif ! excepted "$file"; then
        echo "$hit: outside dos/"
        status=1
      fi
    done < <(scan "$file")
  done < <(find "$root/$layer" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) | sort)
done
if [ "$mode" = --list ]; then
  for layer in "${layers[@]}"; do echo "$layer: ${counts[$layer]}"; done
fi
exit $status
