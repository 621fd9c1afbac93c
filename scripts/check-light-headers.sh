#!/usr/bin/env bash
# Record, model and text/JSON headers stay light: they never include Asio, Beast, curl, gRPC or Python headers,
# directly or through another of our headers. Checked: every file of the light layers (platform/text, platform/json,
# platform/log, zq_core/domain, zq_core/utils) and every header of an exchange's records (src/ri_vevizidav/<exchange>/
# models/ and <market>/models/), each with the headers of ours it includes, followed to the end. gRPC and protobuf
# headers (and the generated *.pb.h) stay inside src/zqapi_management: no header anywhere else includes them, nor a
# header of that library that does.
set -euo pipefail
cd "$(dirname "$0")/../src"
heavy='#include *[<"](boost/asio|boost/beast|curl/|grpc|grpcpp/|Python\.h|nanobind/|platform/async/|platform/net/)'
status=0

# The first heavy include a file reaches, in REPLY: "<file> -> <header> -> ...: <include line>", or "" for none.
declare -A reached=()
heavy_include() {
  local file=$1 line found=""
  if [[ -v reached[$file] ]]; then REPLY=${reached[$file]}; return; fi
  reached[$file]=""  # a header included again on the way (a cycle) adds nothing
  while IFS= read -r line; do
    if [[ $line =~ $heavy ]]; then
      found="$file: $line"
      break
    fi
    if [[ $line =~ ^\#include\ *\"([^\"]+)\" ]] && [ -f "${BASH_REMATCH[1]}" ]; then
      heavy_include "${BASH_REMATCH[1]}"
      if [ -n "$REPLY" ]; then
        found="$file -> $REPLY"
        break
      fi
    fi
  done < <(grep -E '^ *#include' "$file" || true)
  reached[$file]=$found
  REPLY=$found
}

light=$(find platform/text platform/json platform/log zq_core/domain zq_core/utils \( -name '*.h' -o -name '*.cpp' \) \
  2>/dev/null | sort)
models=$(find ri_vevizidav -path '*/models/*' -name '*.h' | sort)
hits=""
for file in $light $models; do
  heavy_include "$file"
  [ -n "$REPLY" ] && hits+="$REPLY"$'\n'
done
if [ -n "$hits" ]; then
  echo "heavy include in a light layer or an exchange's records:"; printf '%s' "$hits"; status=1
fi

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
