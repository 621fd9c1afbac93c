#!/usr/bin/env bash
# Installs, only when missing, the Debian and Python packages the project builds and tests with.
set -euo pipefail

debian_packages=(
  g++ cmake ninja-build ccache pkg-config clang-format
  libboost1.81-dev libboost-json1.81-dev libboost-url1.81-dev
  libcurl4-openssl-dev libssl-dev
  libgrpc++-dev protobuf-compiler-grpc libprotobuf-dev
  libfmt-dev libhowardhinnant-date-dev
  libgtest-dev libgmock-dev libbenchmark-dev
)
# mypy and pyright check the type stubs and a typed strategy in the tests; pyright's package carries its program
# and, with the "nodejs" extra, the Node.js it runs on, so neither downloads anything when it runs. ipykernel,
# nbclient and nbformat run a notebook headlessly in a real kernel in the tests.
python_packages=(
  "scikit-build-core>=0.10" "nanobind>=2.4" pytest pytest-asyncio pytest-timeout aiohttp trustme grpcio grpcio-tools
  "mypy==2.5.0" "pyright[nodejs]==1.1.414" ipykernel nbclient nbformat
)

missing=()
for package in "${debian_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "install-deps: installing Debian packages: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

python=${PYTHON:-python3}
if ! "$python" - "${python_packages[@]}" <<'PY'
import sys
from importlib.metadata import version, PackageNotFoundError
import re
for requirement in sys.argv[1:]:
    name = re.split(r"[<>=!\[]", requirement)[0]
    try:
        version(name)
    except PackageNotFoundError:
        sys.exit(1)
PY
then
  echo "install-deps: installing Python packages: ${python_packages[*]}"
  "$python" -m pip install -q "${python_packages[@]}"
fi
