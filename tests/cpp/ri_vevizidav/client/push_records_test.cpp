// What each venue's position and wallet streams make of their pushes, through the factory against the venues'
// stand-ins: a record that cannot be read (no instrument listed, a size of "NaN", a coin's balance that does not read
// or is not a finite number) costs only itself, the push's other records delivered; and a record stamped before one the
// stream told of the same position or coin (its own time or sequence), or that one pushed again, is left out. A row per
// road: each stream whose pushes carry several records, for the first rule (KuCoin's carry one), and each whose records
// carry their time or sequence, for the second (Gate.io's wallet is read over REST and carries neither). Each row's
// pushes are followed by a sentinel (a record of quantity or balance 9, stamped after them), so what was left out is
// known once it comes.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/async/runtime.h"
#include "platform/log/capture_sink.h"
#include "platform/text/display.h"
#include "platform/text/float.h"
#include "ri_vevizidav/client/binance_stand_ins.h"
#include "ri_vevizidav/client/bybit_stand_ins.h"
#include "ri_vevizidav/client/gateio_stand_ins.h"
#include "ri_vevizidav/client/kucoin_stand_ins.h"
#include "ri_vevizidav/client/listener_factory.h"
#include "ri_vevizidav/client/okx_stand_ins.h"
#include "support/fixtures.h"
#include "support/json_edit.h"
#include "support/push_stamp.h"
#include "support/run_on_pool.h"
#include "zq_core/domain/exchanges/binance.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/exchanges/gateio.h"
#include "zq_core/domain/exchanges/kucoin.h"
#include "zq_core/domain/exchanges/okx.h"

namespace push_records_test {
namespace {

using namespace std::chrono_literals;
using namespace ri_vevizidav::client;
using namespace zq_core::domain;
using platform::text::float_display;
using support::with_member;

// The records a stream delivered, in order, as "<pair> <quantity>" or "<coin> <balance>"; none once nothing more came.
using Next = std::function<std::optional<std::vector<std::string>>()>;

struct Road {
    std::string name;
    std::function<Next()> open;  // the stream opened, subscribed
    std::function<bool(std::string)> push;
    // The pushes, made in turn from the row's first stamp (`t`, a time after every record before), and the sentinel.
    std::vector<std::function<std::string(std::uint64_t t)>> pushes;
    std::function<std::string(std::uint64_t t)> sentinel;
    std::vector<std::string> delivered;  // what comes before the sentinel
};

class PushRecords : public ::testing::Test {
protected:
    template <class T>
    T run(platform::async::Awaitable<T> task) {
        return support::run_on_pool(pool, std::move(task), 20s);
    }

    // The records of a list as the rows write them.
    static std::vector<std::string> texts(const std::vector<UnifiedPosition>& positions) {
        std::vector<std::string> out;
        for (const auto& p : positions)
            out.push_back(platform::text::display(p.symbol) + " " + float_display(p.quantity));
        return out;
    }
    static std::vector<std::string> texts(const std::vector<UnifiedBalance>& balances) {
        std::vector<std::string> out;
        for (const auto& b : balances) out.push_back(b.coin + " " + float_display(b.wallet_balance));
        return out;
    }

    // The market's unified position (`wallet`: wallet) stream, its next lists as texts.
    Next open(Exchange exchange, bool wallet = false) {
        const SharedCache cache = new_string_cache(100);
        if (wallet) {
            auto listener = run(create_wallet_listener(factory_stand_ins::account(exchange), std::nullopt, retry, {},
                                                       std::nullopt, cache));
            if (!listener) throw std::runtime_error("no wallet stream: " + listener.error().to_string());
            auto receiver = run((*listener)->unified_wallet_listener());
            if (!receiver) throw std::runtime_error("not subscribed: " + receiver.error().to_string());
            return next_of(std::make_shared<std::decay_t<decltype(*receiver)>>(std::move(*receiver)));
        }
        auto listener = run(create_position_listener(factory_stand_ins::account(exchange), std::nullopt, retry, {},
                                                     std::nullopt, cache));
        if (!listener) throw std::runtime_error("no position stream: " + listener.error().to_string());
        auto receiver = run((*listener)->unified_position_listener());
        if (!receiver) throw std::runtime_error("not subscribed: " + receiver.error().to_string());
        return next_of(std::make_shared<std::decay_t<decltype(*receiver)>>(std::move(*receiver)));
    }

    template <class Receiver>
    Next next_of(std::shared_ptr<Receiver> receiver) {
        return [this, receiver]() -> std::optional<std::vector<std::string>> {
            auto item = support::receive_in_time(pool, *receiver, 5s);
            if (!item || !*item) return std::nullopt;
            return texts(**item);
        };
    }

    platform::log::ScopedCapture capture;
    zq_core::client::ws::WsRetryConfig retry{{3, 1s}, 5s};
    platform::async::Runtime pool{2};
};

// A Bybit position push made `time` (its "creationTime") of positions made by `position`.
std::string bybit_push(std::string_view topic, std::uint64_t time, const std::vector<std::string>& data) {
    std::string text = R"({"id":"p-)" + std::to_string(time) + R"(","topic":")" + std::string(topic) +
                       R"(","creationTime":)" + std::to_string(time) + R"(,"data":[)";
    for (std::size_t i = 0; i < data.size(); ++i) text += std::string(i > 0 ? "," : "") + data[i];
    return text + "]}";
}

// A Bybit linear position of leg `index` updated at `time` with sequence `seq`.
std::string bybit_position(std::string_view symbol, int index, std::string_view side, std::string_view size,
                           std::uint64_t time, std::uint64_t seq = 0) {
    return R"({"positionIdx":)" + std::to_string(index) + R"(,"symbol":")" + std::string(symbol) + R"(","side":")" +
           std::string(side) + R"(","size":")" + std::string(size) +
           R"(","entryPrice":"30000","markPrice":"30010","positionValue":"300","unrealisedPnl":"1",)"
           R"("cumRealisedPnl":"0","category":"linear","updatedTime":")" +
           std::to_string(time) + (seq != 0 ? R"(","seq":)" + std::to_string(seq) : std::string(R"(")")) + "}";
}

// A Bybit unified account's coin and its balance (a JSON value: a text or a number).
std::string bybit_account(const std::vector<std::pair<std::string, std::string>>& coins) {
    std::string text = R"({"accountType":"UNIFIED","coin":[)";
    for (std::size_t i = 0; i < coins.size(); ++i) {
        text += std::string(i > 0 ? "," : "") + R"({"coin":")" + coins[i].first + R"(","equity":"1","walletBalance":)" +
                coins[i].second + R"(,"availableToWithdraw":"1"})";
    }
    return text + "]}";
}

// OKX's recorded position push as a linear swap's update of `changes` (instrument, size, ...) each.
std::string okx_push(const std::vector<std::vector<std::pair<std::string, std::string>>>& positions) {
    const auto recorded = support::read_fixture("okx/v5/ws/private/positions.push.json").value_or("{}");
    std::string text = with_member(recorded, {"eventType"}, R"("event_update")");
    text = with_member(text, {"arg", "instType"}, R"("SWAP")");
    std::string data = "[";
    for (std::size_t i = 0; i < positions.size(); ++i) {
        std::string position = with_member(text, {"data", "0", "instId"}, R"("BTC-USDT-SWAP")");
        position = with_member(position, {"data", "0", "posSide"}, R"("net")");
        position = with_member(position, {"data", "0", "mgnMode"}, R"("cross")");
        for (const auto& [key, value] : positions[i]) position = with_member(position, {"data", "0", key}, value);
        const auto body = platform::json::from_str<platform::json::Value>(position);
        data += std::string(i > 0 ? "," : "") + platform::json::to_string((*body->find("data")->if_array())[0]);
    }
    return with_member(text, {"data"}, data + "]");
}

// An OKX position record of `pos` contracts adjusted at `time`, pushed at `pushed`.
std::vector<std::pair<std::string, std::string>> okx_position(std::string pos, std::uint64_t time,
                                                              std::uint64_t pushed) {
    return {{"pos", "\"" + pos + "\""},
            {"uTime", "\"" + std::to_string(time) + "\""},
            {"pTime", "\"" + std::to_string(pushed) + "\""}};
}

// KuCoin's recorded position change of XBTUSDTM: `quantity` lots at `time`.
std::string kucoin_position(int quantity, std::uint64_t time) {
    const auto recorded = support::read_fixture("kucoin/futures/ws/private/position.push.json").value_or("{}");
    return with_member(with_member(recorded, {"data", "currentQty"}, std::to_string(quantity)),
                       {"data", "currentTimestamp"}, std::to_string(time));
}

// KuCoin's recorded balance change of the trade account's USDT: `total` at `time`.
std::string kucoin_balance(std::string_view total, std::uint64_t time) {
    const auto recorded = support::read_fixture("kucoin/spot/ws/private/account.push.json").value_or("{}");
    return with_member(with_member(recorded, {"data", "total"}, "\"" + std::string(total) + "\""), {"data", "time"},
                       "\"" + std::to_string(time) + "\"");
}

// A Binance USD-M account update at `time` of positions (symbol, amount) in one-way mode.
std::string binance_update(std::uint64_t time, const std::vector<std::pair<std::string, std::string>>& positions) {
    std::string text = R"({"e":"ACCOUNT_UPDATE","E":)" + std::to_string(time) + R"(,"T":)" + std::to_string(time) +
                       R"(,"a":{"m":"ORDER","B":[],"P":[)";
    for (std::size_t i = 0; i < positions.size(); ++i) {
        text += std::string(i > 0 ? "," : "") + R"({"s":")" + positions[i].first + R"(","pa":")" + positions[i].second +
                R"(","ep":"9000","cr":"200","up":"-1.5","mt":"cross","iw":"0","ps":"BOTH"})";
    }
    return text + "]}}";
}

// Gate.io's recorded futures position push of (contract, size) positions in single mode at `time`.
std::string gateio_push(std::uint64_t time, const std::vector<std::pair<std::string, int>>& positions) {
    const auto recorded = support::read_fixture("gateio/ws/futures/positions.push.json").value_or("{}");
    std::string data = "[";
    for (std::size_t i = 0; i < positions.size(); ++i) {
        std::string one = with_member(recorded, {"result", "0", "contract"}, "\"" + positions[i].first + "\"");
        one = with_member(one, {"result", "0", "size"}, std::to_string(positions[i].second));
        one = with_member(one, {"result", "0", "time_ms"}, std::to_string(time));
        const auto body = platform::json::from_str<platform::json::Value>(one);
        data += std::string(i > 0 ? "," : "") + platform::json::to_string((*body->find("result")->if_array())[0]);
    }
    return with_member(recorded, {"result"}, data + "]");
}

TEST_F(PushRecords, ABadRecordCostsOnlyItselfAndAnOlderOrRepeatedOneIsLeftOutOnEveryRoad) {
    auto& bybit = bybit_stand_ins().bybit_stream;
    auto& okx = okx_stand_ins().okx_stream;
    auto& kucoin = kucoin_stand_ins().kucoin_stream;
    auto& gateio = gateio_stand_ins().gateio_stream;
    auto& binance = binance_stand_ins().binance_stream;
    binance_stand_ins().binance.serve_recorded_usdm_bodies();
    binance_stand_ins().binance.serve_listen_keys();
    const auto on = [](auto& stream) { return [&stream](std::string text) { return stream.push(std::move(text)); }; };
    const auto bybit_sentinel = [](std::uint64_t t) {
        return bybit_push("position", t + 1'000'000, {bybit_position("ETHUSDT", 0, "Buy", "9", t + 1'000'000)});
    };
    const auto bybit_wallet_sentinel = [](std::uint64_t t) {
        return bybit_push("wallet", t + 1'000'000, {bybit_account({{"S", R"("9")"}})});
    };
    const auto okx_sentinel = [](std::uint64_t t) {
        return okx_push({okx_position("900", t + 1'000'000, t + 1'000'000)});
    };
    const auto binance_sentinel = [](std::uint64_t t) { return binance_update(t + 1'000'000, {{"ETHUSDT", "9"}}); };
    const auto gateio_sentinel = [](std::uint64_t t) { return gateio_push(t + 1'000'000, {{"ETH_USDT", 900}}); };
    const std::vector<Road> roads = {
        // One record that cannot be read beside good ones.
        {"Bybit positions: a symbol without instrument data beside a good one",
         [&] { return open(exchanges::BybitLinear); },
         on(bybit),
         {[](std::uint64_t t) {
             return bybit_push(
                 "position", t,
                 {bybit_position("BTCUSDT", 0, "Buy", "0.012", t), bybit_position("SOLUSDT", 0, "Buy", "1", t)});
         }},
         bybit_sentinel,
         {"BTC/USDT 0.012"}},
        {"Bybit positions: a size of NaN beside a good one",
         [&] { return open(exchanges::BybitLinear); },
         on(bybit),
         {[](std::uint64_t t) {
             return bybit_push(
                 "position", t,
                 {bybit_position("BTCUSDT", 1, "Buy", "0.013", t), bybit_position("BTCUSDT", 2, "Sell", "NaN", t)});
         }},
         bybit_sentinel,
         {"BTC/USDT 0.013"}},
        {"Bybit wallet: a coin whose balance does not read beside a good one",
         [&] { return open(exchanges::BybitLinear, true); },
         on(bybit),
         {[](std::uint64_t t) {
             return bybit_push("wallet", t, {bybit_account({{"BTC", R"("xyz")"}, {"USDT", R"("100")"}})});
         }},
         bybit_wallet_sentinel,
         {"USDT 100"}},
        {"Bybit wallet: a coin whose balance is NaN, another's -1e400, beside a good one",
         [&] { return open(exchanges::BybitLinear, true); },
         on(bybit),
         {[](std::uint64_t t) {
             return bybit_push("wallet", t,
                               {bybit_account({{"BTC", R"("NaN")"}, {"ETH", R"("-1e400")"}, {"USDT", R"("101")"}})});
         }},
         bybit_wallet_sentinel,
         {"USDT 101"}},
        {"KuCoin wallet: a balance of -inf",
         [&] { return open(exchanges::KucoinSpot, true); },
         on(kucoin),
         {[](std::uint64_t t) { return kucoin_balance("-inf", t); }},
         [](std::uint64_t t) { return kucoin_balance("9", t + 1'000'000); },
         {}},
        {"OKX positions: a size of NaN beside a good one",
         [&] { return open(exchanges::OkxLinear); },
         on(okx),
         {[](std::uint64_t t) {
             return okx_push({okx_position("NaN", t, t), okx_position("5", t, t)});
         }},
         okx_sentinel,
         {"BTC/USDT 0.05"}},
        {"Binance positions: a size of NaN beside a good one",
         [&] { return open(exchanges::BinanceLinear); },
         on(binance),
         {[](std::uint64_t t) {
             return binance_update(t, {{"BTCUSDT", "NaN"}, {"ETHUSDT", "2"}});
         }},
         binance_sentinel,
         {"ETH/USDT 2"}},
        {"Gate.io positions: a contract without instrument data beside a good one",
         [&] { return open(exchanges::GateIoLinear); },
         on(gateio),
         {[](std::uint64_t t) {
             return gateio_push(t, {{"XRP_USDT", 1}, {"ETH_USDT", 3}});
         }},
         gateio_sentinel,
         {"ETH/USDT 0.03"}},
        // A record older than one told of the same thing, and that one again.
        {"Bybit positions: seq 99 after seq 100, then seq 100 again",
         [&] { return open(exchanges::BybitLinear); },
         on(bybit),
         {[](std::uint64_t t) {
              return bybit_push("position", t, {bybit_position("BTCUSDT", 0, "Buy", "0.01", t, 100)});
          },
          [](std::uint64_t t) {
              return bybit_push("position", t, {bybit_position("BTCUSDT", 0, "Buy", "0.02", t, 99)});
          },
          [](std::uint64_t t) {
              return bybit_push("position", t, {bybit_position("BTCUSDT", 0, "Buy", "0.01", t, 100)});
          }},
         bybit_sentinel,
         {"BTC/USDT 0.01"}},
        {"Bybit wallet: a push made 5 s earlier, then the first again",
         [&] { return open(exchanges::BybitLinear, true); },
         on(bybit),
         {[](std::uint64_t t) {
              return bybit_push("wallet", t, {bybit_account({{"USDT", R"("100")"}})});
          },
          [](std::uint64_t t) {
              return bybit_push("wallet", t - 5000, {bybit_account({{"USDT", R"("90")"}})});
          },
          [](std::uint64_t t) {
              return bybit_push("wallet", t, {bybit_account({{"USDT", R"("100")"}})});
          }},
         bybit_wallet_sentinel,
         {"USDT 100"}},
        {"OKX positions: one adjusted 5 s earlier, then the first again",
         [&] { return open(exchanges::OkxLinear); },
         on(okx),
         {[](std::uint64_t t) { return okx_push({okx_position("5", t, t)}); },
          [](std::uint64_t t) { return okx_push({okx_position("6", t - 5000, t + 1)}); },
          [](std::uint64_t t) { return okx_push({okx_position("5", t, t)}); }},
         okx_sentinel,
         {"BTC/USDT 0.05"}},
        {"KuCoin positions: one of 5 s earlier, then the first again",
         [&] { return open(exchanges::KucoinLinear); },
         on(kucoin),
         {[](std::uint64_t t) { return kucoin_position(4, t); },
          [](std::uint64_t t) { return kucoin_position(6, t - 5000); },
          [](std::uint64_t t) { return kucoin_position(4, t); }},
         [](std::uint64_t t) { return kucoin_position(9000, t + 1'000'000); },
         {"BTC/USDT 0.004"}},
        {"KuCoin wallet: a balance of 5 s earlier, then the first again",
         [&] { return open(exchanges::KucoinSpot, true); },
         on(kucoin),
         {[](std::uint64_t t) { return kucoin_balance("100", t); },
          [](std::uint64_t t) { return kucoin_balance("90", t - 5000); },
          [](std::uint64_t t) { return kucoin_balance("100", t); }},
         [](std::uint64_t t) { return kucoin_balance("9", t + 1'000'000); },
         {"USDT 100"}},
        {"Binance positions: an update 5 s earlier, then the first again",
         [&] { return open(exchanges::BinanceLinear); },
         on(binance),
         {[](std::uint64_t t) {
              return binance_update(t, {{"BTCUSDT", "2"}});
          },
          [](std::uint64_t t) {
              return binance_update(t - 5000, {{"BTCUSDT", "3"}});
          },
          [](std::uint64_t t) {
              return binance_update(t, {{"BTCUSDT", "2"}});
          }},
         [](std::uint64_t t) {
             return binance_update(t + 1'000'000, {{"BTCUSDT", "9"}});
         },
         {"BTC/USDT 2"}},
        {"Gate.io positions: one of 5 s earlier, then the first again",
         [&] { return open(exchanges::GateIoLinear); },
         on(gateio),
         {[](std::uint64_t t) {
              return gateio_push(t, {{"ETH_USDT", 3}});
          },
          [](std::uint64_t t) {
              return gateio_push(t - 5000, {{"ETH_USDT", 4}});
          },
          [](std::uint64_t t) {
              return gateio_push(t, {{"ETH_USDT", 3}});
          }},
         gateio_sentinel,
         {"ETH/USDT 0.03"}},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        capture->clear();
        const Next next = road.open();
        const std::uint64_t t = support::later_stamp();
        for (const auto& push : road.pushes) ASSERT_TRUE(road.push(push(t)));
        ASSERT_TRUE(road.push(road.sentinel(t)));
        std::vector<std::string> delivered;
        bool sentinel = false;
        while (!sentinel) {
            const auto list = next();
            if (!list) break;
            for (const std::string& record : *list) {
                if (record.ends_with(" 9")) {
                    sentinel = true;
                } else {
                    delivered.push_back(record);
                }
            }
        }
        EXPECT_TRUE(sentinel) << "the sentinel did not come" << capture->report();
        EXPECT_EQ(delivered, road.delivered) << capture->report();
    }
}

}  // namespace
}  // namespace push_records_test
