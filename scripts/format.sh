#!/usr/bin/env bash
# Applies the project's C++ style to every C++ file of the worktree that git tracks or would track (untracked but not
# ignored, so new files are checked before they are added), or checks it with --check: clang-format (.clang-format),
# then the width of comments, which clang-format leaves alone (scripts/comment_width.py wraps the prose comment lines
# over the width, and names those it cannot wrap).
set -euo pipefail
cd "$(dirname "$0")/.."
check=()
[ "${1:-}" = "--check" ] && check=(--check)
files() { git ls-files -z --cached --others --exclude-standard '*.cpp' '*.h'; }
status=0
if [ ${#check[@]} -gt 0 ]; then
    files | xargs -0 clang-format --dry-run -Werror || status=1
else
    files | xargs -0 clang-format -i
fi
files | xargs -0 python3 scripts/comment_width.py "${check[@]}" || status=1
exit "$status"
