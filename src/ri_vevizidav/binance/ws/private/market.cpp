/*
 * Defines the three derivatives markets as constant rows that the private-stream client is driven
 * by. Each row ties a listen-key path and log targets to two functions: one loads the market's
 * REST client, the other reads position updates from stream text. The concrete REST clients are
 * hidden behind one MarketRest interface by a wrapper template, so callers need no market-specific
 * code. The two futures markets share a stream reader, while options have their own message shape
 * and reader.
 */
#include "ri_vevizidav/binance/ws/private/market.h"

#include "platform/json/debug.h"
#include "platform/json/read.h"
#include "ri_vevizidav/binance/inverse/rest/client.h"
#include "ri_vevizidav/binance/linear/rest/client.h"
#include "ri_vevizidav/binance/models/position_risk.h"
#include "ri_vevizidav/binance/option/models/position.h"
#include "ri_vevizidav/binance/option/rest/client.h"
#include "zq_core/client/rest/account_client.h"
#include "zq_core/domain/exchanges/binance.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::binance::ws::private_ {

namespace {

using zq_core::domain::Environment;
using zq_core::domain::GeneralError;

// Whether a position record holds nothing: the futures by their amount, the options by their quantity.
bool is_empty(const models::PositionRisk& record) { return record.position_amount == 0.0; }
// The overload is chosen by the record type in refresh_positions. The comparison is exact: 0.0 and
// -0.0 are empty, while a short of -0.5 or a remainder of 0.00000001 is kept.
bool is_empty(const option::models::PositionRisk& record) { return record.quantity == 0.0; }

// A market's REST client; every market's `position_information` takes one (unused) filter.
template <class RestClient>
class RestOf final : public MarketRest {
public:
    explicit RestOf(RestClient client) : client_(std::move(client)) {}

    // The reference points into the wrapped client and is valid only while this object lives.
    const models::SymbolInfoMap& unified_symbol_info() const override { return client_.unified_symbol_info(); }

    // Sorts the fetched records into three groups: empty ones are dropped, those of unknown
    // symbols are noted by name, and the rest are converted. With only BTCUSDT in `symbols`, the
    // records BTCUSDT 0.5, AAAUSDT 0 and BBBUSDT 2 give one position and the unknown symbol
    // BBBUSDT.
    boost::asio::awaitable<std::expected<PositionRefresh, RefreshFailure>> refresh_positions(
        const models::SymbolInfoMap& symbols) const override {
        auto records = co_await client_.position_information(std::nullopt);
        if (!records)
            co_return std::unexpected(RefreshFailure{RefreshFailure::Stage::Fetch, records.error().to_string()});
        PositionRefresh refresh;
        for (const auto& record : *records) {
            // Comes before the symbol lookup, so an unlisted symbol is reported only when
            // something is actually held in it.
            if (is_empty(record)) continue;
            if (!symbols.contains(record.symbol)) {
                refresh.unknown_symbols.insert(record.symbol);
                continue;
            }
            auto unified = into_unified(record, client_.exchange(), symbols);  // the record's own conversion
            // One record that cannot be converted fails the entire refresh, and positions already
            // converted are discarded. The stage tells the caller that the fetch itself had
            // worked.
            if (!unified) {
                co_return std::unexpected(RefreshFailure{RefreshFailure::Stage::Convert, unified.error().to_string()});
            }
            refresh.positions.push_back(std::move(*unified));
        }
        co_return refresh;
    }

    // Empty positions are not filtered out here, so a symbol in which nothing is held still
    // reports its leverage.
    boost::asio::awaitable<std::expected<std::unordered_map<std::string, double>, std::string>> leverages()
        const override {
        std::unordered_map<std::string, double> out;
        auto records = co_await client_.position_information(std::nullopt);
        if (!records) co_return std::unexpected(records.error().to_string());
        for (const auto& record : *records) {
            // Decided at compile time: for a record type without a `leverage` member the body is
            // left out and the map stays empty, which is not an error.
            if constexpr (requires { record.leverage; }) {
                // The value arrives as text; one that cannot be read leaves its symbol out of the
                // map. If a symbol occurs in several records, the last readable value wins.
                if (auto leverage = zq_core::utils::parse_float_text(record.leverage)) out[record.symbol] = *leverage;
            }
        }
        co_return out;
    }

    boost::asio::awaitable<zq_core::client::rest::ListedSymbols> symbols_listing(std::string name) const override {
        co_return co_await client_.symbols_listing(std::move(name));
    }

private:
    // The coroutines above reach the client through `this`, so the wrapper must stay alive until
    // each running call has finished.
    RestClient client_;
};

// Instantiated once per market, with the same signature each time, so that its address fits the
// load_rest entry of every row below. The concrete client type disappears at the return, where the
// wrapper becomes a MarketRest pointer.
template <class RestClient>
boost::asio::awaitable<std::expected<std::shared_ptr<const MarketRest>, GeneralError>> load_rest(
    std::string api_key, std::string api_secret, Environment environment, std::string client_id,
    zq_core::domain::SharedCache cache) {
    std::optional<std::string> id(std::move(client_id));  // named: g++ 12 destroys a temporary argument twice
    auto client = co_await zq_core::client::rest::client_with_key<RestClient>(
        std::move(api_key), std::move(api_secret), environment, std::move(cache), std::move(id));
    if (!client) co_return std::unexpected(std::move(client.error()));
    co_return std::make_shared<const RestOf<RestClient>>(std::move(*client));
}

}  // namespace

// Gives nothing both for text that is not an account update and for an update without positions,
// so a caller can offer it any stream message and cannot tell these two cases apart.
std::optional<PositionUpdate> read_futures_update(std::string_view text) {
    auto event = platform::json::from_str<models::AccountUpdateEvent>(text);
    if (!event) return std::nullopt;
    auto& positions = event->data.positions;
    if (positions.array_size() == 0) return std::nullopt;
    // The debug text must be made while the positions are still whole, as the next statements move
    // their contents away.
    std::string shown = platform::text::debug(positions);
    // Taken out before the return statement moves the positions into a plain vector, which carries
    // only the elements themselves.
    auto unread = std::move(positions.unread);
    return PositionUpdate{std::vector<models::EventPosition>(std::move(positions)), std::move(shown), std::move(unread),
                          event->event_time};
}

// Follows the same steps as the futures reader but supplies no event time, so that last member of
// the update keeps its default.
std::optional<PositionUpdate> read_option_update(std::string_view text) {
    auto event = platform::json::from_str<models::AccountUpdate>(text);
    if (!event) return std::nullopt;
    auto& positions = event->positions_info;
    if (positions.array_size() == 0) return std::nullopt;
    // Shows the whole event, where the futures reader shows the positions alone; this too must
    // precede the moves.
    std::string shown = platform::text::debug(*event);
    auto unread = std::move(positions.unread);
    return PositionUpdate{std::vector<models::PositionInfoUpdate>(std::move(positions)), std::move(shown),
                          std::move(unread)};
}

// Client keeps a pointer to its market entry, so an entry must outlive every client made from it.
// These constants do, while a local PrivateMarket would leave the pointer dangling.
const PrivateMarket linear_private{
    .exchange = zq_core::domain::exchanges::BinanceLinear,
    .api_type = ApiType::LinearContract,
    .listen_key_path = "/fapi/v1/listenKey",
    .load_rest = &load_rest<linear::rest::Client>,
    .read_update = &read_futures_update,
    .client_target = "ri_vevizidav::binance::linear::ws::private::client",
    .message_builder_target = "ri_vevizidav::binance::linear::ws::private::message_builder",
    .position_listener_target = "ri_vevizidav::binance::linear::ws::private::position_listener",
    .unified_position_target = "ri_vevizidav::binance::linear::ws::private::unified_position_listener",
};

// Uses the same update reader as the linear market, so a change to read_futures_update affects
// both; the REST client, the key path and the log targets are its own.
const PrivateMarket inverse_private{
    .exchange = zq_core::domain::exchanges::BinanceInverse,
    .api_type = ApiType::InverseContract,
    .listen_key_path = "/dapi/v1/listenKey",
    .load_rest = &load_rest<inverse::rest::Client>,
    .read_update = &read_futures_update,
    .client_target = "ri_vevizidav::binance::inverse::ws::private::client",
    .message_builder_target = "ri_vevizidav::binance::inverse::ws::private::message_builder",
    .position_listener_target = "ri_vevizidav::binance::inverse::ws::private::position_listener",
    .unified_position_target = "ri_vevizidav::binance::inverse::ws::private::unified_position_listener",
};

// Pairs the option REST client with the option reader. The two belong together with their market,
// since the function types alone would not reveal a row that mixed them up.
const PrivateMarket option_private{
    .exchange = zq_core::domain::exchanges::BinanceOption,
    .api_type = ApiType::Option,
    .listen_key_path = "/eapi/v1/listenKey",
    .load_rest = &load_rest<option::rest::Client>,
    .read_update = &read_option_update,
    .client_target = "ri_vevizidav::binance::option::ws::private::client",
    .message_builder_target = "ri_vevizidav::binance::option::ws::private::message_builder",
    .position_listener_target = "ri_vevizidav::binance::option::ws::private::position_listener",
    .unified_position_target = "ri_vevizidav::binance::option::ws::private::unified_position_listener",
};

}  // namespace ri_vevizidav::binance::ws::private_
