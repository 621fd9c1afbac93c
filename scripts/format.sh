#!/usr/bin/env bash
# Applies the project's C++ style (.clang-format) to every C++ file of the worktree that git tracks or would track
# (untracked but not ignored, so new files are checked before they are added), or checks it with --check.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=(-i)
[ "${1:-}" = "--check" ] && mode=(--dry-run -Werror)
git ls-files -z --cached --others --exclude-standard '*.cpp' '*.h' | xargs -0 clang-format "${mode[@]}"
