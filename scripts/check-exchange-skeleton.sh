#!/usr/bin/env bash
# Every exchange folder under src/ri_vevizidav/ is built from the same pieces, under the same names
# (docs/exchanges.md says what each holds; the model exchange, docs/model-exchange/, has one of each). Prints every
# piece a folder lacks and fails; prints the pieces it checked when all are there.
#
# An exchange is the folder src/ri_vevizidav/<exchange>/ (every folder there but client/), named as the Exchange
# values of its markets begin (GateIoLinear: gateio); its values are the constants of
# src/zq_core/domain/exchanges/<exchange>.h. Its markets are the Exchange values its factory unit
# (src/ri_vevizidav/client/<exchange>.cpp) hands out. Pieces:
#   always        the shared module, the market kit in rest/, the build lines, the factory unit and the header of
#                 its arms (src/ri_vevizidav/client/<exchange>_arms.h), the test support, the stand-in set of the
#                 factory tests and the factory test;
#   each market   <market>/rest/client.h, and every market folder is a market of the exchange;
#   with ws/      the private stream in ws/private/, a listener arm for each kind of stream it carries (orders,
#                 positions, wallets) with its listener files (at least one, but for `streams_without_listeners`),
#                 and the stream's stand-in.
# The tree checked is the repository's, or the one given as the argument (tests of this script).
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# The shared module and the market kit, under src/ri_vevizidav/<exchange>/.
shared_files=(
  endpoints.h endpoints.cpp                 # API types, hosts per environment, the kit's EndpointTable
  headers_builder.h headers_builder.cpp     # the signer: signs the bytes sent
  error_handler.h error_handler.cpp         # the error hook over the exchange's error bodies
  rest/market.h                             # the market table: one row of data per market
  rest/connection.h rest/connection.cpp     # the signed connection and its request step
  rest/instruments.h                        # the instrument list through the shared cache (a .cpp beside it if any)
  rest/operations.h rest/operations.cpp     # the operations the markets perform alike
)
# The private stream, under src/ri_vevizidav/<exchange>/ws/private/.
stream_files=(
  market.h market.cpp                       # the private-stream rows
  message_builder.h message_builder.cpp     # address, login, subscriptions and their answers
  client.h client.cpp                       # the private-stream client
)
# The listeners of each kind of stream, by the kind's listener arm create_<exchange>_<kind>_listener.
listener_files() {
  case "$1" in
    order_update) printf '%s\n' order_listener.h order_listener.cpp ;;  # the order stream's frames and rows, on the kit's listener
    # the raw listeners, one per topic, and the unified listeners
    position | wallet) printf '%s\n' topic_listener.h topic_listener.cpp unified_listener.h unified_listener.cpp ;;
  esac
}
stream_kinds="order_update position wallet"
# Exchanges whose private stream carries none of those kinds: their stream client is used directly, with no listener
# arm. Paradigm's future-spread stream carries no positions, orders or wallets the system reads.
streams_without_listeners="paradigm"

# The folder of a market, from the end of its Exchange value.
market_folder() {
  case "$1" in
    Spot) echo spot ;;
    SpotMargin) echo spotmargin ;;
    Linear) echo linear ;;
    Inverse) echo inverse ;;
    Option) echo option ;;
    CopyTrade) echo copy_trade ;;
    FutureSpreadDashboard) echo future_spread_dashboard ;;
    *) return 1 ;;
  esac
}
market_folders="spot spotmargin linear inverse option copy_trade future_spread_dashboard"
not_markets="models rest ws"

status=0
missing() {
  echo "exchange skeleton: $1: missing $2"
  status=1
}
need_file() {  # exchange, path
  [ -f "$2" ] || missing "$1" "$2"
}

checked=0
for dir in src/ri_vevizidav/*/; do
  exchange=$(basename "$dir")
  [ "$exchange" = client ] && continue
  checked=$((checked + 1))
  root=src/ri_vevizidav/$exchange
  prefix_length=${#exchange}

  # Exchange values of this exchange: the constants of its header, each beginning, in lower case, with the folder's
  # name; the header's rows gathered in the whole list.
  values_header=src/zq_core/domain/exchanges/$exchange.h
  if [ ! -f "$values_header" ]; then
    missing "$exchange" "$values_header (its Exchange values and their rows)"
    continue
  fi
  values=""
  for value in $(grep -oE '^inline constexpr Exchange [A-Za-z]+' "$values_header" | awk '{print $4}'); do
    if [ "$(echo "${value:0:prefix_length}" | tr '[:upper:]' '[:lower:]')" = "$exchange" ]; then
      values+=" $value"
    else
      echo "exchange skeleton: $exchange: $value in $values_header does not begin with the folder's name;" \
        "name the folder as its values begin (GateIoLinear: gateio)"
      status=1
    fi
  done
  if [ -z "$values" ]; then
    missing "$exchange" "an Exchange value (inline constexpr Exchange <Name>{<position>};) in $values_header"
    continue
  fi
  grep -q "exchanges::${exchange}_rows" src/zq_core/domain/exchange_list.h ||
    missing "$exchange" "its rows exchanges::${exchange}_rows gathered in src/zq_core/domain/exchange_list.h"

  for file in "${shared_files[@]}"; do need_file "$exchange" "$root/$file"; done
  compgen -G "$root/models/*.h" >/dev/null || missing "$exchange" "$root/models/ (its records)"

  # Its build lines, the factory unit and its arms, and the test support of every exchange.
  grep -q "^kn_library(ri_vevizidav_$exchange " src/CMakeLists.txt ||
    missing "$exchange" "its library kn_library(ri_vevizidav_$exchange ...) in src/CMakeLists.txt"
  grep -q "^kn_tests(ri_vevizidav_${exchange}_tests " tests/cpp/CMakeLists.txt ||
    missing "$exchange" "its tests kn_tests(ri_vevizidav_${exchange}_tests ...) in tests/cpp/CMakeLists.txt"
  unit=src/ri_vevizidav/client/$exchange.cpp
  need_file "$exchange" "$unit"
  arms=src/ri_vevizidav/client/${exchange}_arms.h
  if [ ! -f "$arms" ]; then
    missing "$exchange" "$arms (the declarations of its arms)"
  elif ! grep -q "create_${exchange}_rest_client" "$arms"; then
    missing "$exchange" "its REST arm create_${exchange}_rest_client in $arms"
  fi
  need_file "$exchange" "tests/cpp/ri_vevizidav/$exchange/client_fixture.h"
  need_file "$exchange" "tests/cpp/support/${exchange}_stand_in.h"
  need_file "$exchange" "tests/cpp/support/${exchange}_stand_in.cpp"
  need_file "$exchange" "tests/fixtures/$exchange/README.md"
  need_file "$exchange" "tests/cpp/ri_vevizidav/client/${exchange}_stand_ins.h"
  need_file "$exchange" "tests/cpp/ri_vevizidav/client/${exchange}_factory_test.cpp"

  # Every market the factory unit hands out has its client.
  if [ -f "$unit" ]; then
    for value in $(grep -oE 'exchanges::[A-Za-z]+' "$unit" | sed 's/^exchanges:://' | sort -u); do
      [[ " $values " == *" $value "* ]] || continue
      if folder=$(market_folder "${value:prefix_length}"); then
        need_file "$exchange" "$root/$folder/rest/client.h"
      else
        missing "$exchange" "a market folder for $value (add its name to market_folder in $0)"
      fi
    done
  fi
  # Every other folder is a market.
  for sub in "$root"/*/; do
    name=$(basename "$sub")
    [[ " $not_markets " == *" $name "* ]] && continue
    if [[ " $market_folders " != *" $name "* ]]; then
      echo "exchange skeleton: $exchange: $root/$name/ is no market folder ($market_folders) nor $not_markets"
      status=1
      continue
    fi
    need_file "$exchange" "$root/$name/rest/client.h"
  done

  # The private stream, once the exchange has one.
  if [ -d "$root/ws" ]; then
    for file in "${stream_files[@]}"; do need_file "$exchange" "$root/ws/private/$file"; done
    kinds=""
    for kind in $stream_kinds; do
      grep -qs "create_${exchange}_${kind}_listener" "$arms" && kinds+=" $kind"
    done
    [ -n "$kinds" ] || [[ " $streams_without_listeners " == *" $exchange "* ]] ||
      missing "$exchange" "its listener arm create_${exchange}_order_update_listener (or _position_, _wallet_) in $arms"
    for file in $(for kind in $kinds; do listener_files "$kind"; done | sort -u); do
      need_file "$exchange" "$root/ws/private/$file"
    done
    need_file "$exchange" "tests/cpp/support/${exchange}_ws_stand_in.h"
    need_file "$exchange" "tests/cpp/support/${exchange}_ws_stand_in.cpp"
  fi
done

if [ $checked -eq 0 ]; then
  echo "exchange skeleton: no exchange folder under src/ri_vevizidav/"
  status=1
fi
[ $status -eq 0 ] && echo "exchange skeleton: ok ($checked exchanges)"
exit $status
