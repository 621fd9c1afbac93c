#!/usr/bin/env bash
# Record, model and text/JSON headers stay light: they never include Asio, Beast, curl, gRPC or Python headers,
# directly or through another of our headers. gRPC and protobuf headers (and the generated *.pb.h) stay inside
# src/zqapi_management: no header anywhere else includes them, nor a header of that library that does.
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
grpc='#include *[<"](grpc/|grpcpp/|google/protobuf/|[^">]*\.pb\.h|zqapi_management/codec\.h)'
if hits=$(grep -rnE "$grpc" . --include='*.h' | grep -v '^\./zqapi_management/'); then
  echo "gRPC or protobuf header outside src/zqapi_management:"; echo "$hits"; status=1
fi
for header in zqapi_management/*.h; do
  [ "$header" = zqapi_management/codec.h ] && continue
  if hits=$(grep -nE "$grpc" "$header"); then
    echo "gRPC or protobuf in a public header of zqapi_management:"; echo "$header: $hits"; status=1
  fi
done
[ $status -eq 0 ] && echo "light headers: ok"
exit $status
