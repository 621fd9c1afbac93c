#!/usr/bin/env bash
# Record, model and text/JSON headers stay light: they never include Asio, Beast, curl, gRPC or Python headers,
# directly or through another of our headers.
set -euo pipefail
cd "$(dirname "$0")/../src"
heavy='#include *[<"](boost/asio|boost/beast|curl/|grpc|grpcpp/|Python\.h|nanobind/|platform/async/|platform/net/)'
status=0
for dir in platform/text platform/json platform/log zq_core/domain zq_core/utils; do
  [ -d "$dir" ] || continue
  if hits=$(grep -rnE "$heavy" "$dir" --include='*.h' --include='*.cpp'); then
    echo "heavy include in a light layer:"; echo "$hits"; status=1
  fi
done
[ $status -eq 0 ] && echo "light headers: ok"
exit $status
