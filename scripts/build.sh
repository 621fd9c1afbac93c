#!/usr/bin/env bash
# Configures (once) and builds the project into the given directory, printing how long the build took.
#   scripts/build.sh <build dir> [extra cmake arguments...]
set -euo pipefail
build_dir=$1; shift
start=$(date +%s)
cmake -S . -B "$build_dir" -G Ninja -DPython_EXECUTABLE="$(command -v "${PYTHON:-python3}")" "$@" >/dev/null
cmake --build "$build_dir" -j "${JOBS:-$(nproc)}"
echo "build: ${build_dir} built in $(( $(date +%s) - start ))s"
