#pragma once
// ticproc --check: KORVELD.CFG and korveld.toml read, every directory
// resolved, nothing touched (no lock, no list, no log written).
//
// One line on standard output per directory: what it is, its host path and
// "ok" or what is wrong (missing, not a directory, a symbolic link where an
// area's directory must not be one, not writable by the user running the
// check); then the log file's line, and a last line saying whether a run
// could work. The exit code is 0 only then (kExitBadSettings otherwise),
// as nginx -t or visudo -c answer.

namespace processor {

class Run;

// The check of a run whose configuration and settings are read.
int checkRun(Run& run);

}  // namespace processor
