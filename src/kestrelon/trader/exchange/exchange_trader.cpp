#include "kestrelon/trader/exchange/exchange_trader.h"

#include <algorithm>
#include <deque>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <variant>

#include <boost/asio/this_coro.hpp>
#include <fmt/format.h>

#include "kestrelon/trader/common.h"
#include "kestrelon/trader/contract_value.h"
#include "kestrelon/trader/active_order_publisher.h"
#include "kestrelon/trader/exchange/linear_account.h"
#include "kestrelon/trader/log_targets.h"
#include "kestrelon/trader/order_checks.h"
#include "kestrelon/trader/exchange/order_catch_up.h"
#include "kestrelon/trader/exchange/order_ledger.h"
#include "kestrelon/trader/exchange/order_reconciliation.h"
#include "kestrelon/trader/exchange/order_stream_run.h"
#include "kestrelon/trader/exchange/own_orders.h"
#include "kestrelon/trader/exchange/position_mode.h"
#include "kestrelon/trader/settlement_coin.h"
#include "kestrelon/utils/log_error.h"
#include "ri_vevizidav/client/listener_factory.h"
#include "platform/async/mutex.h"
#include "platform/async/task.h"
#include "platform/async/time.h"
#include "platform/log/log.h"
#include "platform/text/debug.h"
#include "platform/text/display.h"
#include "platform/text/float.h"
#include "zq_core/client/rest/rate_limit_retry.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/maybe_sent_order.h"
#include "zq_core/domain/refused_before_sending.h"
#include "zq_core/utils/lenient_number.h"
#include "zq_core/domain/symbol_steps.h"
#include "zq_core/utils/time.h"

namespace kestrelon::trader {

namespace {

// How long a live trader keeps its latest fills as trades in time order, so that a fill learned late takes its place
// among them (older ones are in the position alone): as long as the order stream tells a repeat of an ended order.
constexpr std::chrono::minutes kTradesKeptInOrderFor = kEndedRepeatsKeptFor;

constexpr std::size_t kOwnCacheCapacity = 1000;

using platform::async::Executor;
using platform::async::QueueReceiver;
using zq_core::domain::CancelOrderRequest;
using zq_core::domain::ClientOrderId;
using zq_core::domain::Exchange;
namespace exchanges = zq_core::domain::exchanges;
using zq_core::domain::ExchangeCredentials;
using zq_core::domain::ExtraParams;
using zq_core::domain::GeneralError;
using zq_core::domain::OrderResponse;
using zq_core::domain::OrderTypeKind;
using zq_core::domain::UnifiedOrderUpdate;

TraderError rest_error(const ri_vevizidav::client::RestClientError& error) {
    return GeneralError::wrap(error, error.to_string());
}

// How long a closing trader waits for its private order stream to be gone.
constexpr std::chrono::seconds kStreamCloseLimit{10};

// "bybit_linear(testnet)"
std::string account_text(const ExchangeCredentials& credential) {
    return platform::text::display(credential.exchange()) + "(" + platform::text::display(credential.environment()) +
           ")";
}

// Whether the account's market has a private order stream (the listener factory's table).
bool has_order_stream(Exchange exchange) { return ri_vevizidav::client::has_order_update_listener(exchange); }

// The symbol of a candle topic ("candles-1m-BTC/USDT-bybit_linear").
TraderResult<CurrencyPair> topic_symbol(const std::string& topic) {
    std::vector<std::string_view> parts;
    std::string_view rest(topic);
    for (std::size_t dash; (dash = rest.find('-')) != std::string_view::npos; rest.remove_prefix(dash + 1)) {
        parts.push_back(rest.substr(0, dash));
    }
    parts.push_back(rest);
    if (parts.size() < 3 || parts[2].find('/') == std::string_view::npos) {
        return std::unexpected(
            GeneralError("Invalid candle topic " + topic + ": expected candles-<interval>-<BASE/QUOTE>-<exchange>"));
    }
    return CurrencyPair::from_delimited_symbol(parts[2], {'/'});
}

// Whether the market is one of Bybit's, whose orders carry the broker code; no other venue's order has a field for it.
bool takes_broker_code(zq_core::domain::Exchange exchange) {
    return std::ranges::any_of(zq_core::domain::exchanges::bybit_rows,
                               [&](const zq_core::domain::ExchangeRow& row) { return row.names.value == exchange; });
}

// BYBIT_BROKER_CODE, the "Referer" of every Bybit order: empty when unset; refused when a header cannot carry it.
TraderResult<std::string> broker_code() {
    const char* value = std::getenv("BYBIT_BROKER_CODE");
    if (value == nullptr) return std::string();
    std::string code(value);
    const bool header_safe = std::ranges::none_of(code, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
    if (!header_safe) {
        return std::unexpected(GeneralError(
            "BYBIT_BROKER_CODE holds a control character, which an HTTP header cannot carry; the order was not sent"));
    }
    return code;
}

// The local trader's hints ("market_price", "stop_price"), which no exchange reads: never sent.
constexpr std::array<std::string_view, 2> kLocalTraderHints = {"market_price", "stop_price"};

TraderError refused(const std::string& reason) {
    return GeneralError(std::string(zq_core::domain::refused_before_sending_prefix) + reason);
}

// The trader's own record of an order it sends (as_sent, as_placed: this machine's times), its times turned into the
// exchange's clock, as every time of the exchange's records it is compared with.
UnifiedOrderUpdate dated_by(const std::shared_ptr<const zq_core::client::rest::ExchangeClock>& clock,
                            UnifiedOrderUpdate order) {
    order.order_time = on_exchange_clock(clock, order.order_time);
    order.updated_time = on_exchange_clock(clock, order.updated_time);
    return order;
}

// The take-profit and stop-loss an order carries in its extras (as the strategies write them), named as a refusal
// names them.
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kExitPrices = {
    {{"takeProfit", "take-profit price"}, {"stopLoss", "stop-loss price"}}};

// `price` cut to a multiple of the symbol's tick, or why it may not go out: the cut leaves nothing of it.
TraderResult<double> cut_to_tick(double price, std::string_view what, const OrderRequest& request,
                                 const zq_core::domain::UnifiedSymbolInfo& info) {
    auto cut = price_on_tick(price, what, request, info);
    if (!cut) return std::unexpected(refused(cut.error().message()));
    return *cut;
}

// The order as it may go out, or why it may not: its quantity, its price (priced orders), its trigger (stop orders)
// and its take-profit and stop-loss must be finite numbers above zero; with the symbol's rules (`info`) they are cut
// to its steps as the local trader cuts them, and what the cut leaves at nothing is refused. An exit price that does
// not read as a number is left to the exchange's client to judge. The local trader's hints are dropped.
TraderResult<void> ready_to_send(OrderRequest& request, const zq_core::domain::UnifiedSymbolInfo* info) {
    const bool stop = request.order_type.is_stop();
    std::optional<std::string> failure = not_positive("quantity", request.quantity);
    if (!failure && is_priced(request.order_type)) failure = not_positive("price", request.price);
    if (!failure && stop) failure = not_positive("trigger price", request.order_type.trigger_price);
    struct ExitPrice {
        std::string* text;  // in the extras
        double value;
        std::string_view what;
    };
    std::vector<ExitPrice> exits;  // those that read as numbers
    for (const auto& [key, what] : kExitPrices) {
        if (!request.extra_params) break;
        const auto found = request.extra_params->find(std::string(key));
        if (found == request.extra_params->end()) continue;
        const auto value = zq_core::utils::parse_float_text(found->second);
        if (!value) continue;
        if (!failure) failure = not_positive(what, *value);
        exits.push_back(ExitPrice{&found->second, *value, what});
    }
    if (failure) return std::unexpected(refused(*failure));
    if (info != nullptr) {
        if (auto cut = cut_to_steps(request, *info); !cut) return std::unexpected(refused(cut.error().message()));
        if (stop) {
            auto trigger = cut_to_tick(request.order_type.trigger_price, "trigger price", request, *info);
            if (!trigger) return std::unexpected(std::move(trigger.error()));
            request.order_type.trigger_price = *trigger;
        }
        for (const ExitPrice& exit : exits) {
            auto cut = cut_to_tick(exit.value, exit.what, request, *info);
            if (!cut) return std::unexpected(std::move(cut.error()));
            *exit.text = platform::text::float_display(*cut);
        }
    }
    if (request.extra_params) {
        for (const std::string_view hint : kLocalTraderHints) request.extra_params->erase(std::string(hint));
    }
    return {};
}

}  // namespace

struct ExchangeTrader::Inner {
    Inner(Executor executor, ExchangeAccess access, zq_core::domain::SharedCache cache, std::size_t capacity)
        : executor(std::move(executor)),
          access(std::move(access)),
          cache(std::move(cache)),
          order_updates(capacity),
          trades(capacity),
          market_updates(capacity),
          active_orders(capacity) {}

    Executor executor;
    ExchangeAccess access;
    ExchangeTraderOptions options;
    zq_core::domain::SharedCache cache;
    // The trader's channels, which every subscriber reads directly: their senders live here and in the trader's
    // own tasks, so a subscriber's receiver closes when the trader goes.
    EventChannel<UnifiedOrderUpdate> order_updates;
    EventChannel<Trade> trades;
    EventChannel<MarketUpdate> market_updates;
    EventChannel<ActiveOrderList> active_orders;
    platform::async::TaskHandle active_order_task;
    platform::async::TaskHandle position_check_task;
    // A Bybit linear account's calls of the later position-mode check; none for the other markets.
    std::shared_ptr<const LinearAccount> linear;
    // One private order stream, opened by the first subscription; `close` takes the lock too, so no stream is
    // opened once the trader is closed.
    platform::async::AsyncMutex stream_lock;
    platform::async::TaskHandle stream_task;
    std::vector<platform::async::StopToken> streams_ended;  // of every stream opened, a failed one included
    std::atomic<bool> closed{false};
    // The orders of the account as the stream and the placements tell them, shared with the stream task.
    std::shared_ptr<OrderLedger> ledger = std::make_shared<OrderLedger>();
    // What the handled order updates have booked of each order's fills.
    BookedFills booked;
    // A copy-trading follower's trader: the orders it placed, the only ones it delivers and books. None for a run's
    // trader, which books every order of its account.
    std::shared_ptr<OwnOrders> own_orders;
    // Begins the lines about the account a copy-trading follower trades on: `[follower "<user id>"] `.
    std::string account_prefix;
    // The orders whose placements were answered MaybeSent, as they went out, by client order id (the latest
    // kUnansweredOrdersKept, oldest first): what send_again sends.
    std::mutex unanswered_mutex;
    std::deque<OrderRequest> unanswered;
    // How far the order stream is behind the account, and what its recovery asks with (set as it opens, under
    // `scope_mutex`): what catch_up_orders asks while it is behind.
    std::shared_ptr<OrderStreamHealth> stream_health = std::make_shared<OrderStreamHealth>();
    mutable std::mutex scope_mutex;
    std::optional<OutageScope> stream_scope;
    // What the order stream task received and did not deliver: written by that task, read once it has ended.
    std::shared_ptr<UndeliveredUpdates> undelivered = std::make_shared<UndeliveredUpdates>();
};

struct ExchangeTraderBuilder {
    static std::shared_ptr<ExchangeTrader> make(std::unique_ptr<ExchangeTrader::Inner> inner, TraderState state,
                                                ExchangeCredentials credential, SharedRestClient rest, bool unified) {
        return std::shared_ptr<ExchangeTrader>(
            new ExchangeTrader(std::move(inner), std::move(state), std::move(credential), std::move(rest), unified));
    }
};

ExchangeTrader::ExchangeTrader(std::unique_ptr<Inner> inner, TraderState state, ExchangeCredentials credential,
                               SharedRestClient rest, bool is_unified_account)
    : inner_(std::move(inner)),
      state_(std::move(state)),
      credential_(std::move(credential)),
      rest_(std::move(rest)),
      is_unified_account_(is_unified_account) {}

ExchangeTrader::~ExchangeTrader() = default;

namespace {

// A Bybit linear account's calls of the position-mode check; none for the other markets.
Awaitable<TraderResult<std::shared_ptr<const LinearAccount>>> open_linear_account(
    const ExchangeAccess& access, const ExchangeCredentials& credential, const zq_core::domain::SharedCache& cache) {
    if (credential.exchange() != exchanges::BybitLinear) {
        KN_LOG_DEBUG(exchange_trader_log_target, "{} is traded through its unified REST client",
                     account_text(credential));
        co_return std::shared_ptr<const LinearAccount>();
    }
    auto building = access.linear_account(credential, cache);
    co_return co_await std::move(building);
}

// `account` begins the line of a failure (a copy-trading follower's `[follower "<user id>"] `).
Awaitable<TraderResult<SharedRestClient>> create_rest_client(const ExchangeAccess& access,
                                                             const ExchangeCredentials& credential,
                                                             const zq_core::domain::SharedCache& cache,
                                                             std::string account) {
    auto creating = access.rest_client(credential, cache);
    auto created = co_await std::move(creating);
    if (!created) {
        GeneralError error("Failed creating an exchange rest client: " + created.error().message());
        utils::log_error_text(account + error.message());
        co_return std::unexpected(std::move(error));
    }
    co_return std::move(*created);
}

// The symbols of the run's candle topics, in their order.
TraderResult<std::vector<CurrencyPair>> topic_symbols(const std::vector<std::string>& candle_topics) {
    std::vector<CurrencyPair> symbols;
    for (const std::string& topic : candle_topics) {
        auto symbol = topic_symbol(topic);
        if (!symbol) return std::unexpected(std::move(symbol.error()));
        symbols.push_back(std::move(*symbol));
    }
    return symbols;
}

// A new trader's state: every symbol with its market data at `started` and no trades; no balance of its own (the
// account holds it); the symbol information is added as it is loaded.
TraderState initial_state(Exchange exchange, bool hedge_mode, const std::vector<CurrencyPair>& symbols,
                          platform::text::UtcTime started) {
    TraderState state;
    state.bot_id = platform::text::Uuid::new_v4();
    state.exchange = exchange;
    state.hedge_mode = hedge_mode;
    for (const CurrencyPair& symbol : symbols) {
        if (std::ranges::find(state.symbols, symbol) == state.symbols.end()) state.symbols.push_back(symbol);
        if (!state.market.contains(symbol)) {
            MarketData market;
            market.current_time = started;
            state.market.emplace(symbol, std::move(market));
        }
        // Only the latest fills are kept as trades, a live run's memory and each fill's cost staying flat however long
        // it runs: the position holds the rest.
        state.trades.try_emplace(symbol, entry_average(state.exchange), kTradesKeptInOrderFor);
    }
    state.initial_capital.reset();
    return state;
}

// A start's read that failed, named: "Failed to read the account's information: <error>".
GeneralError start_read_failure(std::string_view what, const GeneralError& error) {
    return error.context("Failed to read " + std::string(what) + ": " + error.to_string());
}

// The exchange's information on one symbol; with `start_wait`, read as one of the start's reads (start_read).
Awaitable<TraderResult<zq_core::domain::UnifiedSymbolInfo>> load_symbol_info(
    const SharedRestClient& rest, const CurrencyPair& symbol, Exchange exchange,
    std::optional<std::chrono::milliseconds> start_wait = std::nullopt) {
    const std::string symbol_text = platform::text::display(symbol);
    const auto ask = [&rest, &symbol] {
        std::optional<CurrencyPair> asked(symbol);
        std::optional<ExtraParams> no_params;
        return rest->find_symbol_info(std::move(asked), std::move(no_params));
    };
    auto listing = start_wait ? start_read("The symbol info of " + symbol_text, *start_wait, ask) : ask();
    auto listed = co_await std::move(listing);
    if (!listed) {
        co_return std::unexpected(
            GeneralError("Failed to retrieve symbol info for " + symbol_text + ": " + listed.error().to_string()));
    }
    const auto* entry = ri_vevizidav::client::entry_of_symbol(*listed, symbol, exchange);
    if (entry == nullptr) co_return std::unexpected(GeneralError("Failed to retrieve symbol info for " + symbol_text));
    co_return *entry;
}

// Closes the clients `create` built (a failed creation's, or a closed trader's).
Awaitable<void> close_clients(SharedRestClient rest, std::shared_ptr<const LinearAccount> linear) {
    if (rest) co_await rest->close();
    if (linear) co_await linear->close();
}

// The account as a new trader starts from: its state (the symbols of the candle topics with their information),
// those symbols, and whether it is a unified trading account; the account's position mode is checked against the
// run's where the market tells it for the whole account, a Bybit linear account's symbol by symbol.
struct PreparedAccount {
    TraderState state;
    std::vector<CurrencyPair> symbols;
    bool unified = false;
};

Awaitable<TraderResult<PreparedAccount>> prepare_account(SharedRestClient rest,
                                                         std::shared_ptr<const LinearAccount> linear, Exchange exchange,
                                                         const records::LiveStrategyParams& params,
                                                         std::chrono::milliseconds refusal_wait) {
    auto symbols = topic_symbols(params.candle_topics);
    if (!symbols) co_return std::unexpected(std::move(symbols.error()));

    const bool follower = params.follower_user_id.has_value();
    auto checking = start_read("The account's position mode", refusal_wait, [&rest, &params, follower] {
        return check_account_position_mode(*rest, params.hedge_mode, follower);
    });
    if (auto checked = co_await std::move(checking); !checked) co_return std::unexpected(std::move(checked.error()));

    bool unified = false;
    if (linear) {
        auto asking = start_read("The account's information", refusal_wait,
                                 [&linear] { return ::kestrelon::trader::is_unified_account(*linear); });
        auto answered = co_await std::move(asking);
        if (!answered) co_return std::unexpected(start_read_failure("the account's information", answered.error()));
        unified = *answered;
    }

    const auto started = zq_core::utils::now_utc();
    TraderState state = initial_state(exchange, params.hedge_mode, *symbols, started);
    for (const CurrencyPair& symbol : *symbols) {
        auto loading = load_symbol_info(rest, symbol, exchange, refusal_wait);
        auto loaded = co_await std::move(loading);
        if (!loaded) co_return std::unexpected(std::move(loaded.error()));
        state.symbol_info.try_emplace(symbol, std::move(*loaded));
        if (linear) {
            auto checking = start_read("The " + platform::text::display(symbol) + " position", refusal_wait, [&] {
                return check_position_mode(*linear, symbol, params.hedge_mode, follower);
            });
            auto checked = co_await std::move(checking);
            if (!checked) co_return std::unexpected(std::move(checked.error()));
        }
    }
    co_return PreparedAccount{std::move(state), std::move(*symbols), unified};
}

// The period of the active-order list: the options' own, else the parameters' minutes (none for 0).
std::optional<std::chrono::milliseconds> active_order_period(const ExchangeTraderOptions& options,
                                                             const records::LiveStrategyParams& params) {
    if (options.active_order_period) return options.active_order_period;
    if (params.active_order_interval == 0) return std::nullopt;
    return std::chrono::minutes(std::min(params.active_order_interval, records::kLongestActiveOrderInterval));
}

}  // namespace

Awaitable<TraderResult<std::shared_ptr<ExchangeTrader>>> ExchangeTrader::create(
    ExchangeCredentials credential, std::optional<zq_core::domain::SharedCache> given_cache,
    records::LiveStrategyParams params, ExchangeAccess access, ExchangeTraderOptions options) {
    const Executor executor = co_await boost::asio::this_coro::executor;
    zq_core::domain::SharedCache cache =
        given_cache ? std::move(*given_cache) : zq_core::domain::new_string_cache(kOwnCacheCapacity);
    const Exchange exchange = credential.exchange();

    auto opening = open_linear_account(access, credential, cache);
    auto opened = co_await std::move(opening);
    if (!opened) co_return std::unexpected(std::move(opened.error()));
    const std::shared_ptr<const LinearAccount> linear = std::move(*opened);

    auto creating = create_rest_client(access, credential, cache, records::account_prefix(params));
    auto created = co_await std::move(creating);
    if (!created) {
        co_await close_clients(nullptr, linear);
        co_return std::unexpected(std::move(created.error()));
    }
    SharedRestClient rest = std::move(*created);

    auto preparing = prepare_account(rest, linear, exchange, params, options.refusal_wait);
    auto prepared = co_await std::move(preparing);
    if (!prepared) {
        co_await close_clients(rest, linear);
        co_return std::unexpected(std::move(prepared.error()));
    }
    auto& [state, symbols, unified] = *prepared;

    auto inner = std::make_unique<Inner>(executor, std::move(access), std::move(cache), options.channel_capacity);
    inner->options = options;
    inner->account_prefix = records::account_prefix(params);
    if (params.follower_user_id) inner->own_orders = std::make_shared<OwnOrders>();
    // Nothing can fail from here on: the tasks start only now.
    if (linear) {
        inner->linear = linear;
        inner->position_check_task = platform::async::spawn_owned(
            executor, verify_position_modes(linear, symbols, params.hedge_mode, options.position_check_delay),
            "exchange trader position-mode check");
    }
    if (const auto period = active_order_period(options, params)) {
        inner->active_order_task = platform::async::spawn_owned(
            executor,
            publish_active_orders(*period, state.active_orders, inner->active_orders, exchange_trader_log_target),
            "exchange trader active orders");
    }
    co_return ExchangeTraderBuilder::make(std::move(inner), std::move(state), std::move(credential), std::move(rest),
                                          unified);
}

void ExchangeTrader::write_debug(std::string& out) const {
    platform::text::DebugStruct(out, "ExchangeTrader")
        .field_with("rest", [&](std::string& o) { rest_->write_debug(o); })
        .field_with("credential", [&](std::string& o) { o.append(zq_core::domain::credentials_debug(credential_)); })
        .field_with("cache", [](std::string& o) { o.append("Cache<String, String>"); })
        .field_with("state", [](std::string& o) { o.append("TraderState"); })
        .finish();
}

ClientOrderId ExchangeTrader::new_client_order_id() const {
    return ClientOrderId::generate(state_.bot_id, state_.exchange);
}

Awaitable<TraderResult<void>> ExchangeTrader::update(utils::DataRow row, CurrencyPair symbol) {
    co_return update_state(state_, std::move(row), symbol);
}

Awaitable<TraderResult<OrderResponse>> ExchangeTrader::place_order(OrderRequest request) {
    if (auto refused = closed_refusal()) co_return std::unexpected(std::move(*refused));
    if (!request.client_order_id) request.client_order_id = new_client_order_id();
    const auto info = state_.symbol_info.find(request.currency_pair);
    const auto market = state_.market.find(request.currency_pair);
    if (info == state_.symbol_info.end() || market == state_.market.end()) {
        co_return std::unexpected(GeneralError(not_built_with("Order", request.currency_pair)));
    }
    // A market order is priced at the run's current price, as the local trader prices it: the estimate of what it
    // costs, which a market that takes a market buy as an amount of the quote coin (Bybit spot) sends.
    if (request.order_type.kind == OrderTypeKind::Market && !(request.price > 0.0)) {
        if (const auto current = known_price(request.currency_pair)) request.price = *current;
    }
    if (auto ready = ready_to_send(request, &info->second); !ready) co_return std::unexpected(std::move(ready.error()));
    if (takes_broker_code(state_.exchange)) {
        auto code = broker_code();
        if (!code) co_return std::unexpected(std::move(code.error()));
        if (!request.extra_params) request.extra_params.emplace();
        (*request.extra_params)["Referer"] = std::move(*code);
    }

    if (request.order_type.is_stop()) {
        auto placing = transmit(std::move(request));
        auto placed = co_await std::move(placing);
        co_return utils::log_error(std::move(placed), inner_->account_prefix);
    }
    // The account's balance is not known here (the account holds it; asking it would hold up every order), so these
    // lines state none.
    const auto entry_time = market->second.current_time;
    KN_LOG_INFO(exchange_trader_log_target, "[PLACE_ORDER] {}", platform::text::debug_arg(request));
    auto placing = transmit(request);
    auto answer = co_await std::move(placing);
    auto placed = utils::log_error(std::move(answer), inner_->account_prefix);
    if (!placed) co_return placed;
    KN_LOG_DEBUG(exchange_trader_log_target, "[PLACE_ORDER] place order response: {}",
                 platform::text::debug_arg(*placed));
    const Trade opened{request.quantity, request.side, request.price, entry_time, TradeType::Open};
    KN_LOG_INFO(exchange_trader_log_target, "[PLACED ORDER] {}", platform::text::debug_arg(opened));
    co_return std::move(*placed);
}

Awaitable<TraderResult<OrderResponse>> ExchangeTrader::send_order(OrderRequest request) {
    if (auto refused = closed_refusal()) co_return std::unexpected(std::move(*refused));
    // The venue would refuse the leg such an order names (OKX's "posSide", COIN-M's "positionSide"), or drop it
    // (Bybit).
    if (request.hedge_mode && !state_.hedge_mode) {
        co_return std::unexpected(refused("An order with hedge_mode=True on a Trader of " +
                                          platform::text::display(state_.exchange) +
                                          " in one-way mode (connected with hedge_mode=False): place it with "
                                          "hedge_mode=False, or connect a Trader with hedge_mode=True"));
    }
    // A `Trader` is built without symbols: the account's client knows the rules of every symbol of its market.
    std::optional<zq_core::domain::UnifiedSymbolInfo> looked_up;
    const zq_core::domain::UnifiedSymbolInfo* info = nullptr;
    if (const auto known = state_.symbol_info.find(request.currency_pair); known != state_.symbol_info.end()) {
        info = &known->second;
    } else {
        auto loading = load_symbol_info(rest_, request.currency_pair, state_.exchange);
        if (auto loaded = co_await std::move(loading)) {
            looked_up = std::move(*loaded);
            info = &*looked_up;
        }
    }
    if (auto ready = ready_to_send(request, info); !ready) co_return std::unexpected(std::move(ready.error()));
    co_return co_await transmit(std::move(request));
}

Awaitable<TraderResult<OrderResponse>> ExchangeTrader::transmit(OrderRequest request) {
    if (inner_->own_orders && request.client_order_id) {
        const bool carries_exits = request.extra_params && std::ranges::any_of(kExitPrices, [&](const auto& exit) {
                                       return request.extra_params->contains(std::string(exit.first));
                                   });
        inner_->own_orders->sending(request.client_order_id->value, carries_exits);
    }
    inner_->ledger->sending(dated_by(rest_->exchange_clock(), as_sent(request, state_.exchange)));
    auto placing = rest_->place_order(request);
    auto placed = co_await std::move(placing);
    if (inner_->own_orders && request.client_order_id) inner_->own_orders->answered(request.client_order_id->value);
    if (!placed) {
        // An order that may have been placed keeps the id it went out with, by which it is found or cancelled, and
        // is looked for by it after an outage.
        if (placed.error().may_have_been_sent() && request.client_order_id) {
            inner_->ledger->unanswered(request.client_order_id->value);
            {
                std::lock_guard kept(inner_->unanswered_mutex);
                std::erase_if(inner_->unanswered, [&](const OrderRequest& kept_one) {
                    return kept_one.client_order_id == request.client_order_id;
                });
                inner_->unanswered.push_back(request);
                if (inner_->unanswered.size() > kUnansweredOrdersKept) inner_->unanswered.pop_front();
            }
            co_return std::unexpected(
                zq_core::domain::maybe_sent_order(request.client_order_id->value, placed.error().to_string()));
        }
        if (request.client_order_id) {
            inner_->ledger->unsent(request.client_order_id->value);
            if (inner_->own_orders) inner_->own_orders->unsent(request.client_order_id->value);
        }
        co_return std::unexpected(rest_error(placed.error()));
    }
    inner_->ledger->placed(dated_by(rest_->exchange_clock(), as_placed(request, *placed, state_.exchange)));
    co_return std::move(*placed);
}

Awaitable<TraderResult<OrderResponse>> ExchangeTrader::send_again(std::string client_order_id) {
    if (auto refused = closed_refusal()) co_return std::unexpected(std::move(*refused));
    const auto kept_as = [&](const OrderRequest& unanswered) {
        return unanswered.client_order_id && unanswered.client_order_id->value == client_order_id;
    };
    std::optional<OrderRequest> request;
    {
        std::lock_guard kept(inner_->unanswered_mutex);
        const auto found = std::ranges::find_if(inner_->unanswered, kept_as);
        if (found != inner_->unanswered.end()) request = *found;
    }
    if (!request) {
        co_return std::unexpected(GeneralError("No order whose placement went unanswered has the client order id " +
                                               client_order_id + ": nothing to send again"));
    }
    KN_LOG_INFO(exchange_trader_log_target, "[PLACE_ORDER] sent again: {}", platform::text::debug_arg(*request));
    auto placing = transmit(std::move(*request));
    auto placed = co_await std::move(placing);
    if (placed) {
        // Placed now: nothing of it is left to send again (one answered MaybeSent again is kept anew by transmit).
        std::lock_guard kept(inner_->unanswered_mutex);
        std::erase_if(inner_->unanswered, kept_as);
    }
    co_return utils::log_error(std::move(placed), inner_->account_prefix);
}

Awaitable<TraderResult<OrderResponse>> ExchangeTrader::cancel_order(CancelOrderRequest request) {
    if (auto refused = closed_refusal()) co_return std::unexpected(std::move(*refused));
    // As an order of it is: no order of a symbol the trader was not built with is its to cancel.
    if (request.currency_pair && !state_.symbol_info.contains(*request.currency_pair)) {
        co_return std::unexpected(GeneralError(not_built_with("Cancel", *request.currency_pair)));
    }
    auto cancelling = rest_->cancel_order(std::move(request));
    auto cancelled_answer = co_await std::move(cancelling);
    auto cancelled = utils::log_error(std::move(cancelled_answer), inner_->account_prefix);
    if (!cancelled) co_return std::unexpected(rest_error(cancelled.error()));
    co_return OrderResponse{state_.exchange, std::move(cancelled->exchange_order_id),
                            std::move(cancelled->client_order_id), platform::json::Value()};
}

Awaitable<TraderResult<EventReceiver<UnifiedOrderUpdate>>> ExchangeTrader::subscribe_order_update() {
    if (!has_order_stream(credential_.exchange())) {
        co_return std::unexpected(
            GeneralError(platform::text::display(credential_.exchange()) + " has no order stream"));
    }
    auto locking = inner_->stream_lock.lock();
    auto guard = co_await std::move(locking);
    if (auto refused = closed_refusal()) co_return std::unexpected(std::move(*refused));
    // Taken before the stream task starts, so that the first updates reach this subscriber too.
    auto receiver = inner_->order_updates.subscribe();
    if (!inner_->stream_task.valid()) {
        // The whole symbol list of the market, so that every order of the account converts; the trader's own
        // symbols are the fallback.
        zq_core::domain::OrderStreamContext context{std::string(exchange_trader_log_target), std::nullopt,
                                                    state_.symbol_info, inner_->account_prefix};
        context.on_dropped = [health = inner_->stream_health] { health->dropped(); };
        std::optional<CurrencyPair> every;
        std::optional<ExtraParams> no_params;
        auto listing = rest_->find_symbol_info(std::move(every), std::move(no_params));
        if (auto listed = co_await std::move(listing)) {
            context.market_symbols = std::move(*listed);
        } else {
            context.market_symbols.emplace();
            KN_LOG_WARN(exchange_trader_log_target,
                        "The market's symbol list could not be loaded, orders of other symbols than "
                        "the trader's are not converted: {}",
                        listed.error().to_string());
        }
        // An outage's changes are asked from now on.
        const UtcTime watched_since = zq_core::utils::now_utc();
        auto making = inner_->access.order_listener(credential_, inner_->cache, std::move(context));
        auto listener = co_await std::move(making);
        if (!listener) co_return std::unexpected(std::move(listener.error()));
        inner_->streams_ended.push_back((*listener)->ended());
        const UtcTime subscribing_at = zq_core::utils::now_utc();
        auto starting = (*listener)->start();
        auto stream = co_await std::move(starting);
        if (!stream) co_return std::unexpected(std::move(stream.error()));
        const UtcTime subscribed_at = zq_core::utils::now_utc();
        // What the account's open orders have filled before the subscription is not this trader's to count: read
        // once the stream is subscribed, so that every fill after the read is pushed (the pushes wait meanwhile).
        // What the read counts of a fill after the subscription is given back as the stream tells it, or, its push
        // lost in an outage, as REST lists it with its time. A failure closes the stream.
        auto learning = learn_open_orders(rest_, *inner_->ledger, state_.symbols, subscribed_at,
                                          inner_->options.refusal_wait, inner_->account_prefix);
        if (auto failed = co_await std::move(learning)) {
            utils::log_error_text(inner_->account_prefix + *failed);
            co_return std::unexpected(GeneralError(std::move(*failed)));
        }
        // The exchange's clock, measured by the reads so far; a trader that read nothing (a `Trader`, built without
        // symbols) asks the exchange's time for it, so that its moments are judged on that clock from the start.
        co_await measure_exchange_clock(*rest_, inner_->account_prefix);
        KN_LOG_INFO(exchange_trader_log_target, "Subscribed to {}'s private order updates", account_text(credential_));
        inner_->ledger->start();
        OrderStreamSettings settings;
        // The exchange's records are asked by its own clock, as the answers measured it by the time each is asked.
        settings.scope.clock = rest_->exchange_clock();
        settings.scope.watched_from = watched_since;
        settings.subscribing_at = subscribing_at;
        settings.scope.symbols = state_.symbols;
        settings.scope.hedge_mode = state_.hedge_mode;
        settings.scope.account = inner_->account_prefix;
        settings.scope.own = inner_->own_orders;
        settings.scope.recheck_wait = inner_->options.recheck_wait;
        settings.scope.rate_limit_wait = inner_->options.refusal_wait;
        settings.scope.recovery_retry_period = inner_->options.recovery_retry_period;
        settings.scope.clock_margin = inner_->options.outage_clock_margin.value_or(settings.scope.clock_margin);
        settings.ended_kept_for = inner_->options.ended_orders_kept_for.value_or(settings.ended_kept_for);
        settings.repeats_kept_for = inner_->options.ended_repeats_kept_for.value_or(settings.repeats_kept_for);
        settings.tells_fills = (*listener)->tells_fills();
        settings.fill_wait = inner_->options.fill_wait;
        settings.health = inner_->stream_health;
        settings.undelivered = inner_->undelivered;
        settings.health->heard.store(watched_since.time_since_epoch().count());
        {
            std::lock_guard scope(inner_->scope_mutex);
            inner_->stream_scope = settings.scope;
        }
        inner_->stream_task = platform::async::spawn_owned(
            inner_->executor,
            run_order_stream(std::move(*stream), inner_->order_updates, rest_, inner_->ledger, std::move(settings)),
            "exchange trader order stream");
    } else {
        KN_LOG_INFO(exchange_trader_log_target, "Subscribed to {}'s private order updates", account_text(credential_));
    }
    co_return std::move(receiver);
}

std::optional<TraderError> ExchangeTrader::closed_refusal() const {
    if (!inner_->closed.load(std::memory_order_acquire)) return std::nullopt;
    return GeneralError(std::string(kTraderClosed));
}

Awaitable<void> ExchangeTrader::close() {
    // Held throughout: a second close waits for the first, and no stream opens meanwhile.
    auto locking = inner_->stream_lock.lock();
    auto guard = co_await std::move(locking);
    if (inner_->closed.exchange(true, std::memory_order_acq_rel)) co_return;
    // A stream still delivering ends here, as asked: its end is no failure, and is said once it has closed.
    const bool streaming = inner_->stream_task.valid() && !inner_->stream_task.is_finished();
    for (platform::async::TaskHandle* task :
         {&inner_->stream_task, &inner_->active_order_task, &inner_->position_check_task}) {
        task->abort();
        co_await task->join();
    }
    // The stream task held the stream's receiver: with it gone the stream ends and closes its connection.
    for (const platform::async::StopToken& ended : inner_->streams_ended) {
        auto waiting = platform::async::timeout(kStreamCloseLimit, ended.wait());
        if (auto waited = co_await std::move(waiting); !waited) {
            KN_LOG_WARN(exchange_trader_log_target,
                        "The private order stream of {} has not closed {}s after its end; "
                        "not waited for",
                        account_text(credential_), kStreamCloseLimit.count());
        }
    }
    if (streaming) {
        KN_LOG_INFO(exchange_trader_log_target, "The private order stream has ended: shutting down");
    }
    co_await close_clients(rest_, inner_->linear);
}

Awaitable<TraderResult<EventReceiver<Trade>>> ExchangeTrader::subscribe_trade() {
    co_return inner_->trades.subscribe();
}

Awaitable<TraderResult<EventReceiver<MarketUpdate>>> ExchangeTrader::subscribe_market_update() {
    co_return inner_->market_updates.subscribe();
}

Awaitable<TraderResult<EventReceiver<ActiveOrderList>>> ExchangeTrader::subscribe_active_order_interval() {
    co_return inner_->active_orders.subscribe();
}

Awaitable<TraderResult<double>> ExchangeTrader::get_current_available_balance(CurrencyPair symbol) {
    if (auto refused = closed_refusal()) co_return std::unexpected(std::move(*refused));
    auto fetching = fetch_balance(rest_, credential_.exchange(), is_unified_account_, std::move(symbol));
    auto balance = co_await std::move(fetching);
    if (!balance) co_return std::unexpected(std::move(balance.error()));
    co_return balance->available_balance;
}

TraderResult<Position> ExchangeTrader::position(const CurrencyPair& symbol) const {
    return position_of(state_, symbol);
}

std::vector<UnifiedOrderUpdate> ExchangeTrader::unfinished_orders() const {
    std::vector<UnifiedOrderUpdate> orders;
    for (auto& known : inner_->ledger->unfinished()) orders.push_back(std::move(known.last));
    return orders;
}

bool ExchangeTrader::books_order(const std::string& client_order_id, const std::string& exchange_order_id,
                                 const std::optional<zq_core::domain::ExchangeExit>& exit_of) const {
    return !inner_->own_orders || inner_->own_orders->owns(client_order_id, exchange_order_id, exit_of);
}

Awaitable<TraderResult<FollowedOrder>> ExchangeTrader::follow_order(zq_core::domain::OrderId order,
                                                                    CurrencyPair symbol) {
    if (auto refused = closed_refusal()) co_return std::unexpected(std::move(*refused));
    if (!rest_->looks_up_orders()) {
        co_return std::unexpected(GeneralError("The " + platform::text::display(state_.exchange) +
                                               " client cannot ask the exchange for one order"));
    }
    const std::string asked = order.to_string();
    const bool by_client_id = order.is_client();
    zq_core::domain::GetOrderRequest request{std::move(order), symbol, std::nullopt};
    auto asking = rest_->get_order(std::move(request));
    auto answer = co_await std::move(asking);
    auto told = utils::log_error(std::move(answer), inner_->account_prefix);
    if (!told) co_return std::unexpected(rest_error(told.error()));
    if (!*told) {
        // An order being sent whose answer did not say what became of it, unknown to the exchange: it was not placed.
        if (by_client_id) inner_->ledger->unsent(asked);
        co_return FollowedOrder::Unknown;
    }
    const zq_core::domain::UnifiedOrderState& state = **told;
    OrderPicture picture;
    picture.known = inner_->ledger->find(state.order.exchange_order_id.value);
    if (!picture.known) picture.known = inner_->ledger->find(asked);
    picture.state = state;
    // What it filled beyond what was delivered is told by its executions where the exchange lists them, each once at
    // its own price as the order stream tells them; without them (or where they cannot be read), by its figures.
    const double delivered = picture.known ? picture.known->last.filled_size : 0.0;
    const std::optional<UtcTime> since =
        picture.known ? std::optional<UtcTime>(picture.known->last.order_time) : state.created_time;
    if (rest_->tells_order_activity() && since && state.order.filled_quantity.value_or(0.0) > delivered) {
        // From a margin before its creation, as an outage's changes are asked: the exchange's clock may be ahead.
        auto reading = rest_->get_order_activity(symbol, *since - kOutageClockMargin);
        auto activity = co_await std::move(reading);
        if (activity) {
            for (zq_core::domain::UnifiedFill& fill : activity->fills) {
                if (fill.exchange_order_id == state.order.exchange_order_id) picture.fills.push_back(std::move(fill));
            }
        } else {
            KN_LOG_INFO(exchange_trader_log_target,
                        "{}The executions of order {} could not be read ({}): what it filled is told by its figures",
                        inner_->account_prefix, state.order.exchange_order_id.value, activity.error().to_string());
        }
    }
    claim_later_fills(*inner_->ledger, picture, inner_->account_prefix);
    const CatchUpContext context{symbol, state_.exchange, state_.hedge_mode, exchange_now(rest_->exchange_clock())};
    OutageScope scope;
    scope.own = inner_->own_orders;
    scope.account = inner_->account_prefix;
    CaughtUp caught = catch_up(picture, context);
    for (UnifiedOrderUpdate& step : caught.updates) {
        co_await deliver_update(inner_->order_updates, *inner_->ledger, scope, std::move(step));
    }
    const bool ended = state.status && is_finished(*state.status);
    co_return ended ? FollowedOrder::Ended : FollowedOrder::Open;
}

bool ExchangeTrader::order_stream_behind() const { return inner_->stream_health->behind(); }

bool ExchangeTrader::order_stream_down() const { return inner_->stream_health->down(); }

std::uint64_t ExchangeTrader::order_stream_recoveries() const { return inner_->stream_health->read_through.load(); }

std::uint64_t ExchangeTrader::order_updates_published() const { return inner_->order_updates.published(); }

UndeliveredUpdates ExchangeTrader::undelivered_updates() const {
    // Complete once the stream task has ended (`close`); only the stream task writes it until then.
    if (inner_->stream_task.valid() && !inner_->stream_task.is_finished()) return {};
    return *inner_->undelivered;
}

bool ExchangeTrader::placing(const std::string& client_order_id) const {
    return inner_->own_orders && inner_->own_orders->placing(client_order_id);
}

Awaitable<TraderResult<void>> ExchangeTrader::catch_up_orders(CurrencyPair symbol, bool ask_again) {
    if (auto refused = closed_refusal()) co_return std::unexpected(std::move(*refused));
    std::optional<OutageScope> opened;
    {
        std::lock_guard scope(inner_->scope_mutex);
        opened = inner_->stream_scope;
    }
    if (!opened) co_return TraderResult<void>{};  // no stream: nothing it missed
    OutageScope scope = std::move(*opened);
    // The whole outage, from when the stream last delivered before it fell behind: what the recovery could not read
    // is as missing now as when the stream came back.
    scope.since = asked_from(scope, inner_->stream_health->missing_since());
    scope.symbols = {symbol};
    scope.only_symbols = true;
    scope.catching_up = true;
    if (!ask_again) scope.rate_limit_retries = 0;
    auto reconciling = reconcile_orders(rest_, inner_->ledger, scope);
    Reconciliation recovered = co_await std::move(reconciling);
    for (UnifiedOrderUpdate& update : recovered.updates) {
        co_await deliver_update(inner_->order_updates, *inner_->ledger, scope, std::move(update));
    }
    if (!recovered.unread.empty()) {
        co_return std::unexpected(GeneralError("What changed on the orders of " + platform::text::display(symbol) +
                                               " while the order stream was down could not be read"));
    }
    co_return TraderResult<void>{};
}

Awaitable<TraderResult<void>> ExchangeTrader::handle_order_update(UnifiedOrderUpdate update) {
    if (!books_order(update.client_order_id, update.exchange_order_id, update.exit_of)) {
        KN_LOG_DEBUG(exchange_trader_log_target, "Order update of order {} not booked: the follower did not place it",
                     update.exchange_order_id);
        co_return TraderResult<void>{};
    }
    if (auto verified = verify_order_update(update); !verified) co_return verified;
    // What was booked of orders that ended is kept longer than the stream's records of them, which admit each update
    // booked here: an update of an order whose booking is forgotten is never news to them.
    if (!inner_->stream_health->behind()) {
        const auto kept_for = inner_->options.ended_orders_kept_for.value_or(kEndedOrdersKeptFor);
        const auto margin = inner_->options.outage_clock_margin.value_or(kOutageClockMargin);
        inner_->booked.forget_finished_before(inner_->stream_health->missing_since() - kept_for - margin);
    }
    if (!state_.trades.contains(update.symbol)) {
        // Another symbol's order of the account: its updates are delivered, but its fills are no trade of this
        // trader (a trade names no symbol, and the positions are those of the trader's symbols).
        if (update.filled_size > 0.0) {
            KN_LOG_INFO(exchange_trader_log_target,
                        "{}The fill of order {} of {} is not booked: {} is not a symbol this trader was built with",
                        inner_->account_prefix, update.exchange_order_id, platform::text::display(update.symbol),
                        platform::text::display(update.symbol));
        }
        co_return TraderResult<void>{};
    }
    co_return record_trade_from_update(state_, inner_->booked, std::move(update), inner_->trades,
                                       inner_->account_prefix);
}

Awaitable<TraderResult<void>> ExchangeTrader::cancel_all_orders(CurrencyPair symbol,
                                                                std::optional<ExtraParams> extra_params) {
    if (auto refused = closed_refusal()) co_return std::unexpected(std::move(*refused));
    ri_vevizidav::client::CancelAllOrdersRequest request{std::move(symbol), std::move(extra_params)};
    auto cancelling = rest_->cancel_all_orders(std::move(request));
    auto cancelled_answer = co_await std::move(cancelling);
    auto cancelled = utils::log_error(std::move(cancelled_answer), inner_->account_prefix);
    if (!cancelled) co_return std::unexpected(rest_error(cancelled.error()));
    co_return TraderResult<void>{};
}

Awaitable<TraderResult<zq_core::domain::UnifiedOpenOrders>> ExchangeTrader::get_open_orders(
    std::optional<CurrencyPair> symbol, std::optional<ExtraParams> extra_params) {
    if (auto refused = closed_refusal()) co_return std::unexpected(std::move(*refused));
    auto asking = rest_->get_open_orders(std::move(symbol), std::move(extra_params));
    auto orders_answer = co_await std::move(asking);
    auto orders = utils::log_error(std::move(orders_answer), inner_->account_prefix);
    if (!orders) co_return std::unexpected(rest_error(orders.error()));
    co_return std::move(*orders);
}

Awaitable<TraderResult<std::vector<zq_core::domain::UnifiedPosition>>> ExchangeTrader::get_open_positions(
    std::optional<CurrencyPair> symbol, std::optional<ExtraParams> extra_params) {
    if (auto refused = closed_refusal()) co_return std::unexpected(std::move(*refused));
    auto asking = rest_->get_open_positions(std::move(symbol), std::move(extra_params));
    auto positions_answer = co_await std::move(asking);
    auto positions = utils::log_error(std::move(positions_answer), inner_->account_prefix);
    if (!positions) co_return std::unexpected(rest_error(positions.error()));
    co_return std::move(*positions);
}

namespace {

struct ListenerTexts {
    std::string_view creation_failed;
    std::string_view start_failed;
    std::string_view kind;
    bool log_after_start;  // the info line after the start (wallet) or before it (position)
};

constexpr ListenerTexts position_texts{
    "Failed creating a position listener: ", "Failed creating a position listener channel: ", "position", false};
constexpr ListenerTexts wallet_texts{
    "Failed creating a wallet listener: ", "Failed creating a wallet listener channel: ", "wallet", true};

// Both listeners: created, then started.
template <class Batch>
Awaitable<TraderResult<QueueReceiver<Batch>>> open_listener(const ListenerFactory<UpdateListener<Batch>>& factory,
                                                            const ExchangeCredentials& credential,
                                                            zq_core::domain::SharedCache cache, ListenerTexts texts) {
    const std::string_view creation_prefix = texts.creation_failed;
    const std::string_view start_prefix = texts.start_failed;
    const std::string_view kind = texts.kind;
    const bool log_after_start = texts.log_after_start;
    auto creating = factory(credential, std::move(cache));
    auto created = co_await std::move(creating);
    if (!created) {
        GeneralError error(std::string(creation_prefix) + created.error().message());
        utils::log_error_text(error.message());
        co_return std::unexpected(std::move(error));
    }
    if (!log_after_start) {
        KN_LOG_INFO(exchange_trader_log_target, "Subscribed to {}'s private {} updates", account_text(credential),
                    kind);
    }
    auto starting = (*created)->start();
    auto started = co_await std::move(starting);
    if (!started) {
        GeneralError error(std::string(start_prefix) + started.error().message());
        utils::log_error_text(error.message());
        co_return std::unexpected(std::move(error));
    }
    if (log_after_start) {
        KN_LOG_INFO(exchange_trader_log_target, "Subscribed to {}'s private {} updates", account_text(credential),
                    kind);
    }
    co_return std::move(*started);
}

}  // namespace

Awaitable<TraderResult<QueueReceiver<PositionBatch>>> ExchangeTrader::subscribe_position_update() {
    if (auto refused = closed_refusal()) co_return std::unexpected(std::move(*refused));
    auto opening = open_listener(inner_->access.position_listener, credential_, inner_->cache, position_texts);
    co_return co_await std::move(opening);
}

Awaitable<TraderResult<QueueReceiver<WalletBatch>>> ExchangeTrader::subscribe_wallet_update() {
    if (auto refused = closed_refusal()) co_return std::unexpected(std::move(*refused));
    auto opening = open_listener(inner_->access.wallet_listener, credential_, inner_->cache, wallet_texts);
    co_return co_await std::move(opening);
}

Awaitable<TraderResult<zq_core::domain::UnifiedBalance>> fetch_balance(SharedRestClient rest, Exchange exchange,
                                                                       bool is_unified_account, CurrencyPair symbol) {
    const bool inverse = zq_core::domain::is_inverse(exchange);
    const bool spot = zq_core::domain::is_spot(exchange);
    const std::string coin = settlement_coin(exchange, symbol);
    std::optional<ExtraParams> params;
    switch (exchange) {
        case exchanges::BybitSpot:
        case exchanges::BybitLinear:
        case exchanges::BybitOption:
        case exchanges::BybitInverse:
        case exchanges::BybitSpotMargin: {
            std::string account_type = "CONTRACT";
            if (is_unified_account && !inverse) {
                account_type = "UNIFIED";
            } else if (!is_unified_account && spot) {
                account_type = "SPOT";
            }
            params = ExtraParams{{"account_type", std::move(account_type)}};
            break;
        }
        default: break;
    }
    std::optional<std::vector<std::string>> coins(std::vector<std::string>{coin});
    auto asking = rest->get_account_balance(std::move(coins), std::move(params));
    auto balances = co_await std::move(asking);
    if (!balances) co_return std::unexpected(rest_error(balances.error()));
    for (auto& balance : *balances) {
        if (balance.coin == coin) co_return std::move(balance);
    }
    co_return std::unexpected(GeneralError("Failed to fetch " + coin + " balance"));
}

}  // namespace kestrelon::trader
