/*
 * Scripts an exchange account for tests: the test writes answers and refusals into one shared
 * AccountFakes, and the trader's calls read them and leave a record of what was asked. fake_access
 * hands out factories whose clients and listeners all hold that same record, so a test can inspect
 * it after the trader has let go of them. A REST call typically takes a pending refusal first,
 * then records the request and answers from the lists. Streams work the other way round: starting
 * a listener leaves the sending end of a new queue in the record, and the test pushes through it.
 * The record's mutex guards the lists, since test and trader may run on different threads.
 */
#include "exchange_trader_fakes.h"
#include "zq_core/domain/exchanges/binance.h"
#include "zq_core/domain/order_id.h"

#include <thread>
#include <utility>

namespace kestrelon::testing {

namespace exchanges = zq_core::domain::exchanges;

namespace {

using ri_vevizidav::client::RestClientError;
using ri_vevizidav::client::RestTask;

// The methods are const yet change the record, which works because the shared_ptr points to a
// non-const AccountFakes. State set by the test takes effect on the next call, with no need to
// build a new client.
class FakeRestClient final : public ri_vevizidav::client::UnifiedRestClient {
public:
    explicit FakeRestClient(std::shared_ptr<AccountFakes> fakes) : fakes_(std::move(fakes)) {}

    boost::asio::awaitable<std::string> base_url() const override { co_return "https://fake"; }
    std::string client_id() const override { return "fake"; }
    Exchange exchange() const override { return fakes_->exchange; }
    void write_debug(std::string& out) const override { out.append("FakeRestClient"); }

    // A refused placement returns before anything is recorded, so `placed` holds just the orders
    // that got through.
    RestTask<zq_core::domain::OrderResponse> place_order(zq_core::domain::OrderRequest request) const override {
        // take() locks the record's mutex itself and std::mutex is not recursive, so this has to
        // run before the lock below. It also empties the slot: one refusal fails one request, and
        // the next goes through.
        if (auto refused = fakes_->take(fakes_->refuse_next_request))
            co_return std::unexpected(RestClientError(*refused));
        std::optional<platform::async::StopToken> hold;
        zq_core::domain::OrderResponse answer;
        {
            std::lock_guard lock(fakes_->mutex);
            // Recorded before the answer is built, because the exchange id comes from the new
            // size: the first order gets "ex-1", the second "ex-2".
            fakes_->placed.push_back(request);
            // Answered with the id the order went out with, or, like the venues' clients, one made up for it.
            answer = zq_core::domain::OrderResponse{
                fakes_->exchange, zq_core::domain::ExchangeOrderId("ex-" + std::to_string(fakes_->placed.size())),
                zq_core::domain::client_order_id_or_made_up(
                    request.client_order_id, zq_core::domain::MadeUpClientOrderId::Generated, fakes_->exchange),
                platform::json::Value("raw")};
            // Copied out under the lock so the wait can happen after the lock is released. Waiting
            // with the mutex held would block the test, which needs it to look at `placed` while
            // the order is pending.
            hold = fakes_->hold_placements;
        }
        if (hold) co_await hold->wait();
        co_return answer;
    }
    RestTask<zq_core::domain::OrderResponse> replace_order(zq_core::domain::ReplaceOrderRequest) const override {
        co_return not_offered();
    }
    // Shares the one-shot refusal slot with placements and queries: whichever request comes first
    // uses it up. A refused cancel is not recorded.
    RestTask<zq_core::domain::OrderResponse> cancel_order(zq_core::domain::CancelOrderRequest request) const override {
        if (auto refused = fakes_->take(fakes_->refuse_next_request))
            co_return std::unexpected(RestClientError(*refused));
        std::lock_guard lock(fakes_->mutex);
        fakes_->cancelled.push_back(request);
        co_return zq_core::domain::OrderResponse{
            exchanges::BinanceSpot, zq_core::domain::ExchangeOrderId("ex-cancelled"),
            zq_core::domain::ClientOrderId(request.order_id.to_string()), platform::json::Value("raw")};
    }
    // Succeeds without recording the request or touching `open_orders`; a test that wants the list
    // empty afterwards clears it itself.
    RestTask<void> cancel_all_orders(ri_vevizidav::client::CancelAllOrdersRequest) const override {
        if (auto refused = fakes_->take(fakes_->refuse_next_request))
            co_return std::unexpected(RestClientError(*refused));
        co_return std::expected<void, RestClientError>{};
    }
    RestTask<zq_core::domain::UnifiedOpenOrders> get_open_orders(std::optional<CurrencyPair> symbol,
                                                                 std::optional<ExtraParams>) const override {
        if (auto refused = fakes_->take(fakes_->refuse_next_request))
            co_return std::unexpected(RestClientError(*refused));
        std::optional<platform::async::StopToken> hold;
        {
            std::lock_guard lock(fakes_->mutex);
            // The ask is recorded before the hold, so a test can wait until the query has arrived
            // and then decide when to let it finish.
            fakes_->open_order_asks.push_back(symbol);
            hold = fakes_->hold_open_orders;
        }
        if (hold) co_await hold->wait();
        // Locked again, and the list read only now, after the hold: what the test changed while
        // the query was waiting is what the trader gets.
        std::lock_guard lock(fakes_->mutex);
        co_return zq_core::domain::UnifiedOpenOrders(fakes_->open_orders, fakes_->unread_open_orders);
    }
    bool looks_up_orders() const override { return fakes_->looks_up_orders; }
    RestTask<std::optional<zq_core::domain::UnifiedOrderState>> get_order(
        zq_core::domain::GetOrderRequest request) const override {
        // Checked ahead of the refusal, so a client that cannot look up orders leaves a pending
        // refusal for the next request.
        if (!fakes_->looks_up_orders) co_return not_offered();
        if (auto refused = fakes_->take(fakes_->refuse_next_request))
            co_return std::unexpected(RestClientError(*refused));
        std::lock_guard lock(fakes_->mutex);
        // Recorded before the per-id refusals are looked at, so a lookup refused by id still
        // counts as asked, while one refused through the one-shot slot above does not.
        fakes_->order_asks.push_back(request);
        // Unlike the one-shot slot, a refusal by id stays in the map and fails every lookup of
        // that id until the test removes it.
        if (const auto refused = fakes_->refused_lookups.find(request.order_id.to_string());
            refused != fakes_->refused_lookups.end())
            co_return std::unexpected(RestClientError(refused->second));
        const auto found = fakes_->orders_by_id.find(request.order_id.to_string());
        // An unknown id is a successful answer holding no order, which the caller can tell apart
        // from a failed lookup.
        if (found == fakes_->orders_by_id.end()) co_return std::nullopt;
        co_return found->second;
    }
    bool tells_order_activity() const override {
        std::lock_guard lock(fakes_->mutex);
        return fakes_->activity.has_value();
    }
    RestTask<zq_core::domain::UnifiedOrderActivity> get_order_activity(CurrencyPair symbol,
                                                                       zq_core::domain::UtcTime since) const override {
        std::lock_guard lock(fakes_->mutex);
        // Recorded first, so refused asks are counted too. With two refusals queued, the third ask
        // is the first to reach `activity`, and `activity_asks` then has three entries.
        fakes_->activity_asks.emplace_back(symbol, since);
        if (!fakes_->refuse_activity.empty()) {
            // Moved to a local before the erase, which would destroy the element. Taking from the
            // front gives the refusals out in the order the test queued them.
            GeneralError refused = fakes_->refuse_activity.front();
            fakes_->refuse_activity.erase(fakes_->refuse_activity.begin());
            co_return std::unexpected(RestClientError(std::move(refused)));
        }
        if (!fakes_->activity) co_return not_offered();
        co_return *fakes_->activity;
    }
    // The fake markets have no account-wide position mode to ask (a live run's Bybit check has its own seam).
    bool tells_position_mode() const override { return false; }
    RestTask<bool> get_hedge_mode() const override { co_return not_offered(); }
    RestTask<std::vector<zq_core::domain::UnifiedPosition>> get_open_positions(
        std::optional<CurrencyPair>, std::optional<ExtraParams>) const override {
        if (auto refused = fakes_->take(fakes_->refuse_next_request))
            co_return std::unexpected(RestClientError(*refused));
        std::lock_guard lock(fakes_->mutex);
        co_return fakes_->positions_held;
    }
    RestTask<std::vector<zq_core::domain::UnifiedBalance>> get_account_balance(
        std::optional<std::vector<std::string>> coins, std::optional<ExtraParams> params) const override {
        // Does not look at `refuse_next_request`, so a balance query neither fails by it nor uses
        // it up.
        std::lock_guard lock(fakes_->mutex);
        fakes_->balance_asks.emplace_back(std::move(coins), std::move(params));
        co_return fakes_->balances;
    }
    RestTask<ri_vevizidav::client::SymbolInfoMap> find_symbol_info(std::optional<CurrencyPair> symbol,
                                                                   std::optional<ExtraParams>) const override {
        std::lock_guard lock(fakes_->mutex);
        // Counts refused asks as well. `refuse_symbol_info` is read and not taken, so it keeps
        // failing calls until the test clears it.
        ++fakes_->symbol_info_asks;
        if (fakes_->refuse_symbol_info) co_return std::unexpected(RestClientError(*fakes_->refuse_symbol_info));
        if (!symbol) co_return fakes_->symbols;
        ri_vevizidav::client::SymbolInfoMap one;
        const std::string name = symbol->to_exchange_symbol(fakes_->exchange);
        // A symbol the test did not list gives an empty map and no error, so the caller has to
        // handle a successful answer without its market.
        if (auto found = fakes_->symbols.find(name); found != fakes_->symbols.end()) one.insert(*found);
        co_return one;
    }
    RestTask<zq_core::domain::UnifiedOrderBookSnapshot> get_order_book_snapshot(
        CurrencyPair, std::optional<ExtraParams>) const override {
        co_return not_offered();
    }
    RestTask<zq_core::domain::UnifiedFundingRate> get_funding_rate(CurrencyPair) const override {
        co_return not_offered();
    }
    RestTask<std::vector<ri_vevizidav::client::BatchOrderResponse>> place_batch_order(
        std::vector<zq_core::domain::OrderRequest>) const override {
        co_return not_offered();
    }
    RestTask<std::vector<ri_vevizidav::client::BatchOrderResponse>> replace_batch_order(
        std::vector<zq_core::domain::ReplaceOrderRequest>) const override {
        co_return not_offered();
    }
    RestTask<std::vector<ri_vevizidav::client::BatchOrderResponse>> cancel_batch_order(
        std::vector<zq_core::domain::CancelOrderRequest>) const override {
        co_return not_offered();
    }
    boost::asio::awaitable<void> close() const override {
        ++fakes_->rest_closes;
        co_return;
    }

private:
    // The common answer of the calls the fake has no data for: an error result, so a test that
    // reaches one sees a failed call and not made-up data.
    static std::unexpected<RestClientError> not_offered() {
        return std::unexpected(RestClientError(GeneralError("not offered by the fake")));
    }
    std::shared_ptr<AccountFakes> fakes_;
};

class FakeLinearAccount final : public kestrelon::trader::LinearAccount {
public:
    explicit FakeLinearAccount(std::shared_ptr<AccountFakes> fakes) : fakes_(std::move(fakes)) {}

    platform::async::Awaitable<kestrelon::trader::AccessResult<ri_vevizidav::bybit::models::AccountInfoResult>>
    get_account_info() const override {
        std::lock_guard lock(fakes_->mutex);
        if (fakes_->refuse_account_info) co_return std::unexpected(*fakes_->refuse_account_info);
        ri_vevizidav::bybit::models::AccountInfoResult info;
        info.unified_margin_status = fakes_->unified_margin_status;
        co_return info;
    }

    platform::async::Awaitable<kestrelon::trader::AccessResult<std::vector<ri_vevizidav::bybit::models::PositionInfo>>>
    get_position_info(ExtraParams params) const override {
        std::lock_guard lock(fakes_->mutex);
        // at() throws when the parameters carry no "symbol", so each caller has to name one.
        const std::string symbol = params.at("symbol");
        // Judged before this ask is added. With `asks_before_later` at 1, the first ask sees 0
        // entries and gets the first set of answers, the second sees 1 and gets the later set. The
        // count runs over all symbols together, not per symbol.
        const bool later = fakes_->position_asks.size() >= fakes_->asks_before_later;
        fakes_->position_asks.push_back(symbol);
        auto& refusals = later ? fakes_->later_refuse_positions : fakes_->refuse_positions;
        auto& indexes = later ? fakes_->later_position_indexes : fakes_->position_indexes;
        if (auto refused = refusals.find(symbol); refused != refusals.end()) {
            co_return std::unexpected(refused->second);
        }
        std::vector<ri_vevizidav::bybit::models::PositionInfo> listed;
        // operator[] adds an empty entry for an unknown symbol, so such a symbol lists no
        // positions. Each index becomes one record with just its symbol and index filled in; {1,
        // 2} gives two.
        for (std::uint8_t index : indexes[symbol]) {
            listed.emplace_back();
            listed.back().symbol = symbol;
            listed.back().position_index = index;
        }
        co_return listed;
    }

    platform::async::Awaitable<void> close() const override {
        ++fakes_->linear_closes;
        co_return;
    }

private:
    std::shared_ptr<AccountFakes> fakes_;
};

// The order stream: its receiver counts as alive until the trader drops it.
}  // namespace

// Two senders can keep the queue open: the test's `push` and the copy inside the watching task.
// Both have to go before the trader sees the stream closed. The call blocks its thread until the
// task has finished.
void AccountFakes::end_stream() {
    platform::async::TaskHandle watch;
    {
        // The handle is moved out under the lock, and the abort and the wait come after it is
        // released, so other users of the record are not held up meanwhile.
        std::lock_guard lock(mutex);
        push.reset();
        watch = std::move(push_watch);
    }
    watch.abort();
    while (!watch.is_finished()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

namespace {

// Ties the life of the stream to the receiver it hands out: a background task waits for the queue
// to close, then lowers `streams_alive` and lets go of the hold behind ended().
class FakeOrderListener final : public kestrelon::trader::OrderListener {
public:
    explicit FakeOrderListener(std::shared_ptr<AccountFakes> fakes) : fakes_(std::move(fakes)) {}

    // Once the trader has dropped the receiver (and the listener is gone).
    platform::async::StopToken ended() const override { return ending_.released; }
    bool tells_fills() const override { return fakes_->stream_tells_fills; }

    platform::async::Awaitable<
        kestrelon::trader::AccessResult<platform::async::QueueReceiver<kestrelon::trader::OrderBatch>>>
    start() override {
        auto [tx, rx] = platform::async::unbounded_queue<kestrelon::trader::OrderBatch>();
        std::lock_guard lock(fakes_->mutex);
        // Stored before the task is spawned, since the task's own sender is copied from this slot.
        // Starting another stream replaces the sender, so `push` feeds the latest one.
        fakes_->push = std::move(tx);
        // Raised before the task exists, so its decrement cannot come first and take the count
        // below zero.
        ++fakes_->streams_alive;
        // Counts down once the trader has dropped the receiver (the queue's sender then sees it closed).
        fakes_->push_watch = platform::async::spawn_owned(
            platform::async::runtime().executor(),
            [](std::shared_ptr<AccountFakes> fakes,
               platform::async::UnboundedSender<kestrelon::trader::OrderBatch> sender,
               std::shared_ptr<const void> hold) -> platform::async::Awaitable<void> {
                // Everything the task uses came in as parameters, which live in the coroutine
                // frame. Captures would be lost, as this lambda is a temporary that is gone before
                // the task resumes.
                co_await sender.closed();
                --fakes->streams_alive;
                // Released after the count is lowered, so a waiter woken by this release already
                // finds `streams_alive` up to date.
                hold.reset();
            }(fakes_, *fakes_->push, std::move(ending_.hold)),
            "fake order stream");
        co_return std::move(rx);
    }

private:
    std::shared_ptr<AccountFakes> fakes_;
    // start() moves the hold out into the watching task, so a listener can be started once; the
    // token side stays here for ended().
    platform::async::HoldSignal ending_ = platform::async::hold_signal();
};

// One listener for both position and wallet batches: the pointer to member picks which sender slot
// of the record start() fills.
template <class Batch>
class FakeListener final : public kestrelon::trader::UpdateListener<Batch> {
public:
    FakeListener(std::shared_ptr<AccountFakes> fakes,
                 std::optional<platform::async::UnboundedSender<Batch>> AccountFakes::*slot)
        : fakes_(std::move(fakes)), slot_(slot) {}

    platform::async::Awaitable<kestrelon::trader::AccessResult<platform::async::QueueReceiver<Batch>>> start()
        override {
        // Taken before the lock below, as take() locks the same mutex. The refusal is used up, so
        // a retry succeeds.
        if (auto refused = fakes_->take(fakes_->refuse_listener_start)) co_return std::unexpected(*refused);
        auto [tx, rx] = platform::async::unbounded_queue<Batch>();
        std::lock_guard lock(fakes_->mutex);
        (*fakes_).*slot_ = std::move(tx);
        // The explicit move is needed: rx is a structured binding, which a co_return does not move
        // from by itself.
        co_return std::move(rx);
    }

private:
    std::shared_ptr<AccountFakes> fakes_;
    std::optional<platform::async::UnboundedSender<Batch>> AccountFakes::*slot_;
};

}  // namespace

kestrelon::trader::SharedRestClient fake_rest_client(std::shared_ptr<AccountFakes> fakes) {
    return std::make_shared<const FakeRestClient>(std::move(fakes));
}

// The trader's access, all through `fakes`.
kestrelon::trader::ExchangeAccess fake_access(const std::shared_ptr<AccountFakes>& fakes) {
    using namespace kestrelon::trader;
    using Credentials = zq_core::domain::ExchangeCredentials;
    using Cache = zq_core::domain::SharedCache;
    ExchangeAccess access;
    // The captured `fakes` lives in the closure and not in the coroutine frame, so the function
    // stored in `access` has to stay alive until the awaitable it returned has finished. The same
    // holds for the factories below.
    access.rest_client = [fakes](Credentials, Cache) -> platform::async::Awaitable<AccessResult<SharedRestClient>> {
        // Not taken, so every attempt to get a client fails until the test clears it.
        if (fakes->refuse_client) co_return std::unexpected(*fakes->refuse_client);
        co_return std::make_shared<const FakeRestClient>(fakes);
    };
    access.linear_account =
        [fakes](Credentials, Cache) -> platform::async::Awaitable<AccessResult<std::shared_ptr<const LinearAccount>>> {
        ++fakes->linear_accounts;
        co_return std::make_shared<const FakeLinearAccount>(fakes);
    };
    access.order_listener = [fakes](Credentials credentials, Cache, zq_core::domain::OrderStreamContext context)
        -> platform::async::Awaitable<AccessResult<std::unique_ptr<OrderListener>>> {
        std::lock_guard lock(fakes->mutex);
        // A refused opening leaves `connections` and `stream_context` as they were; `connections`
        // therefore lists just the openings that succeeded.
        if (fakes->refuse_stream) co_return std::unexpected(*fakes->refuse_stream);
        fakes->connections.emplace_back(credentials.exchange(), credentials.environment());
        fakes->stream_context = std::move(context);
        co_return std::make_unique<FakeOrderListener>(fakes);
    };
    access.position_listener =
        [fakes](Credentials,
                Cache) -> platform::async::Awaitable<AccessResult<std::unique_ptr<UpdateListener<PositionBatch>>>> {
        // The wallet factory takes from the same slot, so one refusal fails whichever of the two
        // listeners is asked for first.
        if (auto refused = fakes->take(fakes->refuse_listener)) co_return std::unexpected(*refused);
        co_return std::make_unique<FakeListener<PositionBatch>>(fakes, &AccountFakes::positions);
    };
    access.wallet_listener =
        [fakes](Credentials,
                Cache) -> platform::async::Awaitable<AccessResult<std::unique_ptr<UpdateListener<WalletBatch>>>> {
        if (auto refused = fakes->take(fakes->refuse_listener)) co_return std::unexpected(*refused);
        co_return std::make_unique<FakeListener<WalletBatch>>(fakes, &AccountFakes::wallets);
    };
    return access;
}

}  // namespace kestrelon::testing
