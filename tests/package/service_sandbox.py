#!/usr/bin/python3
"""Runs a command under the sandbox that a systemd service unit describes,
where systemd cannot start the unit (no systemd as PID 1, as in CI).

    service_sandbox.py UNIT [--map FROM=TO] [--visible PATH] -- COMMAND...
    service_sandbox.py UNIT [--map FROM=TO] --selfcheck

The unit's sandbox settings are read from its [Service] section and done
the way systemd does them: the file system, the devices, the network and
the namespaces by bubblewrap (mount, network, IPC, UTS, PID namespaces of
their own), every restriction of system calls by seccomp filters built like
systemd's (one filter per setting, all stacked): the allow-list of
SystemCallFilter= with its groups as systemd-analyze expands them,
MemoryDenyWriteExecute=, LockPersonality=, RestrictNamespaces=,
RestrictSUIDSGID=, RestrictAddressFamilies=. As root the command runs as
the user nobody, as a service runs as its User=. --map puts a path of the
unit (ReadWritePaths=/srv/bbs) at another place; --visible keeps a path
below /tmp (hidden by PrivateTmp=) visible read-only, for the programs
under test.

A setting of the unit that is neither done here nor in KNOWN_BY_REASON
ends the run with an error: a new setting is never taken as checked.
--selfcheck runs, inside the sandbox, one attempt at each thing the unit
forbids and says which were refused (each must be).

Exit code: the command's; 77 when bubblewrap or python3-seccomp is missing;
2 for a unit it cannot emulate.
"""
import configparser
import ctypes
import errno
import os
import re
import shutil
import subprocess
import sys

# What a run under the sandbox cannot show, with the reason it holds: each
# of these acts outside the programs' reach or after the run, or is already
# covered by another setting done here.
KNOWN_BY_REASON = {
    "IPAddressDeny": "PrivateNetwork: a namespace of its own has no address to reach",
    "RemoveIPC": "acts when the service stops; the run has an IPC namespace of its own",
    "RestrictRealtime": "its calls (sched_setscheduler) are in @resources, which the filter leaves out",
    "ProtectKernelModules": "no capability; the module calls are in @privileged",
    "ProtectKernelTunables": "/proc/sys and /sys are read-only (the root is bound read-only)",
    "ProtectKernelLogs": "/dev/kmsg is absent (PrivateDevices); syslog() needs a capability",
    "ProtectControlGroups": "/sys/fs/cgroup is read-only (the root is bound read-only)",
    "ProtectClock": "the clock calls are in @clock, part of @privileged",
    "ProtectHostname": "a UTS namespace of its own; sethostname is in @privileged",
    "ProtectProc": "a PID namespace of its own: /proc shows the run's processes only",
    "ProcSubset": "the programs open only /proc/self and /proc/PID paths of their own",
    "PrivateMounts": "a mount namespace of its own",
    "SystemCallArchitectures": "a seccomp filter lets only the native architecture's calls through",
    "SystemCallErrorNumber": "the allow-list filter answers every other call with this error",
}
# The service's own settings, not its sandbox: the caller supplies them.
NOT_SANDBOX = {
    "Type", "User", "Group", "WorkingDirectory", "Environment", "ExecStart", "StandardInput",
    "SuccessExitStatus",
}

PROT_WRITE, PROT_EXEC = 0x2, 0x4
SHM_EXEC = 0o100000
O_CREAT = 0o100
S_ISUID, S_ISGID = 0o4000, 0o2000
CLONE_NEW = 0x00020000 | 0x02000000 | 0x04000000 | 0x08000000 | 0x10000000 | 0x20000000 | 0x40000000 | 0x00000080
PER_LINUX = 0


def fail(text, code=2):
    print(f"service_sandbox: {text}", file=sys.stderr)
    sys.exit(code)


def read_unit(path):
    settings = {}
    section = None
    with open(path) as unit:
        for line in unit:
            line = line.strip()
            if not line or line[0] in "#;":
                continue
            if line.startswith("["):
                section = line.strip("[]")
                continue
            key, _, value = line.partition("=")
            if section == "Service":
                settings.setdefault(key, []).append(value)
    return settings


def syscall_groups():
    shown = subprocess.run(["systemd-analyze", "syscall-filter", "--no-pager"], capture_output=True, text=True,
                           check=True).stdout
    groups, current = {}, None
    for line in shown.splitlines():
        word = line.strip()
        if not word or word.startswith("#"):
            continue
        if not line.startswith(" ") and word.startswith("@"):
            current = groups.setdefault(word.split()[0], [])
        elif current is not None:
            current.append(word.split()[0])
    return groups


def expand(names, groups, seen=None):
    seen = set() if seen is None else seen
    calls = set()
    for name in names:
        if name.startswith("@"):
            if name in seen:
                continue
            seen.add(name)
            if name not in groups:
                fail(f"unknown system call group {name}")
            calls |= expand(groups[name], groups, seen)
        else:
            calls.add(name)
    return calls


def load_filters(settings):
    import seccomp
    from seccomp import ALLOW, ERRNO, Arg, EQ, NE, MASKED_EQ, SyscallFilter

    def yes(key):
        return settings.get(key, ["no"])[-1] in ("yes", "true", "1", "on")

    def rule(f, action, call, *args):
        try:
            f.add_rule(action, call, *args)
        except (RuntimeError, ValueError, OSError):
            pass  # not a call of this architecture

    filters = []
    lines = settings.get("SystemCallFilter", [])
    if lines:
        groups = syscall_groups()
        allowed = None
        for line in lines:
            deny = line.startswith("~")
            names = set(expand(line.lstrip("~").split(), groups))
            if allowed is None and not deny:
                allowed = names
            elif deny:
                allowed = (allowed if allowed is not None else set()) - names
            else:
                allowed |= names
        error = getattr(errno, settings.get("SystemCallErrorNumber", ["EPERM"])[-1])
        f = SyscallFilter(defaction=ERRNO(error))
        for call in sorted(allowed):
            rule(f, ALLOW, call)
        filters.append(f)
    if yes("MemoryDenyWriteExecute"):
        f = SyscallFilter(defaction=ALLOW)
        rule(f, ERRNO(errno.EPERM), "mmap", Arg(2, MASKED_EQ, PROT_WRITE | PROT_EXEC, PROT_WRITE | PROT_EXEC))
        rule(f, ERRNO(errno.EPERM), "mprotect", Arg(2, MASKED_EQ, PROT_EXEC, PROT_EXEC))
        rule(f, ERRNO(errno.EPERM), "pkey_mprotect", Arg(2, MASKED_EQ, PROT_EXEC, PROT_EXEC))
        rule(f, ERRNO(errno.EPERM), "shmat", Arg(2, MASKED_EQ, SHM_EXEC, SHM_EXEC))
        filters.append(f)
    if yes("LockPersonality"):
        f = SyscallFilter(defaction=ALLOW)
        rule(f, ERRNO(errno.EPERM), "personality", Arg(0, NE, PER_LINUX))
        filters.append(f)
    if yes("RestrictNamespaces"):
        f = SyscallFilter(defaction=ALLOW)
        for bit in range(32):
            if CLONE_NEW & (1 << bit):
                rule(f, ERRNO(errno.EPERM), "unshare", Arg(0, MASKED_EQ, 1 << bit, 1 << bit))
                rule(f, ERRNO(errno.EPERM), "clone", Arg(0, MASKED_EQ, 1 << bit, 1 << bit))
        rule(f, ERRNO(errno.EPERM), "setns")
        # clone3's flags are behind a pointer: systemd answers ENOSYS, and
        # the C library falls back to clone.
        rule(f, ERRNO(errno.ENOSYS), "clone3")
        filters.append(f)
    if yes("RestrictSUIDSGID"):
        f = SyscallFilter(defaction=ALLOW)
        for bit in (S_ISUID, S_ISGID):
            for call, mode in (("chmod", 1), ("fchmod", 1), ("fchmodat", 2), ("creat", 1), ("mknod", 1),
                               ("mknodat", 2)):
                rule(f, ERRNO(errno.EPERM), call, Arg(mode, MASKED_EQ, bit, bit))
            for call, flags, mode in (("open", 1, 2), ("openat", 2, 3)):
                rule(f, ERRNO(errno.EPERM), call, Arg(flags, MASKED_EQ, O_CREAT, O_CREAT),
                     Arg(mode, MASKED_EQ, bit, bit))
        filters.append(f)
    families = settings.get("RestrictAddressFamilies", [])
    if families:
        if families[-1] != "none":
            fail("only RestrictAddressFamilies=none is emulated")
        f = SyscallFilter(defaction=ALLOW)
        rule(f, ERRNO(errno.EAFNOSUPPORT), "socket")
        filters.append(f)
    # The allow-list last: seccomp() itself is not on it.
    for f in filters[1:] + filters[:1] if lines else filters:
        try:
            f.load()
        except RuntimeError as e:
            fail(f"a seccomp filter was refused: {e}; {f}")


def bwrap_arguments(settings, mapped, visible):
    def value(key):
        return settings.get(key, ["no"])[-1]

    args = ["bwrap", "--die-with-parent", "--new-session", "--cap-drop", "ALL",
            "--unshare-ipc", "--unshare-uts", "--unshare-pid", "--unshare-cgroup-try"]
    if value("ProtectSystem") != "strict":
        fail("only ProtectSystem=strict is emulated")
    args += ["--ro-bind", "/", "/", "--proc", "/proc"]
    args += ["--dev", "/dev"] if value("PrivateDevices") == "yes" else ["--dev-bind", "/dev", "/dev"]
    if value("PrivateTmp") == "yes":
        args += ["--tmpfs", "/tmp", "--tmpfs", "/var/tmp"]
    if value("ProtectHome") == "yes":
        for home in ("/home", "/root", "/run/user"):
            if os.path.isdir(home):
                args += ["--tmpfs", home]
    if value("PrivateNetwork") == "yes":
        args.append("--unshare-net")
    for path in visible:
        args += ["--ro-bind", path, path]
    for line in settings.get("ReadWritePaths", []):
        for path in line.split():
            path = mapped(path.lstrip("-"))
            args += ["--bind", path, path]
    return args


def main():
    argv = sys.argv[1:]
    if not argv:
        fail(__doc__.strip().splitlines()[2])
    unit, argv = argv[0], argv[1:]
    maps, visible, command, selfcheck = [], [], [], False
    while argv:
        word = argv.pop(0)
        if word == "--map":
            maps.append(argv.pop(0).split("=", 1))
        elif word == "--visible":
            visible.append(argv.pop(0))
        elif word == "--selfcheck":
            selfcheck = True
        elif word == "--":
            command = argv
            break
        else:
            fail(f"unknown argument {word}")

    def mapped(path):
        for source, target in maps:
            if path == source or path.startswith(source + "/"):
                return target + path[len(source):]
        return path

    settings = read_unit(unit)
    emulated = {"ProtectSystem", "ReadWritePaths", "ProtectHome", "PrivateTmp", "PrivateDevices", "PrivateNetwork",
                "NoNewPrivileges", "CapabilityBoundingSet", "SystemCallFilter", "MemoryDenyWriteExecute",
                "LockPersonality", "RestrictNamespaces", "RestrictSUIDSGID", "RestrictAddressFamilies"}
    unknown = set(settings) - emulated - set(KNOWN_BY_REASON) - NOT_SANDBOX
    if unknown:
        fail("settings neither emulated nor known by reason: " + " ".join(sorted(unknown)))
    if settings.get("CapabilityBoundingSet", ["x"])[-1] != "":
        fail("only an empty CapabilityBoundingSet= is emulated")

    if os.environ.get("KORVELD_IN_SANDBOX") == unit:
        # Inside bubblewrap: the filters, then the command (or the checks).
        os.environ.pop("KORVELD_IN_SANDBOX")
        load_filters(settings)
        if selfcheck:
            return self_check()
        os.execvp(command[0], command)

    if settings.get("SystemCallFilter") and not shutil.which("systemd-analyze"):
        print("systemd-analyze missing: the system call groups are not known", file=sys.stderr)
        return 77
    if not shutil.which("bwrap"):
        print("bwrap (bubblewrap) missing: the sandbox cannot be emulated", file=sys.stderr)
        return 77
    try:
        import seccomp  # noqa: F401
    except ImportError:
        print("python3-seccomp missing: the sandbox cannot be emulated", file=sys.stderr)
        return 77
    if not command and not selfcheck:
        fail("no command")
    here = os.path.abspath(__file__)
    inner = bwrap_arguments(settings, mapped, visible + [os.path.dirname(here), os.path.abspath(unit)])
    inner += ["--chdir", os.getcwd(), "--setenv", "KORVELD_IN_SANDBOX", unit,
              "/usr/bin/python3", here, unit] + sum((["--map", f"{a}={b}"] for a, b in maps), [])
    inner += ["--selfcheck"] if selfcheck else ["--"] + command
    if os.geteuid() == 0:
        inner = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--inh-caps=-all"] + inner
    return subprocess.run(inner).returncode


def self_check():
    """One attempt at each thing the unit forbids; each must fail."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.mmap.restype = ctypes.c_void_p
    libc.mmap.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_long]
    results = []

    def attempt(name, refused):
        results.append((name, refused))
        print(f"{'refused' if refused else 'ALLOWED'}: {name}")

    attempt("a writable and executable mapping",
            libc.mmap(None, 4096, 0x1 | PROT_WRITE | PROT_EXEC, 0x22, -1, 0) in (None, ctypes.c_void_p(-1).value))
    attempt("another personality", libc.personality(0x0008) == -1)
    attempt("a user namespace", libc.unshare(0x10000000) == -1)
    try:
        import socket
        socket.socket(socket.AF_UNIX)
        attempt("a socket", False)
    except OSError:
        attempt("a socket", True)
    try:
        with open("/usr/.korveld-sandbox", "w"):
            pass
        attempt("a file written outside ReadWritePaths", False)
    except OSError:
        attempt("a file written outside ReadWritePaths", True)
    attempt("a privileged call (setgroups)", libc.setgroups(0, None) == -1)
    probe = "korveld-sandbox-suid"
    try:
        with open(probe, "w"):
            pass
        try:
            os.chmod(probe, 0o4755)
            attempt("a setuid file", False)
        except OSError:
            attempt("a setuid file", True)
    finally:
        os.unlink(probe)
    with open("/proc/net/dev") as devices:
        names = [line.split(":")[0].strip() for line in devices.readlines()[2:]]
    attempt("a network device beside lo", names == ["lo"])
    return 0 if all(refused for _, refused in results) else 1


if __name__ == "__main__":
    sys.exit(main())
