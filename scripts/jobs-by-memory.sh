#!/usr/bin/env bash
# Prints how many parallel jobs the machine can take when each needs about <MB per job> of memory: the memory
# available now (MemAvailable: free memory and what the kernel can reclaim) over that, no more than the cores and
# at least one. The sanitizer builds use it: an AddressSanitizer compile takes about 2 GB, and a default of one job
# per core ran a 23 GB machine out of memory.
#   scripts/jobs-by-memory.sh <MB per job>
set -euo pipefail
per_job_mb=$1
cores=$(nproc)
available_kb=$(awk '$1 == "MemAvailable:" { print $2 }' /proc/meminfo)
jobs=$(( ${available_kb:-0} / 1024 / per_job_mb ))
(( jobs > cores )) && jobs=$cores
(( jobs < 1 )) && jobs=1
echo "$jobs"
