#!/usr/bin/env bash
# Runs the example backtest offline against the local stand-ins.
set -euo pipefail
python=${PYTHON:-python3}
"$python" -c "import kestrelon, kestrelon.models; print('kestrelon imported from', kestrelon.__file__)"
echo "demo: the example backtest is not available yet; the runtime and the local stand-ins land in later work."
