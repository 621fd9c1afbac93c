#!/usr/bin/env bash
# Builds Google Benchmark in Release (NDEBUG, no library assertions in the measured loops) from Debian's source
# package of the version the system's libbenchmark-dev has, and installs it under the given prefix, once. The
# system's package is built without NDEBUG and reports itself as a debug build. The source comes through
# apt-get with a private package list (deb-src of the system's Debian release, checked against Debian's signed
# index), so the machine's own apt configuration is left as it is.
#   scripts/build-google-benchmark.sh <prefix>
# Prints the directory to hand to CMake as benchmark_DIR (its only output on stdout); fails when it cannot.
set -euo pipefail
prefix=$(realpath -m "$1")
config_dir="$prefix/lib/cmake/benchmark"
if [[ -f "$config_dir/benchmarkConfig.cmake" ]]; then
  echo "$config_dir"
  exit 0
fi

debian_version=$(dpkg-query -W -f='${Version}' libbenchmark-dev 2>/dev/null || true)
version=${debian_version%-*}
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
work="$prefix.build"
rm -rf "$work"
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/source"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $codename main" \
  >"$work/apt/sources.list"
apt_options=(-q -o "Dir::Etc::SourceList=$work/apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
  -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache" -o APT::Sandbox::User=root)
echo "build-google-benchmark: fetching Debian's source of benchmark ${version:-(latest)}" >&2
apt-get "${apt_options[@]}" update >&2
(cd "$work/source" && apt-get "${apt_options[@]}" source --download-only "benchmark${debian_version:+=$debian_version}" >&2 ||
  apt-get "${apt_options[@]}" source --download-only benchmark >&2)
tarball=$(ls "$work"/source/benchmark_*.orig.tar.* | head -n 1)
mkdir -p "$work/tree"
tar -xf "$tarball" -C "$work/tree" --strip-components=1

echo "build-google-benchmark: building it in Release into $prefix" >&2
cmake -S "$work/tree" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DCMAKE_INSTALL_LIBDIR=lib -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF \
  -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_INSTALL=ON -DBENCHMARK_INSTALL_DOCS=OFF \
  -DGIT_VERSION="${version:-0.0.0}" >&2
cmake --build "$work/build" -j "${JOBS:-2}" >&2
cmake --install "$work/build" >&2
rm -rf "$work"
echo "$config_dir"
