#!/usr/bin/env bash
# Runs the example SMA-crossover backtest offline against the local stand-ins and prints its performance.
#   PYTHONPATH=<build dir>/python scripts/demo.sh [--days N] [--workdir DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
exec "${PYTHON:-python3}" scripts/demo.py "$@"
