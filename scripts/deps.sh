# Sourced by demo.sh and test.sh: makes sure the Debian packages that the
# build, the tests and the archivers need are installed. As root it installs
# what is missing; otherwise it prints the exact line to run and stops.

# The fuzz build needs clang's runtime (libFuzzer, the sanitizers) of the
# same version as the clang that runs: libclang-rt-N-dev for an installed
# clang N, otherwise the unversioned pair clang + libclang-rt-dev, which
# Debian keeps at the same version.
korveld_clang_runtime() {
  local major
  major=$(clang -dumpversion 2>/dev/null | cut -d. -f1)
  if [ -n "$major" ]; then echo "libclang-rt-$major-dev"; else echo libclang-rt-dev; fi
}

korveld_packages=(
  build-essential cmake ninja-build pkg-config
  libncurses-dev libgtest-dev libgmock-dev libbenchmark-dev libdeflate-dev libtomlplusplus-dev
  clang "$(korveld_clang_runtime)"
  tmux strace zip unzip arj lhasa jlha-utils arc python3
  dpkg-dev debhelper lintian bubblewrap python3-seccomp systemd man-db
)
# dpkg-dev and debhelper: the package test's dpkg-buildpackage over
# debian/rules (no fakeroot: the package builds without root); lintian
# checks the package. systemd for systemd-analyze, which checks and rates
# the example units (installing it on a machine without it starts
# nothing); bubblewrap and python3-seccomp: the package test runs the
# programs in the example service's sandbox. man-db: the man pages rendered
# as a reader sees them. python3: its zipfile makes the reliability tests'
# zip bomb.

korveld_missing_packages() {
  local p
  for p in "${korveld_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

korveld_install_packages() {
  local missing
  missing=$(korveld_missing_packages | tr '\n' ' ')
  [ -z "${missing// /}" ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: $missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    # shellcheck disable=SC2086
    apt-get install -y --no-install-recommends $missing
  else
    echo "These Debian packages are missing. Install them with:" >&2
    echo "  sudo apt-get install -y $missing" >&2
    echo "or, as root (su -):" >&2
    echo "  apt-get install -y $missing" >&2
    exit 2
  fi
}

# Configures and builds one build tree: korveld_build DIR [cmake options...]
korveld_build() {
  local dir=$1
  shift
  cmake -S "$korveld_root" -B "$dir" -G Ninja "$@" >"$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log"; return 1; }
  cmake --build "$dir" -j "$(nproc)"
}

korveld_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
