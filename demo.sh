#!/usr/bin/env bash
# Builds Korveld and runs the processor on a built-in demo area: sample TIC
# files and received files laid out afresh in a scratch folder, processed by
# ticproc in this terminal; then shows the new-files list it wrote.
# Installs the Debian packages it needs when run as root.
set -euo pipefail
source "$(dirname "$0")/scripts/deps.sh"
cd "$korveld_root"
korveld_install_packages
mkdir -p build
korveld_build build/demo -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVELD_BUILD_TESTS=OFF -DKORVELD_BUILD_BENCH=OFF
exec demo/run-demo.sh build/demo
