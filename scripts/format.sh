#!/usr/bin/env bash
# Applies the project's C++ style (.clang-format) to every tracked C++ file, or checks it with --check.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=(-i)
[ "${1:-}" = "--check" ] && mode=(--dry-run -Werror)
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format "${mode[@]}"
