// `Trader`: one exchange account from Python, outside any run. `connect` fetches the account's credentials from
// the management service and builds an exchange trader for them; the order and query methods return coroutines
// (bridge::trader_call: the request goes out at the call) that hold their own reference to that trader. The three
// subscribe methods return coroutines too, done once the subscription is made (for orders: once the exchange has
// confirmed it), which keep its receiver; an order placed while a subscription is in progress goes out once it is
// done, so the order's updates reach it. Each listen method awaits the next update of its kind from the stored
// receiver, one call at a time, so updates queue from the subscription on.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nanobind/stl/string.h>

#include "bindings/python/bridge/awaitable.h"
#include "bindings/python/models/enum_classes.h"
#include "bindings/python/models/kinds.h"
#include "bindings/python/models/order_params_conversion.h"
#include "bindings/python/runtime/conversions.h"
#include "bindings/python/support/call.h"
#include "bindings/python/support/classes.h"
#include "bindings/python/support/convert.h"
#include "bindings/python/support/errors.h"
#include "bindings/python/support/signatures.h"
#include "bindings/python/trader/trader_module.h"
#include "kestrelon/trader/exchange/exchange_trader.h"
#include "kestrelon/trader/exchange/management.h"
#include "platform/async/mutex.h"
#include "platform/async/stop.h"
#include "platform/process/fork.h"
#include "platform/text/display.h"

namespace bindings::python::trader {

namespace nb = nanobind;
using kestrelon::trader::ExchangeTrader;
using platform::async::Awaitable;
using zq_core::domain::UnifiedOrderUpdate;

namespace {

// A stored receiver, read by one listen call at a time.
template <class Receiver>
struct Guarded {
    // Takes the receiver by value and moves it in, so the caller's receiver is handed over and
    // this struct is its one holder from then on.
    explicit Guarded(Receiver r) : receiver(std::move(r)) {}
    // Held by a listen call while it waits for its item, which may take long. An async lock
    // suspends the waiting coroutine where a thread mutex would block the loop that has to deliver
    // the item.
    platform::async::AsyncMutex lock;
    Receiver receiver;
};

// Shared between the stored field and the listen calls reading from it. A new subscription can
// replace the field while a listen is waiting: that listen keeps the old receiver alive through
// its own pointer.
template <class Receiver>
using SharedReceiver = std::shared_ptr<Guarded<Receiver>>;

using OrderReceiver = kestrelon::trader::EventReceiver<UnifiedOrderUpdate>;
using PositionReceiver = platform::async::QueueReceiver<kestrelon::trader::PositionBatch>;
using WalletReceiver = platform::async::QueueReceiver<kestrelon::trader::WalletBatch>;

// What the subscriptions of a `Trader` leave: the stored receivers (each set on the loop's thread, the interpreter
// lock held, when its subscription is done) and a signal per subscription in progress, fired once it is done.
struct Subscriptions {
    // Null until the first order subscription has succeeded, which is what listen_order_update
    // tests. The three fields are independent: a position subscription does not make order or
    // wallet updates readable.
    SharedReceiver<OrderReceiver> order_updates;
    SharedReceiver<PositionReceiver> position_updates;
    SharedReceiver<WalletReceiver> wallet_updates;
    // subscribe_kind appends a token at each call and place_order removes the fired ones before it
    // copies the rest. Tokens of finished subscriptions can therefore stay here until the next
    // order is placed.
    std::vector<platform::async::StopToken> in_progress;
};

// What a Trader shares with its coroutines. Both members are shared pointers, and the coroutines
// and callbacks copy the ones they need, so a request under way does not depend on the Python
// object staying alive.
struct TraderSession {
    std::shared_ptr<ExchangeTrader> trader;
    // Created with the session and not null afterwards, so the methods use it without a check. A
    // subscription's callback holds its own copy and can store the receiver even when the Trader
    // has been dropped meanwhile.
    std::shared_ptr<Subscriptions> subscriptions = std::make_shared<Subscriptions>();
};

// A session does not survive a fork: in a forked child, a Trader connected before the fork refuses every call
// and its session is left unfreed.
struct TraderObject {
    // Reached through session_of, which tests the process first. Calling get() directly would
    // bypass that refusal.
    platform::process::ProcessBound<TraderSession> session;
};

// The session of a call; raises in a child forked since the Trader was connected.
const TraderSession& session_of(const TraderObject& self) {
    // The order and query methods come here before they convert their arguments, so in a forked
    // child this message wins over an argument error. The subscribe and listen methods have
    // already refused stray arguments by then, in without_arguments.
    if (!self.session.here()) {
        support::raise_exception(
            "This Trader was connected before the process was forked and cannot be used in the forked child; "
            "connect a new Trader there");
    }
    return self.session.get();
}

// The error is the finished text for Python: the coroutine builds it, prefix included, and the
// callback raises it unchanged. The subscriptions pass a TraderResult instead and build their text
// in the callback.
template <class T>
using Outcome = std::expected<T, std::string>;

// What each call gives: a coroutine (bridge::trader_call), which a type checker flags when it is left unawaited.
#define KN_AWAITABLE(T) "collections.abc.Coroutine[typing.Any, typing.Any, " T "]"
// A macro because adjacent string literals join at compile time: KN_AWAITABLE("list[" KN_MODELS
// "Order]") becomes the single literal "collections.abc.Coroutine[typing.Any, typing.Any,
// list[kestrelon.models.Order]]".
#define KN_MODELS "kestrelon.models."
using models::Enum;
using models::Nested;
using models::Symbol;
using support::Bool;
using support::Call;
using support::F64;
using support::Optional;
using support::Text;
using support::TextMap;
const Call<> kNew{"Trader.__new__", {}};
// Kinds and names pair up by position, six of each, and connect unpacks the converted values in
// the same order. A parameter added here needs its kind, its name and its place in that unpacking.
// The optional api_url may be left out.
const Call<Text, Text, Enum<models::Exchange>, Enum<models::Environment>, Bool, Optional<Text>> kConnect{
    "Trader.connect",
    {"secret_id", "access_token", "exchange", "environment", "hedge_mode", "api_url"},
    KN_AWAITABLE("kestrelon.trader.Trader")};
// Nine required parameters, then two optional ones. The price is a plain F64, so None is refused
// whatever the order type is, and a caller has to pass a number for each order.
const Call<Nested<Symbol>, Enum<models::OrderSide>, Enum<models::OrderType>, Enum<models::TimeInForce>, F64, F64, Bool,
           Bool, Bool, Optional<Text>, Optional<TextMap>>
    kPlaceOrder{"Trader.place_order",
                {"symbol", "side", "order_type", "time_in_force", "quantity", "price", "reduce_only", "post_only",
                 "hedge_mode", "client_order_id", "extra_params"},
                KN_AWAITABLE(KN_MODELS "OrderResponse")};
// All four are optional, so a call without arguments passes the conversion. The rule that one of
// the two ids must be given cannot be expressed by kinds and is checked in cancel_order.
const Call<Optional<Nested<Symbol>>, Optional<Text>, Optional<Text>, Optional<TextMap>> kCancelOrder{
    "Trader.cancel_order",
    {"symbol", "exchange_order_id", "client_order_id", "extra_params"},
    KN_AWAITABLE(KN_MODELS "OrderResponse")};
// The symbol is required here, unlike in the two list calls below, so leaving it out is an
// argument error and does not widen the cancellation to all symbols.
const Call<Nested<Symbol>, Optional<TextMap>> kCancelAll{
    "Trader.cancel_all_orders", {"symbol", "extra_params"}, KN_AWAITABLE("None")};
const Call<Optional<Nested<Symbol>>, Optional<TextMap>> kOpenOrders{
    "Trader.get_open_orders", {"symbol", "extra_params"}, KN_AWAITABLE("list[" KN_MODELS "Order]")};
const Call<Optional<Nested<Symbol>>, Optional<TextMap>> kOpenPositions{
    "Trader.get_open_positions", {"symbol", "extra_params"}, KN_AWAITABLE("list[" KN_MODELS "ExchangePosition]")};
const Call<> kSubscribeOrders{"Trader.subscribe_order_update", {}, KN_AWAITABLE("None")};
// Order updates arrive one per await, while the position and wallet listeners below give a list
// per await, since their receivers carry batches.
const Call<> kListenOrders{"Trader.listen_order_update", {}, KN_AWAITABLE(KN_MODELS "OrderUpdate")};
const Call<> kSubscribePositions{"Trader.subscribe_position_update", {}, KN_AWAITABLE("None")};
const Call<> kListenPositions{"Trader.listen_position_update", {}, KN_AWAITABLE("list[" KN_MODELS "ExchangePosition]")};
const Call<> kSubscribeWallets{"Trader.subscribe_wallet_update", {}, KN_AWAITABLE("None")};
const Call<> kListenWallets{"Trader.listen_wallet_update", {}, KN_AWAITABLE("list[" KN_MODELS "Balance]")};
#undef KN_MODELS
#undef KN_AWAITABLE

// Keeps "no symbol" as nullopt, which the list calls pass on as "every symbol". A given symbol is
// converted by the same models::to_core that place_order uses.
std::optional<zq_core::domain::CurrencyPair> core_symbol(const std::optional<Symbol>& symbol) {
    if (!symbol) return std::nullopt;
    return models::to_core(*symbol);
}

// None stays nullopt, while an empty dict becomes an empty set of parameters, so the trader can
// still tell the two apart.
std::optional<zq_core::domain::ExtraParams> core_params(std::optional<std::map<std::string, std::string>> params) {
    if (!params) return std::nullopt;
    return zq_core::domain::ExtraParams(params->begin(), params->end());
}

// A failed conversion of an answer, raised.
template <class T>
nb::object converted(runtime::Converted<T> value) {
    // Runs inside the callbacks that build Python results, so an answer that cannot be converted
    // fails the awaitable with the conversion's own text. The value is moved into Python after
    // this test.
    if (!value) support::raise_exception(value.error());
    return nb::cast(std::move(*value));
}

template <class Record, class Convert>
nb::object converted_list(const std::vector<Record>& records, Convert convert) {
    nb::list out;
    // Order is kept and an empty input gives an empty list. The first record that fails to convert
    // raises out of the loop, so the caller gets either the whole list or an exception, not a part
    // of it.
    for (const Record& record : records) out.append(converted(convert(record)));
    return out;
}

// ---- connect ----

Awaitable<Outcome<std::shared_ptr<ExchangeTrader>>> connect_trader(std::string secret_id, std::string access_token,
                                                                   zq_core::domain::Exchange exchange,
                                                                   zq_core::domain::Environment environment,
                                                                   bool hedge_mode,
                                                                   std::optional<std::string> api_url) {
    // Both steps below report under this one prefix, so the failing step shows in the text that
    // follows it. The parameters are taken by value because the coroutine outlives the call that
    // started it.
    const std::string prefix = "Failed creating a Trader: ";
    auto asking = kestrelon::trader::get_exchange_secret(std::move(secret_id), std::move(access_token), exchange,
                                                         environment, std::move(api_url));
    auto credentials = co_await std::move(asking);
    // Stops before any trader is built when the management service gives no credentials.
    if (!credentials) co_return std::unexpected(prefix + credentials.error().message());
    kestrelon::records::LiveStrategyParams params;
    params.exchange = exchange;
    params.hedge_mode = hedge_mode;
    params.active_order_interval = 0;  // a Trader gets no active-order lists
    // The credentials fetched above reach the trader through the first argument of create. These
    // two fields carry the literal word "none" in their place.
    params.api_key = "none";
    params.api_secret = "none";
    // Left empty: a Trader made by connect is given no cache from its caller.
    std::optional<zq_core::domain::SharedCache> own_cache;
    auto creating = ExchangeTrader::create(std::move(*credentials), std::move(own_cache), std::move(params));
    auto created = co_await std::move(creating);
    if (!created) co_return std::unexpected(prefix + created.error().message());
    co_return std::move(*created);
}

nb::object connect(nb::args args, nb::kwargs kwargs) {
    // Runs during the call itself, before a coroutine exists, so a wrong or missing argument
    // raises at `Trader.connect(...)` and not later at the await.
    auto [secret_id, access_token, exchange, environment, hedge_mode, api_url] = kConnect.convert(args, kwargs);
    return bridge::trader_call(
        kConnect.signature().function,
        bridge::to_python_awaitable(
            connect_trader(std::move(secret_id), std::move(access_token), models::to_core(exchange),
                           models::to_core(environment), hedge_mode, std::move(api_url)),
            [](Outcome<std::shared_ptr<ExchangeTrader>> outcome) -> nb::object {
                // The Trader object is made here, after the exchange trader exists, so a failed
                // connect raises and no half-connected Trader ever reaches Python.
                if (!outcome) support::raise_exception(outcome.error());
                return nb::cast(TraderObject{platform::process::ProcessBound(TraderSession{std::move(*outcome)})});
            },
            "connect trader"));
}

// ---- orders ----

// The exchange's answer, once the subscriptions in progress at the call are done; the trader is held until the
// call ends.
Awaitable<Outcome<zq_core::domain::OrderResponse>> place(std::shared_ptr<ExchangeTrader> trader,
                                                         zq_core::domain::OrderRequest request,
                                                         std::vector<platform::async::StopToken> subscriptions) {
    // Waiting in turn takes as long as the slowest subscription, whatever the order of the tokens,
    // and an empty list sends at once. The vector is this order's own copy, so a subscription
    // started after the call does not delay it.
    for (const auto& subscription : subscriptions) co_await subscription.wait();
    auto placing = trader->send_order(std::move(request));
    auto placed = co_await std::move(placing);
    if (!placed) co_return std::unexpected(placed.error().message());
    co_return std::move(*placed);
}

Awaitable<Outcome<zq_core::domain::OrderResponse>> cancel(std::shared_ptr<ExchangeTrader> trader,
                                                          zq_core::domain::CancelOrderRequest request) {
    // Goes straight to the REST side and, unlike place, takes no subscription tokens: a
    // cancellation does not wait for a subscription in progress.
    auto cancelling = trader->rest()->cancel_order(std::move(request));
    auto cancelled = co_await std::move(cancelling);
    // The text comes from to_string() here, where the other trader calls use message(). It reaches
    // Python without a prefix.
    if (!cancelled) co_return std::unexpected(cancelled.error().to_string());
    co_return std::move(*cancelled);
}

// Shared by placing and cancelling. A refusal by the exchange and an answer that cannot be
// converted both end as a plain Python Exception.
nb::object order_response(Outcome<zq_core::domain::OrderResponse> outcome) {
    if (!outcome) support::raise_exception(outcome.error());
    return converted(runtime::to_order_response(*outcome));
}

nb::object place_order(const TraderObject& self, nb::args args, nb::kwargs kwargs) {
    // The reference is good for the length of this call. What has to live longer, the trader and
    // the tokens, is copied into the coroutine below.
    const TraderSession& session = session_of(self);
    // The names must follow the order of kPlaceOrder. Quantity and price are both doubles and the
    // three flags are all bools, so a swap among them would still compile.
    auto [symbol, side, order_type, time_in_force, quantity, price, reduce_only, post_only, hedge_mode, client_order_id,
          extra_params] = kPlaceOrder.convert(args, kwargs);
    zq_core::domain::OrderRequest request;
    request.currency_pair = models::to_core(symbol);
    request.side = models::to_core(side);
    request.order_type = models::to_core(order_type);
    request.time_in_force = models::to_core(time_in_force);
    request.quantity = quantity;
    request.price = price;
    request.reduce_only = reduce_only;
    request.post_only = post_only;
    // The order's own flag. The hedge_mode given to connect went into the trader's parameters, and
    // the two are set independently.
    request.hedge_mode = hedge_mode;
    // Always an id of our own choosing: an order whose answer was lost can be found by it, never sent twice.
    request.client_order_id = client_order_id ? zq_core::domain::ClientOrderId(std::move(*client_order_id))
                                              : session.trader->new_client_order_id();
    request.extra_params = core_params(std::move(extra_params));
    auto& in_progress = session.subscriptions->in_progress;
    // Drops the subscriptions that are already done before the list is copied. With two tokens of
    // which one has fired, the order waits for one, and the list does not grow with each
    // subscription ever made.
    std::erase_if(in_progress, [](const platform::async::StopToken& done) { return done.stop_requested(); });
    // in_progress is a reference, but place takes its vector by value, so the set of subscriptions
    // to wait for is fixed at this point.
    return bridge::trader_call(kPlaceOrder.signature().function,
                               bridge::to_python_awaitable(place(session.trader, std::move(request), in_progress),
                                                           &order_response, "trader place order"));
}

nb::object cancel_order(const TraderObject& self, nb::args args, nb::kwargs kwargs) {
    const TraderSession& session = session_of(self);
    auto [symbol, exchange_order_id, client_order_id, extra_params] = kCancelOrder.convert(args, kwargs);
    zq_core::domain::CancelOrderRequest request;
    request.currency_pair = core_symbol(symbol);
    request.extra_params = core_params(std::move(extra_params));
    // The exchange's id wins when both are given: with exchange_order_id "12" and client_order_id
    // "a", the request names "12" and "a" is ignored.
    if (exchange_order_id) {
        request.order_id = zq_core::domain::ExchangeOrderId(std::move(*exchange_order_id));
    } else if (client_order_id) {
        request.order_id = zq_core::domain::ClientOrderId(std::move(*client_order_id));
    } else {
        // Raised at the call, before a coroutine is made, so it appears even when the result is
        // never awaited.
        support::raise_exception("either one of exchange_order_id or client_order_id must be specified");
    }
    return bridge::trader_call(kCancelOrder.signature().function,
                               bridge::to_python_awaitable(cancel(session.trader, std::move(request)), &order_response,
                                                           "trader cancel order"));
}

Awaitable<Outcome<std::monostate>> cancel_all(std::shared_ptr<ExchangeTrader> trader,
                                              zq_core::domain::CurrencyPair symbol,
                                              std::optional<zq_core::domain::ExtraParams> extra_params) {
    auto cancelling = trader->cancel_all_orders(std::move(symbol), std::move(extra_params));
    auto cancelled = co_await std::move(cancelling);
    if (!cancelled) co_return std::unexpected(cancelled.error().message());
    // Success carries no value. The monostate lets this call use the same Outcome type as the
    // others, and the callback turns it into None.
    co_return std::monostate{};
}

nb::object cancel_all_orders(const TraderObject& self, nb::args args, nb::kwargs kwargs) {
    const TraderSession& session = session_of(self);
    auto [symbol, extra_params] = kCancelAll.convert(args, kwargs);
    return bridge::trader_call(kCancelAll.signature().function, bridge::to_python_awaitable(
                                                                    cancel_all(session.trader, models::to_core(symbol),
                                                                               core_params(std::move(extra_params))),
                                                                    [](Outcome<std::monostate> outcome) -> nb::object {
                                                                        if (!outcome)
                                                                            support::raise_exception(outcome.error());
                                                                        // Python learns that the cancellation succeeded, not
                                                                        // which orders it covered.
                                                                        return nb::none();
                                                                    },
                                                                    "trader cancel all orders"));
}

template <class Record>
using ListOutcome = Outcome<std::vector<Record>>;
// A list of the trader's (a vector of `Record`s, or one that also names the records that did not read, which the
// list has said already).
template <class List>
using ListOf = Awaitable<kestrelon::trader::TraderResult<List>> (ExchangeTrader::*)(
    std::optional<zq_core::domain::CurrencyPair>, std::optional<zq_core::domain::ExtraParams>);

// The trader's `list` (its open orders, its open positions) of the symbol, or of every symbol.
template <class Record, class List>
Awaitable<ListOutcome<Record>> listed(std::shared_ptr<ExchangeTrader> trader, ListOf<List> list,
                                      std::optional<zq_core::domain::CurrencyPair> symbol,
                                      std::optional<zq_core::domain::ExtraParams> extra_params) {
    // Written with `(*trader).*` because shared_ptr has no `->*` operator. The trader parameter
    // lives in the coroutine frame, so the object stays alive while its method is awaited.
    auto asking = ((*trader).*list)(std::move(symbol), std::move(extra_params));
    auto records = co_await std::move(asking);
    if (!records) co_return std::unexpected(records.error().message());
    // Constructing the vector explicitly also accepts a List that carries more than the records.
    // Whatever it holds besides them goes no further than here.
    co_return std::vector<Record>(std::move(*records));
}

// A list call (`call`: get_open_orders, get_open_positions) as an awaitable of the Python records `convert` makes.
template <class Record, class List, class Convert>
nb::object list_call(const Call<Optional<Nested<Symbol>>, Optional<TextMap>>& call, const TraderObject& self,
                     nb::args args, nb::kwargs kwargs, ListOf<List> list, Convert convert, const char* name) {
    const TraderSession& session = session_of(self);
    auto [symbol, extra_params] = call.convert(args, kwargs);
    // `convert` is captured by value since the callback runs after list_call has returned. `call`
    // is used during the call alone and needs no copy.
    return bridge::trader_call(call.signature().function, bridge::to_python_awaitable(
                                                              listed<Record>(session.trader, list, core_symbol(symbol),
                                                                             core_params(std::move(extra_params))),
                                                              [convert](ListOutcome<Record> outcome) -> nb::object {
                                                                  if (!outcome)
                                                                      support::raise_exception(outcome.error());
                                                                  return converted_list(*outcome, convert);
                                                              },
                                                              name));
}

nb::object get_open_orders(const TraderObject& self, nb::args args, nb::kwargs kwargs) {
    // Record is named explicitly, while List and Convert are deduced from the two function
    // pointers. Another list method of the same shape needs just a wrapper like this one and its
    // Call.
    return list_call<zq_core::domain::UnifiedGetOrder>(kOpenOrders, self, std::move(args), std::move(kwargs),
                                                       &ExchangeTrader::get_open_orders, &runtime::to_order,
                                                       "trader open orders");
}

nb::object get_open_positions(const TraderObject& self, nb::args args, nb::kwargs kwargs) {
    return list_call<zq_core::domain::UnifiedPosition>(kOpenPositions, self, std::move(args), std::move(kwargs),
                                                       &ExchangeTrader::get_open_positions,
                                                       &runtime::to_exchange_position, "trader open positions");
}

// ---- subscriptions ----

template <class Receiver>
Awaitable<kestrelon::trader::TraderResult<Receiver>> subscribed(
    std::shared_ptr<ExchangeTrader> trader,
    Awaitable<kestrelon::trader::TraderResult<Receiver>> (ExchangeTrader::*subscribe)()) {
    auto subscribing = ((*trader).*subscribe)();
    // Passes the result on untouched, error included, so the callback in subscribe_kind can tell
    // the two cases apart. Being a coroutine of its own, it holds the trader until the
    // subscription has been made.
    co_return co_await std::move(subscribing);
}

// The subscription as an awaitable: on success the receiver replaces the stored one, on failure the awaitable
// raises `prefix` and the error's text and the stored receiver stays. Orders placed meanwhile wait until it is done,
// however it ends (cancelled included).
template <class Receiver>
nb::object subscribe_kind(const Call<>& call, TraderObject& self,
                          Awaitable<kestrelon::trader::TraderResult<Receiver>> (ExchangeTrader::*subscribe)(),
                          std::string prefix, SharedReceiver<Receiver> Subscriptions::*field, const char* name) {
    const TraderSession& session = session_of(self);
    auto [source, done] = platform::async::stop_signal();
    // Registered during the call, before the coroutine is made, so a place_order right after it
    // waits even if the subscription has not been awaited yet. The session is const, but the list
    // behind its shared pointer can still change.
    session.subscriptions->in_progress.push_back(std::move(done));
    // Once this function returns, the callback holds the source. It therefore lasts as long as the
    // subscription can still finish and goes away with the callback if that never runs.
    auto finished = std::make_shared<platform::async::StopSource>(std::move(source));
    return bridge::trader_call(call.signature().function,
                               bridge::to_python_awaitable(
                                   subscribed<Receiver>(session.trader, subscribe),
                                   [subscriptions = session.subscriptions, field, prefix = std::move(prefix),
                                    finished](kestrelon::trader::TraderResult<Receiver> receiver) -> nb::object {
                                       // Storing comes before fire(), so an order released by the
                                       // signal finds the receiver in place. On failure this step
                                       // is skipped and an earlier receiver remains usable.
                                       if (receiver)
                                           (*subscriptions).*field =
                                               std::make_shared<Guarded<Receiver>>(std::move(*receiver));
                                       // Has to come before the raise below, which throws and
                                       // would leave this step out: a failed subscription also
                                       // releases the orders waiting for it.
                                       finished->fire();
                                       if (!receiver) support::raise_exception(prefix + receiver.error().message());
                                       return nb::none();
                                   },
                                   name));
}

nb::object subscribe_order_update(TraderObject& self) {
    // The receiver type is deduced from both the trader's method and the field, so pairing a
    // method with a field of another receiver type does not compile.
    return subscribe_kind(kSubscribeOrders, self, &ExchangeTrader::subscribe_order_update,
                          "Failed to subscribe to order update: ", &Subscriptions::order_updates,
                          "trader subscribe order update");
}
nb::object subscribe_position_update(TraderObject& self) {
    return subscribe_kind(kSubscribePositions, self, &ExchangeTrader::subscribe_position_update,
                          "Failed to subscribe to position update: ", &Subscriptions::position_updates,
                          "trader subscribe position update");
}
nb::object subscribe_wallet_update(TraderObject& self) {
    return subscribe_kind(kSubscribeWallets, self, &ExchangeTrader::subscribe_wallet_update,
                          "Failed to subscribe to wallet update: ", &Subscriptions::wallet_updates,
                          "trader subscribe wallet update");
}

// The next item of the stored receiver, after the listen calls before it.
template <class Receiver, class Item>
Awaitable<Outcome<Item>> next_of(SharedReceiver<Receiver> guarded, std::string failure_text, bool with_reason) {
    auto locking = guarded->lock.lock();
    // The result must keep a name: it holds the lock until the coroutine ends. As a temporary it
    // would be gone before recv, and two listens could read the receiver at once.
    auto held = co_await std::move(locking);
    auto next = co_await guarded->receiver.recv();
    // With a reason, the text ends in a colon and the error follows it. Without one it is raised
    // as it stands, which is why the position and wallet callers pass it without a colon.
    if (!next) co_return std::unexpected(with_reason ? failure_text + next.error().display() : failure_text);
    co_return std::move(*next);
}

nb::object listen_order_update(const TraderObject& self) {
    const TraderSession& session = session_of(self);
    // Tested at the call, so a subscription that was started but is not yet done counts as
    // missing. Await the subscribe call before the first listen.
    if (!session.subscriptions->order_updates) {
        support::raise_exception(
            "Have not subscribed to order update yet, make sure to call `subscribe_order_update` first");
    }
    return bridge::trader_call(kListenOrders.signature().function,
                               bridge::to_python_awaitable(
                                   next_of<OrderReceiver, UnifiedOrderUpdate>(session.subscriptions->order_updates,
                                                                              "Failed to receive order update: ", true),
                                   [](Outcome<UnifiedOrderUpdate> outcome) -> nb::object {
                                       if (!outcome) support::raise_exception(outcome.error());
                                       return converted(runtime::to_order_update(*outcome));
                                   },
                                   "trader listen order update"));
}

nb::object listen_position_update(const TraderObject& self) {
    const TraderSession& session = session_of(self);
    if (!session.subscriptions->position_updates) {
        support::raise_exception(
            "Have not subscribed to position update yet, make sure to call `subscribe_position_update` first");
    }
    return bridge::trader_call(
        kListenPositions.signature().function,
        bridge::to_python_awaitable(
            next_of<PositionReceiver, kestrelon::trader::PositionBatch>(session.subscriptions->position_updates,
                                                                        "Failed to receive position update", false),
            [](Outcome<kestrelon::trader::PositionBatch> outcome) -> nb::object {
                if (!outcome) support::raise_exception(outcome.error());
                // Uses the same conversion as get_open_positions, so a pushed position and a
                // queried one have the same Python type. The list keeps the order of the batch.
                return converted_list(*outcome, &runtime::to_exchange_position);
            },
            "trader listen position update"));
}

nb::object listen_wallet_update(const TraderObject& self) {
    const TraderSession& session = session_of(self);
    // Wallet updates need their own subscription. The order and position ones leave this field
    // null.
    if (!session.subscriptions->wallet_updates) {
        support::raise_exception(
            "Have not subscribed to wallet update yet, make sure to call `subscribe_wallet_update` first");
    }
    return bridge::trader_call(kListenWallets.signature().function,
                               bridge::to_python_awaitable(
                                   next_of<WalletReceiver, kestrelon::trader::WalletBatch>(
                                       session.subscriptions->wallet_updates, "Failed to receive wallet update", false),
                                   [](Outcome<kestrelon::trader::WalletBatch> outcome) -> nb::object {
                                       if (!outcome) support::raise_exception(outcome.error());
                                       return converted_list(*outcome, &runtime::to_balance);
                                   },
                                   "trader listen wallet update"));
}

template <class F>
auto without_arguments(const Call<>& call, F function) {
    // Captures the Call by reference, which works because the ones passed in are namespace
    // constants that last as long as the process. A temporary Call would dangle. The function is
    // copied.
    return [&call, function](TraderObject& self, nb::args args, nb::kwargs kwargs) {
        // Called for its refusals, with the result dropped: a stray argument raises in the same
        // way as for the methods that do take arguments.
        call.convert(args, kwargs);
        return function(self);
    };
}

}  // namespace

void init_trader_module(nb::module_& module) {
    // Final: Python code cannot subclass Trader.
    nb::class_<TraderObject> type(module, "Trader", nb::is_final());
    support::apply_class_conventions(type);
    support::def_connect_only_init(type, kNew);
    // Each def_static and def_method here also takes one entry of the fixed table in
    // signatures.cpp, twelve for this class. The table has 64 for all classes together, and
    // expose_signature throws a logic_error once it is full.
    support::def_static(type, kConnect, &connect,
                        "Connects to the account of the secret stored in the management service; awaiting gives the "
                        "Trader.");
    support::def_method(type, kPlaceOrder, &place_order, "Places one order.");
    support::def_method(type, kCancelOrder, &cancel_order, "Cancels one order, by its exchange or client order id.");
    support::def_method(type, kCancelAll, &cancel_all_orders, "Cancels every open order of the symbol.");
    support::def_method(type, kOpenOrders, &get_open_orders, "The account's open orders.");
    support::def_method(type, kOpenPositions, &get_open_positions, "The account's open positions.");
    // The name appears twice on purpose: def_method takes the signature from the first, and the
    // wrapper checks the arguments against the second. They must be the same Call.
    support::def_method(type, kSubscribeOrders, without_arguments(kSubscribeOrders, &subscribe_order_update),
                        "Subscribes to the account's order updates.");
    support::def_method(type, kListenOrders,
                        without_arguments(kListenOrders, [](TraderObject& self) { return listen_order_update(self); }),
                        "The next order update.");
    support::def_method(type, kSubscribePositions, without_arguments(kSubscribePositions, &subscribe_position_update),
                        "Subscribes to the account's position updates.");
    support::def_method(
        type, kListenPositions,
        without_arguments(kListenPositions, [](TraderObject& self) { return listen_position_update(self); }),
        "The next batch of position updates.");
    support::def_method(type, kSubscribeWallets, without_arguments(kSubscribeWallets, &subscribe_wallet_update),
                        "Subscribes to the account's wallet updates.");
    support::def_method(
        type, kListenWallets,
        without_arguments(kListenWallets, [](TraderObject& self) { return listen_wallet_update(self); }),
        "The next batch of wallet updates.");
    // Limits `from ... import *` on this module to Trader.
    nb::list all;
    all.append("Trader");
    module.attr("__all__") = all;
}

}  // namespace bindings::python::trader
