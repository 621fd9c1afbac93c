#!/usr/bin/env bash
# Measures a cold build and test run (ccache off) in a new build directory: wall time, the CPU seconds of every
# compile and link (scripts/cpu-launcher.py), of the C++ tests and of the Python tests, and the slowest units by CPU.
# CPU seconds, unlike wall time, hardly depend on what else the machine is doing.
#   scripts/measure-build.sh <new build dir> [extra cmake arguments...]      (JOBS: parallel jobs, default 2)
set -euo pipefail
build_dir=$1; shift
if [ -e "$build_dir" ]; then
  echo "measure-build: $build_dir exists; a cold build needs a new directory" >&2
  exit 2
fi
mkdir -p "$build_dir"
build_dir=$(realpath "$build_dir")
jobs=${JOBS:-2}
launcher=$PWD/scripts/cpu-launcher.py
export KN_CPU_LOG=$build_dir/cpu.log CCACHE_DISABLE=1
: >"$KN_CPU_LOG"

start=$(date +%s)
cmake -S . -B "$build_dir" -G Ninja -DPython_EXECUTABLE="$(command -v "${PYTHON:-python3}")" -DKESTRELON_USE_CCACHE=OFF \
  "-DCMAKE_CXX_COMPILER_LAUNCHER=$launcher" "-DCMAKE_CXX_LINKER_LAUNCHER=$launcher" "$@" >/dev/null
cmake --build "$build_dir" -j "$jobs"
built=$(date +%s)
status=0
# The two suites side by side, as `make test` runs them; each one's wall time is its own. The Python tests stay in
# the foreground: a background job of a script starts with SIGINT ignored, and one of them sends itself Ctrl-C.
(
  code=0
  /usr/bin/time -f "%U %S" -o "$build_dir/ctest.cpu" \
    ctest --test-dir "$build_dir" -j"$jobs" --timeout 300 >"$build_dir/ctest.out" 2>&1 || code=1
  echo "$code" >"$build_dir/ctest.status"; date +%s >"$build_dir/ctest.end"
) &
PYTHONPATH="$build_dir/python" /usr/bin/time -f "%U %S" -o "$build_dir/pytest.cpu" \
  "${PYTHON:-python3}" -m pytest tests/python -q >"$build_dir/pytest.out" 2>&1 || status=1
python_tested=$(date +%s)
wait
finished=$(date +%s)
tested=$(cat "$build_dir/ctest.end")
[ "$(cat "$build_dir/ctest.status")" = 0 ] || status=1

cpu() { awk '{ printf "%.0f", $1 + $2 }' "$1"; }
awk -F'\t' -v kind=compile '$2 == kind { s += $1; n++ } END { printf "compile: %d units, %.0f CPU-s\n", n, s }' "$KN_CPU_LOG"
awk -F'\t' -v kind=link '$2 == kind { s += $1; n++ } END { printf "link:    %d programs, %.0f CPU-s\n", n, s }' "$KN_CPU_LOG"
echo "ctest:   $(cpu "$build_dir/ctest.cpu") CPU-s, $((tested - built)) s wall ($(tail -n 3 "$build_dir/ctest.out" | grep -m1 'tests passed' || echo 'see ctest.out'))"
echo "pytest:  $(cpu "$build_dir/pytest.cpu") CPU-s, $((python_tested - built)) s wall ($(tail -n 1 "$build_dir/pytest.out"))"
echo "build:   $((built - start)) s wall; all: $((finished - start)) s wall with $jobs jobs"
echo "slowest units (CPU-s):"
awk -F'\t' '$2 == "compile" { printf "%7.1f  %s\n", $1, $3 }' "$KN_CPU_LOG" | sort -rn | awk 'NR <= 5'
exit $status
