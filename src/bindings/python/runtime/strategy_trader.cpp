/*
 * Turns Python calls on a strategy's handle into typed requests to its run, and the run's answers
 * back into Python values or exceptions. Each method converts its arguments through its `Call`
 * constant, builds a request with a fresh UUID and hands it to send_request with a lambda that
 * reads the answer. send_request either finishes the call at once or leaves serve() to wait for
 * the answer as a task. The state holds the request channel, usable only in the process that made
 * it, and a reference to the run's calls, which must still lock for a task to start.
 */
#include "bindings/python/runtime/strategy_trader.h"

#include <optional>
#include <string>
#include <utility>

#include <nanobind/stl/string.h>

#include "bindings/python/bridge/awaitable.h"
#include "bindings/python/models/enum_classes.h"
#include "bindings/python/models/kinds.h"
#include "bindings/python/models/order_params_conversion.h"
#include "bindings/python/runtime/conversions.h"
#include "bindings/python/runtime/handler_call_context.h"
#include "bindings/python/support/call.h"
#include "bindings/python/support/classes.h"
#include "bindings/python/support/convert.h"
#include "bindings/python/support/errors.h"
#include "bindings/python/support/signatures.h"

namespace bindings::python::runtime {

namespace nb = nanobind;
namespace req = kestrelon::runtime::request;
namespace resp = kestrelon::runtime::response;
using kestrelon::runtime::SendStrategyRequest;
using kestrelon::runtime::StrategyRequest;
using kestrelon::runtime::StrategyResponse;
using platform::async::Awaitable;
using platform::text::Uuid;
using support::Signature;

namespace {

using Answer = std::expected<StrategyResponse, std::string>;

// Serves one request; a request that got no answer is the prefixed display text of why.
Awaitable<Answer> serve(SendStrategyRequest send, StrategyRequest request, kestrelon::runtime::HandlerCall from,
                        std::string failure_prefix) {
    // The parameters are taken by value, so the coroutine frame owns the channel handle, the
    // request and the prefix for as long as the answer is awaited, after the Python call itself
    // has returned.
    auto answer = co_await send->send(std::move(request), std::move(from));
    if (!answer) co_return std::unexpected(failure_prefix + answer.error().display());
    co_return std::move(*answer);
}

// Gives a reference into `answer`, so the caller must keep `answer` alive while it uses the
// result; the lambdas below do so by taking it by value. Both checks rely on raise_exception not
// returning.
template <class Response>
Response& expect_response(Answer& answer, const std::string& prefix) {
    // The error text already carries the prefix, put there by serve() or by the ended-run branch
    // of send_request. Adding `prefix` here as well would print it twice.
    if (!answer) support::raise_exception(answer.error());
    auto* response = std::get_if<Response>(&*answer);
    if (response == nullptr) support::raise_exception(prefix + "unexpected answer to the request");
    return *response;
}

// A response that cannot be expressed as the Python model raises the conversion's own message,
// without the caller's prefix.
nb::object order_response_object(const zq_core::domain::OrderResponse& response) {
    auto converted = to_order_response(response);
    if (!converted) support::raise_exception(converted.error());
    return nb::cast(std::move(*converted));
}

// Sends `request` and converts its answer on the loop's thread with `convert(Answer&) -> nb::object`: the call's
// coroutine (bridge::trader_call), named after `call`. A strategy that never waits (a backtest) and is idle serves
// it right here; the coroutine's future is then done already. So is one of a run that is over, which is refused
// here ("the run has ended"): a task of its own would outlive the run's start().
template <class Convert>
nb::object send_request(const Signature& call, const StrategyTraderState& self, StrategyRequest request,
                        std::string request_prefix, Convert convert) {
    // This has to come before get(): in a forked child the channel belongs to the parent's run and
    // must not be touched.
    if (!self.request.here()) {
        support::raise_exception(request_prefix + "its run belongs to the process this one was forked from");
    }
    const SendStrategyRequest& send = self.request.get();
    auto mailbox = bridge::LoopMailbox::of_running_loop();  // no running loop: nothing is carried out
    // The handler call this is made in, which a backtest checks where it takes the request.
    kestrelon::runtime::HandlerCall from = current_handler_call();
    // `request` and `from` are passed without a move because an empty result means the request was
    // not served, and both are then needed for serve() below.
    if (auto response = send->serve_now(request, from)) {
        // The lambda captures locals by reference, `response` among them, so it must be run before
        // send_request returns.
        return bridge::completed_trader_call(call.function, mailbox,
                                             [&]() -> nb::object { return convert(Answer(std::move(*response))); });
    }
    // The share is taken before a task exists and moved into the call at the end, so the task
    // holds it from its start. If the lock fails, the run's calls are gone, which is treated the
    // same as a run that has ended.
    auto share = self.calls.lock();
    if (!share || send->run_ended()) {
        const kestrelon::runtime::StrategyRequestError ended{kestrelon::runtime::StrategyRequestError::Kind::RunEnded};
        return bridge::completed_trader_call(call.function, mailbox, [&]() -> nb::object {
            // This path goes round serve(), so the prefix is added here to give the same form of
            // message, for example "Failed close order: " followed by the error's display text.
            return convert(Answer(std::unexpected(request_prefix + ended.display())));
        });
    }
    // `send` is a reference into `self`, but serve() copies it into its own frame, so the task
    // does not depend on the Python object staying alive.
    return bridge::trader_call(
        call.function,
        bridge::to_python_awaitable(serve(send, std::move(request), std::move(from), std::move(request_prefix)),
                                    std::move(convert), "strategy request", {}, std::move(share)));
}

// The name of a permutation: a str, or None (left out too) for a random UUID; another type is refused, saying what
// an id is.
struct PermutationId {
    using type = std::string;
    static constexpr bool omissible = true;
    static std::string python_type() { return "str | None"; }
    static std::string from(nb::handle value) {
        // Every call without an id draws a new UUID, so two unnamed passes are recorded under
        // different names.
        if (value.is_none()) return Uuid::new_v4().to_string();
        if (!PyUnicode_Check(value.ptr())) {
            support::raise_type_error("'" + support::python_type_name(value) +
                                      "' object cannot be converted to 'PyString': a permutation id is a str "
                                      "(str(n) for a number), or None for a random UUID");
        }
        return support::to_text(value);
    }
};

// Any object, taken as its Python text form (str()).
struct ObjectText {
    using type = std::string;
    static std::string python_type() { return "object"; }
    // str() runs the object's own `__str__`, so a dict such as {"a": 1} is kept as the text "{'a':
    // 1}", and an exception raised in there reaches the caller.
    static std::string from(nb::handle value) { return nb::cast<std::string>(nb::str(value)); }
};

// These are macros so that the pieces join as string literals: KN_AWAITABLE(KN_MODELS
// "OrderResponse") becomes "collections.abc.Coroutine[typing.Any, typing.Any,
// kestrelon.models.OrderResponse]". They are undefined again after the table.
#define KN_MODELS "kestrelon.models."
// What each call gives: a coroutine (bridge::trader_call), which a type checker flags when it is left unawaited.
#define KN_AWAITABLE(T) "collections.abc.Coroutine[typing.Any, typing.Any, " T "]"
using models::Enum;
using models::Nested;
using models::OrderSide;
using models::Symbol;
using support::Call;
using support::F64;
using support::Optional;
using support::Text;
// The types and the names run in parallel, and convert() gives the values back in the same order,
// to be unpacked by position. A new parameter therefore has to go into the type list, the name
// list and the structured binding of the method at the same place.
const Call<Nested<Symbol>, Enum<OrderSide>, F64, Optional<F64>, Optional<F64>, Optional<F64>> kOpen{
    "StrategyTrader.open",
    {"symbol", "side", "quantity", "limit", "take_profit", "stop_loss"},
    KN_AWAITABLE(KN_MODELS "OrderResponse")};
const Call<Nested<models::OrderParams>> kOrder{
    "StrategyTrader.order", {"params"}, KN_AWAITABLE(KN_MODELS "OrderResponse")};
const Call<Text, Nested<Symbol>> kCancel{
    "StrategyTrader.cancel", {"id", "symbol"}, KN_AWAITABLE(KN_MODELS "OrderResponse")};
// The symbol comes last here but first in `open`. Strategies may pass these by position, so
// reordering the names would change what existing calls mean.
const Call<Enum<OrderSide>, F64, Nested<Symbol>> kClose{
    "StrategyTrader.close", {"side", "quantity", "symbol"}, KN_AWAITABLE("None")};
const Call<Nested<Symbol>> kBalance{"StrategyTrader.get_current_available_balance", {"symbol"}, KN_AWAITABLE("float")};
const Call<Nested<Symbol>> kPrice{"StrategyTrader.get_current_price", {"symbol"}, KN_AWAITABLE("float")};
const Call<Nested<Symbol>> kPosition{"StrategyTrader.position", {"symbol"}, KN_AWAITABLE(KN_MODELS "Position")};
const Call<PermutationId, Optional<ObjectText>> kPermutations{
    "StrategyTrader.continue_permutations", {"permutation_id", "permutation_params"}, KN_AWAITABLE("None")};
#undef KN_AWAITABLE
#undef KN_MODELS

// Arguments are converted before a request exists, so a bad argument raises at the call and
// nothing is sent. The other methods follow the same steps.
nb::object open(const StrategyTraderState& self, nb::args args, nb::kwargs kwargs) {
    auto [symbol, side, quantity, limit, take_profit, stop_loss] = kOpen.convert(args, kwargs);
    // The request's fields are filled by position in an order that differs from the Python one:
    // side first and symbol last. limit, take_profit and stop_loss share one type, so swapping two
    // of them would still compile.
    req::Open request{Uuid::new_v4(), models::to_core(side),  quantity, limit, take_profit,
                      stop_loss,      models::to_core(symbol)};
    const std::string prefix = "Failed strategy order: ";
    // The prefix is needed twice: send_request uses it for a request that got no answer, and the
    // lambda's own copy serves for an answer that is itself an error. The lambda may run long
    // after this function has returned, hence the capture by value.
    return send_request(kOpen.signature(), self, std::move(request), prefix, [prefix](Answer answer) {
        auto& response = expect_response<resp::Open>(answer, prefix);
        // The request was answered, but the run turned the order down; its reason is raised with
        // the same prefix as a request that went unanswered.
        if (!response.response) support::raise_exception(prefix + response.response.error());
        return order_response_object(*response.response);
    });
}

nb::object order(const StrategyTraderState& self, nb::args args, nb::kwargs kwargs) {
    auto [params] = kOrder.convert(args, kwargs);
    req::Order request{Uuid::new_v4(), models::to_core(params)};
    // This is the same text as in `open`, so a message alone does not tell which of the two calls
    // failed.
    const std::string prefix = "Failed strategy order: ";
    return send_request(kOrder.signature(), self, std::move(request), prefix, [prefix](Answer answer) {
        auto& response = expect_response<resp::Order>(answer, prefix);
        if (!response.response) support::raise_exception(prefix + response.response.error());
        return order_response_object(*response.response);
    });
}

nb::object cancel(const StrategyTraderState& self, nb::args args, nb::kwargs kwargs) {
    auto [id, symbol] = kCancel.convert(args, kwargs);
    // `id` goes into the request as the text the strategy gave, after the request's own UUID. The
    // two are different things: the UUID names this request, `id` names the order to cancel.
    req::Cancel request{Uuid::new_v4(), std::move(id), models::to_core(symbol)};
    const std::string prefix = "Failed cancel order: ";
    return send_request(kCancel.signature(), self, std::move(request), prefix, [prefix](Answer answer) {
        auto& response = expect_response<resp::Cancel>(answer, prefix);
        if (!response.response) support::raise_exception(prefix + response.response.error());
        return order_response_object(*response.response);
    });
}

nb::object close(const StrategyTraderState& self, nb::args args, nb::kwargs kwargs) {
    auto [side, quantity, symbol] = kClose.convert(args, kwargs);
    req::Close request{Uuid::new_v4(), models::to_core(side), quantity, models::to_core(symbol)};
    const std::string prefix = "Failed close order: ";
    return send_request(kClose.signature(), self, std::move(request), prefix, [prefix](Answer answer) {
        auto& response = expect_response<resp::Close>(answer, prefix);
        if (!response.response) support::raise_exception(prefix + response.response.error());
        // The strategy gets None only when the answer held no error; a refused close raises
        // instead. None carries no fill price or quantity.
        return nb::none();
    });
}

nb::object get_current_available_balance(const StrategyTraderState& self, nb::args args, nb::kwargs kwargs) {
    auto [symbol] = kBalance.convert(args, kwargs);
    req::GetCurrentAvailableBalance request{Uuid::new_v4(), models::to_core(symbol)};
    return send_request(
        kBalance.signature(), self, std::move(request),
        "Failed getting current available balance: ", [](Answer answer) {
            // The empty prefix affects only the message for an answer of the wrong kind, because a
            // missing answer already has its prefix from send_request.
            auto& response = expect_response<resp::GetCurrentAvailableBalance>(answer, "");
            if (!response.response) {
                // This wording differs from the prefix above: "Failed getting" means the request
                // was not answered, "Failed to retrieve" means the run answered with an error.
                support::raise_exception("Failed to retrieve current available balance: " + response.response.error());
            }
            return nb::object(nb::float_(*response.response));
        });
}

nb::object get_current_price(const StrategyTraderState& self, nb::args args, nb::kwargs kwargs) {
    auto [symbol] = kPrice.convert(args, kwargs);
    req::GetCurrentPrice request{Uuid::new_v4(), models::to_core(symbol)};
    const std::string prefix = "Failed getting current price: ";
    return send_request(kPrice.signature(), self, std::move(request), prefix, [prefix](Answer answer) {
        // Price and position answers keep the value and the failure in separate fields, so a value
        // can be read even when the request failed. `failure` has to be checked first.
        auto& response = expect_response<resp::GetCurrentPrice>(answer, "");
        // A symbol the run does not trade has no price: 0.0 is what an order could use, so it is never returned.
        if (response.failure) support::raise_exception(prefix + *response.failure);
        return nb::object(nb::float_(response.response));
    });
}

nb::object position(const StrategyTraderState& self, nb::args args, nb::kwargs kwargs) {
    auto [symbol] = kPosition.convert(args, kwargs);
    req::Position request{Uuid::new_v4(), models::to_core(symbol)};
    const std::string prefix = "Failed getting position: ";
    return send_request(kPosition.signature(), self, std::move(request), prefix, [prefix](Answer answer) {
        auto& response = expect_response<resp::Position>(answer, "");
        // A symbol the run does not trade has no position: a flat one would read as "nothing held".
        if (response.failure) support::raise_exception(prefix + *response.failure);
        return nb::cast(to_position(response.response));
    });
}

nb::object continue_permutations(const StrategyTraderState& self, nb::args args, nb::kwargs kwargs) {
    auto [permutation_id, permutation_params] = kPermutations.convert(args, kwargs);
    // `permutation_id` is text by now in every case, either the caller's or a new UUID, while
    // `permutation_params` may still be absent.
    req::ContinuePermutation request{Uuid::new_v4(), std::move(permutation_id), std::move(permutation_params)};
    const std::string prefix = "Failed getting strategy performance: ";
    return send_request(kPermutations.signature(), self, std::move(request), prefix, [prefix](Answer answer) {
        auto& response = expect_response<resp::ContinuePermutation>(answer, prefix);
        if (!response.response) support::raise_exception(prefix + response.response.error());
        return nb::none();
    });
}

}  // namespace

// ProcessBound ties the channel to the process in which this runs, and send_request later checks
// that through here(). It must therefore be called in the run's own process, not in a fork of it.
nb::object new_strategy_trader(models::RuntimeConfig config, SendStrategyRequest request, RunCallsRef calls) {
    return nb::cast(
        StrategyTraderState{std::move(config), platform::process::ProcessBound(std::move(request)), std::move(calls)});
}

void register_strategy_trader(nb::module_& scope) {
    nb::class_<StrategyTraderState> type(scope, "StrategyTrader", nb::is_final());
    support::apply_class_conventions(type);
    // Python code cannot construct a trader, since one without a channel would have no run to talk
    // to. Instances come from new_strategy_trader, which casts a finished state and does not go
    // through `__init__`.
    type.def(
        "__init__", [](StrategyTraderState*, nb::args, nb::kwargs) { support::refuse_construction(); },
        nb::sig(support::kNoConstructorStub));
    using support::def_method;
    // Each method is registered with the same `Call` constant that its function uses to convert
    // the arguments, so the published signature and the accepted arguments come from one place.
    // Pairing a function with another's constant would break that.
    def_method(type, kOpen, &open, "Opens a position (market order, or limit order when `limit` is given).");
    def_method(type, kOrder, &order, "Places the order that `params` describes.");
    def_method(type, kCancel, &cancel,
               "Cancels the open order whose client order id is `id` (`OrderResponse.client_order_id`, as `open` and "
               "`order` answer it); the exchange's order id names no order here.");
    def_method(type, kClose, &close, "Closes `quantity` of the position on `side` at the market price.");
    def_method(type, kBalance, &get_current_available_balance, "The balance available for new orders.");
    def_method(type, kPrice, &get_current_price, "The latest price of the symbol.");
    def_method(type, kPosition, &position, "The current long and short position in the symbol.");
    def_method(type, kPermutations, &continue_permutations,
               "From on_backtest_complete: replays the candles once more as the next pass, recorded under "
               "`permutation_id` with `permutation_params`.");
    // Each read copies the stored configuration into a new Python object, so two reads give two
    // objects and assigning a field on one does not change the trader's copy.
    support::add_property(
        type, "config",
        nb::cpp_function([](const StrategyTraderState& self) { return nb::cast(models::RuntimeConfig(self.config)); },
                         nb::is_method(), nb::sig("def config(self) -> kestrelon.models.RuntimeConfig")),
        nb::none(), nullptr);
}

}  // namespace bindings::python::runtime
