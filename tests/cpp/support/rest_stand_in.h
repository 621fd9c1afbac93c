#pragma once

// What every exchange's REST stand-in shares: its loopback HTTPS server (https_stand_in.h, certificate from a
// TestCa), answered by the stand-in's own state for as long as that state lives; its origin and host; answers made
// to go wrong on their way back; the requests as received; and the failures scripted per path, which an answer
// takes before the normal one; with `ScriptedRestStandIn`, the state's lock, failure script and refusal count too.
// What the exchange checks and answers stays the stand-in's own.
//
//     class GmexStandIn : public RestStandIn {
//         GmexStandIn(const TestCa& ca, std::string api_key) : RestStandIn(ca), state_(std::make_shared<State>()) {
//             answer_with(state_);   // State::answer(const RecordedRequest&) gives every answer
//         }
//     };

#include <algorithm>
#include <deque>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/https_stand_in.h"
#include "support/request_parts.h"
#include "support/test_ca.h"

namespace support {

// The failures scripted per path, or per route ("POST /v1/order") where one path takes several methods, in the order
// they were given: the next request on a path takes the first of its failures that is due. Guarded by the stand-in's
// own lock.
template <class Failure>
class FailureScript {
public:
    void push(std::string path, Failure failure) { failures_[std::move(path)].push_back(std::move(failure)); }
    void clear(const std::string& path) { failures_.erase(path); }

    // The path's first failure meant for this request (`meant`: one scripted for another account is passed over,
    // left for its own), taken when `due(failure)` says it applies to this request (a failure that counts down the
    // requests it lets pass first changes itself and says no).
    template <class Meant, class Due>
    std::optional<Failure> take(const std::string& path, Meant meant, Due due) {
        auto found = failures_.find(path);
        if (found == failures_.end()) return std::nullopt;
        auto& queued = found->second;
        const auto first = std::ranges::find_if(queued, meant);
        if (first == queued.end() || !due(*first)) return std::nullopt;
        Failure failure = std::move(*first);
        queued.erase(first);
        return failure;
    }
    template <class Due>
    std::optional<Failure> take(const std::string& path, Due due) {
        return take(
            path, [](const Failure&) { return true; }, due);
    }
    std::optional<Failure> take(const std::string& path) {
        return take(path, [](const Failure&) { return true; });
    }
    // The failure due for `request`: the first scripted for its route, else the first for its path (of those `meant`
    // for it).
    template <class Meant, class Due>
    std::optional<Failure> take_for(const RecordedRequest& request, Meant meant, Due due) {
        if (auto failure = take(route_of(request), meant, due)) return failure;
        return take(path_of(request.target), meant, due);
    }
    template <class Due>
    std::optional<Failure> take_for(const RecordedRequest& request, Due due) {
        return take_for(
            request, [](const Failure&) { return true; }, due);
    }
    std::optional<Failure> take_for(const RecordedRequest& request) {
        return take_for(request, [](const Failure&) { return true; });
    }

private:
    std::map<std::string, std::deque<Failure>> failures_;
};

// The `Due` of a failure that lets `after` requests on its path pass first (each one counting it down).
template <class Failure>
bool counted_down(Failure& failure) {
    if (failure.after == 0) return true;
    --failure.after;
    return false;
}

class RestStandIn {
public:
    RestStandIn(const RestStandIn&) = delete;
    RestStandIn& operator=(const RestStandIn&) = delete;

    // "https://127.0.0.1:<port>", and "127.0.0.1:<port>" (a REST host for the clients' settings).
    std::string origin() const { return server_->origin(); }
    std::string host() const { return "127.0.0.1:" + std::to_string(server_->port()); }

    // The next request on `path` is acted on as usual, then its answer goes wrong on the way back.
    void fault_next(std::string path, AnswerFault fault) { server_->fault_next(std::move(path), fault); }
    void answer_next(std::string path, ScriptedResponse replacement) {
        server_->answer_next(std::move(path), std::move(replacement));
    }
    // The next request on `path` after the next one is answered as the one before it was (a list's page answered
    // twice).
    void answer_again_next(std::string path) { server_->answer_again_next(std::move(path)); }

    // Requests as received, all or those on one path (the target's part before "?").
    std::vector<RecordedRequest> requests(std::string_view path = {}) const {
        return requests_on(server_->requests(), path);
    }
    void forget_requests() { server_->forget_requests(); }

protected:
    explicit RestStandIn(const TestCa& ca) : server_(std::make_unique<HttpsStandIn>(ca)) {}
    ~RestStandIn() = default;

    // Every request is answered by `state->answer(request)` while the state lives, and by `gone` after (the
    // server's thread may still be answering while the stand-in is destroyed).
    template <class State>
    void answer_with(const std::shared_ptr<State>& state, ScriptedResponse gone = {}) {
        std::weak_ptr<State> weak = state;
        server_->set_responder([weak, gone](const RecordedRequest& request) {
            const auto held = weak.lock();
            if (!held) return gone;
            return held->answer(request);
        });
    }

    HttpsStandIn& server() const { return *server_; }

private:
    std::unique_ptr<HttpsStandIn> server_;
};

// The exchange ids a stand-in gives the orders placed on it, counted up from `first`, and the id each client order id
// was placed under: what answers a placement, and a cancellation or look-up by client order id. Kept in the state,
// under its lock.
class PlacedOrderIds {
public:
    explicit PlacedOrderIds(std::uint64_t first = 1) : next_(first) {}

    // The next exchange id, kept under `client_order_id` when one came.
    std::string place(std::string_view client_order_id = {}) {
        std::string id = std::to_string(next_++);
        if (!client_order_id.empty()) by_client_.insert_or_assign(std::string(client_order_id), id);
        return id;
    }
    // The exchange id of the order placed with `client_order_id`; none for one no placement named.
    std::optional<std::string> of(std::string_view client_order_id) const {
        const auto found = by_client_.find(client_order_id);
        if (found == by_client_.end()) return std::nullopt;
        return found->second;
    }

private:
    std::uint64_t next_;
    std::map<std::string, std::string, std::less<>> by_client_;
};

// What the state of a REST stand-in holds beside its own: its lock, the failures scripted per path, and how many
// requests it refused (a wrong key or signature). The stand-in's `State` derives from it and takes the lock in its
// `answer`.
template <class Failure>
struct StandInState {
    mutable std::mutex mutex;
    FailureScript<Failure> failures;
    std::size_t refused = 0;
};

// A REST stand-in over such a state: `fail_next` scripts a failure of a path, `refused_requests` counts what the
// state refused, each under the state's lock. The stand-in hands its state over once, in its constructor:
//
//     GmexStandIn(const TestCa& ca, std::string key) : ScriptedRestStandIn(ca), state_(std::make_shared<State>()) {
//         answer_with(state_);
//     }
template <class Failure>
class ScriptedRestStandIn : public RestStandIn {
public:
    // The next request on `path` (or on a route, "POST /v1/order", for a state that takes its failures with
    // `take_for`) that the failure applies to is answered with it.
    void fail_next(std::string path, Failure failure) {
        std::lock_guard lock(scripted_->mutex);
        scripted_->failures.push(std::move(path), std::move(failure));
    }
    // The failures still scripted for `path` are dropped: its next requests are answered as usual.
    void stop_failing(const std::string& path) {
        std::lock_guard lock(scripted_->mutex);
        scripted_->failures.clear(path);
    }
    std::size_t refused_requests() const {
        std::lock_guard lock(scripted_->mutex);
        return scripted_->refused;
    }

protected:
    explicit ScriptedRestStandIn(const TestCa& ca) : RestStandIn(ca) {}
    ~ScriptedRestStandIn() = default;

    template <class State>
    void answer_with(const std::shared_ptr<State>& state, ScriptedResponse gone = {}) {
        scripted_ = state;
        RestStandIn::answer_with(state, std::move(gone));
    }

private:
    std::shared_ptr<StandInState<Failure>> scripted_;
};

}  // namespace support
