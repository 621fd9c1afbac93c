#!/usr/bin/env bash
# Configures (once) and builds the project into the given directory, printing how long the build took and the
# five slowest translation units it compiled (from ninja's log; units not rebuilt this time are left out).
#   scripts/build.sh <build dir> [extra cmake arguments...]
set -euo pipefail
build_dir=$1; shift
start=$(date +%s)
cmake -S . -B "$build_dir" -G Ninja -DPython_EXECUTABLE="$(command -v "${PYTHON:-python3}")" "$@" >/dev/null
cmake --build "$build_dir" -j "${JOBS:-$(nproc)}"
echo "build: ${build_dir} built in $(( $(date +%s) - start ))s"
# (awk, not head, ends the pipeline: head closing early would kill sort with SIGPIPE under pipefail.)
# .ninja_log lines: start ms, end ms, output mtime (ns since the epoch), output, hash. An output written since
# this build began was compiled by it.
if [ -f "$build_dir/.ninja_log" ]; then
  slowest=$(awk -F'\t' -v since="$(( (start - 1) * 1000000000 ))" \
    '!/^#/ && $4 ~ /\.o$/ && $3 + 0 >= since + 0 { printf "%7.1fs  %s\n", ($2 - $1) / 1000, $4 }' \
    "$build_dir/.ninja_log" | sort -rn | awk 'NR <= 5')
  if [ -n "$slowest" ]; then
    echo "build: slowest units compiled:"
    echo "$slowest"
  fi
fi
