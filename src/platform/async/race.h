#pragma once

// Race: runs several awaitables at once and returns the first to complete; the others are cancelled at once.
//
//     auto outcome = co_await race(RaceStart::Random, stop.wait(), heartbeat_loop());
//     if (outcome.index() == 0) ...          // std::variant<std::monostate, ...>, by branch position
//
// - The result holds the winning branch's value at the winner's position (`std::monostate` for a branch
//   of `void`). A winner that fails with an exception makes the race throw it.
// - Losing branches are cancelled (terminal cancellation) the moment the winner completes and the race
//   returns once they have unwound. Every primitive of this layer checks for cancellation before it takes
//   or changes anything, so a loser that was woken at the same moment as the winner still takes nothing:
//   its value stays in its channel and no step of the loser after its pending wait runs.
// - `RaceStart::InOrder` starts the branches in their written order, so when several are ready at once the
//   first written wins; `RaceStart::Random` starts them in a fresh random order on each race, so no branch
//   wins ties by position.
// - Cancelling the awaiting coroutine cancels every branch; the race then throws operation_aborted unless
//   a branch had already won.
// - The branches run one at a time on the caller's strand (on a strand of the caller's executor when that is
//   none), so they may share the caller's unsynchronised state just as sequential code could.

#include <array>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/defer.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include "platform/async/executor.h"

namespace platform::async {

enum class RaceStart { InOrder, Random };

namespace detail {

template <class T>
using RaceValue = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

// Fills `order` with 0..n-1, shuffled when `start` is Random.
void race_order(RaceStart start, std::size_t* order, std::size_t n);

template <class... Ts>
struct RaceState {
    using Result = std::variant<RaceValue<Ts>...>;
    using Signature = void(std::exception_ptr, std::optional<Result>);
    static constexpr std::size_t size = sizeof...(Ts);

    explicit RaceState(const Executor& ex) : strand(in_step_with(ex)) {}

    // Everything below is touched on `strand` only (after launch).
    Executor strand;
    std::array<asio::cancellation_signal, size> signals;
    // A branch cancelled before it first ran must not be sent the signal: its coroutine would fail before
    // reporting back. It sees `stopping` when it starts instead.
    std::array<bool, size> started{};
    bool stopping = false;
    std::optional<Result> result;
    std::exception_ptr failure;
    bool decided = false;
    bool finished = false;
    std::size_t pending = size;
    // Defers the awaiting coroutine's resumption to its own executor (a continuation of the last branch's end).
    std::move_only_function<void(std::exception_ptr, std::optional<Result>)> resume;

    void cancel_all_but(std::size_t keep) {
        stopping = true;
        for (std::size_t i = 0; i < size; ++i) {
            if (i != keep && started[i]) signals[i].emit(asio::cancellation_type::terminal);
        }
    }

    template <std::size_t I, class Value>
    void complete_branch(std::exception_ptr error, std::optional<Value> value) {
        if (!decided) {
            decided = true;
            if (error || !value) {
                failure =
                    error ? error : std::make_exception_ptr(std::runtime_error("race branch ended without a value"));
            } else {
                result.emplace(std::in_place_index<I>, std::move(*value));
            }
            cancel_all_but(I);
        }
        if (--pending == 0) {
            finished = true;
            auto run = std::move(resume);
            run(failure, std::move(result));
        }
    }
};

template <std::size_t I, class State, class T>
Awaitable<std::optional<RaceValue<T>>> race_branch(std::shared_ptr<State> state, Awaitable<T> branch) {
    // Runs on the race's strand, like every access to `state`. Each branch starts as a handler of its own, in
    // start order: one that needs no wait then ends, and decides the race, before the next one starts (the
    // race's strand is the caller's, on which a spawned branch would otherwise begin at once).
    co_await asio::post(state->strand, asio::use_awaitable);
    state->started[I] = true;
    if (state->stopping) throw boost::system::system_error(asio::error::operation_aborted);
    if constexpr (std::is_void_v<T>) {
        co_await std::move(branch);
        co_return std::monostate{};
    } else {
        co_return co_await std::move(branch);
    }
}

template <std::size_t I, class State, class T>
void race_spawn(const std::shared_ptr<State>& state, Awaitable<T>& branch) {
    asio::co_spawn(state->strand, race_branch<I>(state, std::move(branch)),
                   asio::bind_cancellation_slot(
                       state->signals[I].slot(), [state](std::exception_ptr error, std::optional<RaceValue<T>> value) {
                           asio::dispatch(state->strand, [state, error, value = std::move(value)]() mutable {
                               state->template complete_branch<I>(error, std::move(value));
                           });
                       }));
}

}  // namespace detail

template <class... Ts>
Awaitable<std::variant<detail::RaceValue<Ts>...>> race(RaceStart start, Awaitable<Ts>... branches) {
    using State = detail::RaceState<Ts...>;
    auto state = std::make_shared<State>(co_await asio::this_coro::executor);
    auto tuple = std::make_tuple(std::move(branches)...);
    auto outcome = co_await asio::async_initiate<const asio::use_awaitable_t<>&, typename State::Signature>(
        [&state, &tuple, start](auto handler) {
            auto slot = asio::get_associated_cancellation_slot(handler);
            Executor ex = asio::get_associated_executor(handler);
            state->resume = [h = std::move(handler), ex = asio::prefer(ex, asio::execution::outstanding_work.tracked)](
                                std::exception_ptr f, std::optional<typename State::Result> r) mutable {
                asio::defer(ex, [h = std::move(h), f, r = std::move(r)]() mutable { std::move(h)(f, std::move(r)); });
            };
            if (slot.is_connected()) {
                slot.assign([weak = std::weak_ptr<State>(state)](asio::cancellation_type) {
                    if (auto s = weak.lock()) {
                        asio::dispatch(s->strand, [s] {
                            if (!s->finished) s->cancel_all_but(State::size);
                        });
                    }
                });
            }
            std::array<std::size_t, State::size> order{};
            detail::race_order(start, order.data(), order.size());
            for (auto index : order) {
                [&]<std::size_t... I>(std::index_sequence<I...>) {
                    ((index == I ? detail::race_spawn<I>(state, std::get<I>(tuple)) : void()), ...);
                }
                (std::index_sequence_for<Ts...>{});
            }
        },
        asio::use_awaitable);
    co_return std::move(*outcome);
}

}  // namespace platform::async
