/*
 * Plays Bybit's REST API for tests: it keeps accounts, instruments, orders and fills in one State,
 * changes them as requests arrive and answers in Bybit's envelope. Under the state's mutex,
 * answer_now checks the signature, makes planned fills, applies a scripted failure and then goes
 * by the path. Requests and the test's own calls change orders through the same few steps (place,
 * fill, end), which stamp each change; single changes are also reported to the push callbacks when
 * these are set. Answers held back wait on a mutex of their own, so other requests go on
 * meanwhile.
 */
#include "support/bybit_stand_in.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <set>
#include <tuple>

#include <algorithm>
#include <atomic>

#include "platform/json/json.h"
#include "zq_core/utils/decimal.h"
#include "zq_core/utils/time.h"
#include "support/request_parts.h"
#include "support/text_codes.h"

namespace support {

namespace json = platform::json;

namespace {

// A text, flag or number member as text; "" when absent or of another kind.
std::string scalar_text(const json::Value& object, std::string_view key) {
    // The kinds are tried in turn, so a flag sent as true and one sent as "true" read alike. That
    // lets place compare "reduceOnly" with one text.
    const json::Value* found = object.find(key);
    if (found == nullptr) return {};
    if (const auto* text = found->if_string()) return *text;
    if (const auto* flag = found->if_bool()) return *flag ? "true" : "false";
    if (const auto* number = found->if_number()) {
        if (!number->is_f64()) return std::to_string(number->as_u64());
        std::string text;
        number->write(text);
        return text;
    }
    return {};
}

// One coin of a wallet account ("coin" of "/v5/account/wallet-balance"), its figures `amount`, `available` what
// can be withdrawn.
json::Value wallet_coin(const std::string& coin, const std::string& amount, const std::string& available) {
    // The members listed here stay "0" whatever the amount is, "usdValue" among them; only the
    // equity, the wallet balance and the withdrawable figure follow the arguments.
    json::Value::Object entry;
    for (const char* zero : {"accruedInterest", "totalOrderIM", "totalPositionIM", "totalPositionMM", "unrealisedPnl",
                             "cumRealisedPnl", "bonus", "locked", "usdValue"}) {
        entry[zero] = json::Value("0");
    }
    entry["coin"] = json::Value(coin);
    entry["equity"] = json::Value(amount);
    entry["walletBalance"] = json::Value(amount);
    entry["availableToWithdraw"] = json::Value(available);
    entry["borrowAmount"] = json::Value("");
    entry["availableToBorrow"] = json::Value("");
    entry["marginCollateral"] = json::Value(true);
    entry["collateralSwitch"] = json::Value(true);
    return json::Value(std::move(entry));
}

// Whether a wallet coin holds anything: an equity or wallet balance other than zero.
bool holds_something(const json::Value& coin) {
    // The figures are compared as decimals, so "0.00" is zero as well as "0". A figure that is
    // missing or no number counts as holding nothing.
    return std::ranges::any_of(std::array{"equity", "walletBalance"}, [&](const char* figure) {
        const auto amount = zq_core::utils::Decimal::parse(scalar_text(coin, figure));
        return amount && !amount->is_zero();
    });
}

// The coins of each account of the wallet `result` as Bybit answers the "coin" query: without one, the coins that
// hold something; with one ("BTC,USDT", percent-encoded as sent), each coin it names, at zero where the account
// holds none of it (as Bybit's documented answer to "coin=BTC" lists BTC at zero).
json::Value wallet_answer(json::Value result, const std::map<std::string, std::string>& query) {
    std::vector<std::string> named;
    if (const auto asked = query.find("coin"); asked != query.end()) {
        const std::string coins = percent_decoded(asked->second);
        // For "BTC,USDT" the first turn finds the comma at 3 and takes "BTC", the second starts at
        // 4, finds none, uses the length 8 and takes "USDT"; the start is then 9 and the loop
        // ends. Empty pieces are skipped, so "BTC,,USDT" names two coins, and an empty text names
        // none and answers as if the query had no "coin".
        for (std::size_t from = 0; from <= coins.size();) {
            const std::size_t comma = std::min(coins.find(',', from), coins.size());
            if (comma > from) named.push_back(coins.substr(from, comma - from));
            from = comma + 1;
        }
    }
    // A result that is no object, or whose "list" is no array, goes back as it was set, so a test
    // can serve an odd wallet answer on purpose.
    json::Value::Array* accounts = result.if_object() ? (*result.if_object())["list"].if_array() : nullptr;
    if (accounts == nullptr) return result;
    for (json::Value& account : *accounts) {
        json::Value::Array* coins = account.if_object() ? (*account.if_object())["coin"].if_array() : nullptr;
        if (coins == nullptr) continue;
        // Without names the recorded order is kept and only the empty coins are removed.
        if (named.empty()) {
            std::erase_if(*coins, [](const json::Value& coin) { return !holds_something(coin); });
            continue;
        }
        json::Value::Array answered;
        // With names the answer follows the order of the query, not that of the record, and a coin
        // that is held but was not asked for is left out.
        for (const std::string& name : named) {
            const auto held =
                std::ranges::find(*coins, name, [](const json::Value& c) { return scalar_text(c, "coin"); });
            // The held coin is copied and not moved, as the same name may come up a second time in
            // the query.
            answered.push_back(held != coins->end() ? *held : wallet_coin(name, "0", "0"));
        }
        *coins = std::move(answered);
    }
    return result;
}

// Bybit's envelope around `result`, made at `time_ms` of the stand-in's clock.
ScriptedResponse envelope_at(std::uint64_t time_ms, const json::Value& result, json::Value ext) {
    // The time is a parameter and not read here, so that a caller which names a time inside the
    // result as well can use one reading for both.
    json::Value::Object body;
    body["retCode"] = json::Value(0);
    body["retMsg"] = json::Value("OK");
    body["result"] = result;
    body["retExtInfo"] = std::move(ext);
    body["time"] = json::Value(time_ms);
    ScriptedResponse response;
    response.headers = {{"Content-Type", "application/json"}};
    response.body = json::to_string(json::Value(std::move(body)));
    return response;
}

// The error stands in "retCode" while the HTTP status keeps its default; a caller that wants
// another status sets it on the returned answer.
ScriptedResponse refusal_at(std::uint64_t time_ms, std::int64_t code, std::string msg) {
    ScriptedResponse response;
    response.headers = {{"Content-Type", "application/json"}};
    json::Value::Object body{{"retCode", json::Value(code)},
                             {"retMsg", json::Value(std::move(msg))},
                             {"result", json::Value::Object{}},
                             {"retExtInfo", json::Value::Object{}},
                             {"time", json::Value(time_ms)}};
    response.body = json::to_string(json::Value(std::move(body)));
    return response;
}

}  // namespace

std::string bybit_signature(std::string_view secret, std::string_view timestamp, std::string_view api_key,
                            std::string_view recv_window, std::string_view payload) {
    // The four parts are joined without separators and in this order. For "1", "K", "5" and "a=1"
    // the signed text is "1K5a=1".
    std::string message;
    message.append(timestamp).append(api_key).append(recv_window).append(payload);
    return hmac_sha256_hex(secret, message);
}

// The members are guarded by the base's mutex, except those for held answers, which have
// held_mutex, and the clock offset, which is atomic. Helpers here take no lock themselves and
// count on their caller holding it; answer and answer_now are the ones that lock.
struct BybitStandIn::State : StandInState<BybitFailure> {
    // Amounts and prices are kept as the texts that were sent, so an answer repeats them
    // unchanged; they are parsed only where something is calculated from them.
    struct Order {
        std::string id;
        std::string link_id;
        std::string symbol;
        std::string side = "Buy";
        std::string type = "Limit";
        std::string price = "0";
        std::string qty = "0";
        std::string tif = "GTC";
        bool reduce_only = false;
        std::string category = "linear";
        std::string copy_status = "New";  // copy-trading orders only
        std::string account;              // the API key it was placed under
        std::string trigger_price;        // a conditional order's; empty for the others
        std::uint64_t trigger_direction = 0;
        std::string status = "New";
        std::string filled = "0";     // "cumExecQty"
        std::string value = "0";      // "cumExecValue": what filled, at the prices it filled at
        std::string avg_price = "0";  // "avgPrice" of what filled
        std::uint64_t created_ms = 0;
        std::uint64_t updated_ms = 0;
        // A placement's take-profit and stop-loss ("takeProfit", "stopLoss"; empty for none) and "tpslMode".
        std::string take_profit;
        std::string stop_loss;
        std::string tpsl_mode;
        // An exit Bybit made of another order's fill: its kind ("PartialTakeProfit", ...), its parent's client order
        // id ("parentOrderLinkId"), and the other exit made with it, deactivated once this one fills.
        std::string stop_order_type;
        std::string parent_link_id;
        std::string sibling;
        // A spot order's "lastPriceOnCreated": the market's price (the fill price) as it was placed.
        std::string last_price;
        // A spot market buy: "qty" is an amount of the quote coin, and what it buys is cut to this base precision.
        bool in_quote = false;
        std::string market_unit;  // the placement's "marketUnit", as Bybit's records tell it
        std::string base_precision;
    };
    // One fill of an order, as "/v5/execution/list" lists it.
    struct Execution {
        std::string id;
        std::string category;
        std::string account;
        std::string symbol;
        std::string order_id;
        std::string link_id;
        std::string side;
        std::string order_type;
        std::string order_price;
        std::string order_qty;
        std::string leaves_qty;
        std::string price;
        std::string qty;
        std::string value;
        std::uint64_t time_ms = 0;
        std::string stop_order_type;  // an exit's kind ("PartialTakeProfit", ...); empty for other orders
        // Its fee and the coin it is paid in: a spot buy's in the coin bought, a spot sell's in the quote coin, as
        // Bybit takes them; none on the other markets.
        std::string fee = "0";
        std::string fee_coin;
    };
    // A placement held back: acted on only once it is let land.
    struct HeldPlacement {
        json::Value body;
        std::string category;
        std::string account;
    };

    // Orders that add_open_orders and add_copy_trade_order put in belong to this account, so a
    // request signed with another key does not see them.
    std::string api_key;                          // the first account's, for orders added by the test
    std::map<std::string, std::string> accounts;  // API key -> secret
    // Set by answer_now for each request and by the test-side placements before they act. The
    // helpers that place, find and list orders read it, so it has to be set before they are
    // called.
    std::string account;                          // the key of the request being answered
    std::vector<BybitInstrument> instruments;
    // The page size when a query names no "limit"; a limit in the query wins over it.
    std::size_t instrument_page = 500;
    // By path, the text of a "result" member that is answered to every account without one of its
    // own.
    std::map<std::string, std::string> results;
    std::map<std::pair<std::string, std::string>, std::string> account_results;  // (key, path): one account's
    // (path, category): what a path answers a category by default when no result of the path is set, as positions
    // are each category's own.
    std::map<std::pair<std::string, std::string>, std::string> category_results;
    // Looked at by batch requests only; a single placement of such a symbol goes by the instrument
    // list as usual.
    std::vector<std::string> refused_symbols;
    std::vector<Order> orders;  // open orders, oldest first
    // Orders that ended, oldest first: all in the order history, those from `recent_from` on also answered by
    // "/v5/order/realtime" when it is asked by their id.
    std::vector<Order> ended;
    // An index into the ended orders. It has to be set anew whenever that list is cleared, or
    // orders ending later would lie before it and not be found by their id.
    std::size_t recent_from = 0;
    std::vector<Execution> executions;  // oldest first
    std::set<std::string> holding;      // accounts whose next placement is held
    // Off unless a test asks for it; until then two orders may carry the same client order id.
    bool refuses_repeated_link_ids = false;

    // Whether the account has an order, open or ended, of client order id `link_id` (none for an empty one).
    bool link_id_taken(const std::string& link_id) const {
        // An empty id stands for none, so any number of orders may go without one.
        if (link_id.empty()) return false;
        // Only the current account's orders count, and the ended ones do too: an id stays taken
        // after its order was filled or cancelled, until the ended orders are cleared.
        const auto taken = [&](const Order& o) { return o.account == account && o.link_id == link_id; };
        return std::ranges::any_of(orders, taken) || std::ranges::any_of(ended, taken);
    }
    // Copies of the placements that were answered but not acted on, in the order they came, which
    // is also the order they land in.
    std::vector<HeldPlacement> held;
    // One counter for orders, fills and closing ids, so numbers have gaps within a kind: "order-1"
    // filled once makes "exec-2", and the next order is "order-3".
    std::uint64_t next_id = 1;
    std::function<void(const std::string&, std::string)> order_pushes;      // (account, order message), when set
    std::function<void(const std::string&, std::string)> execution_pushes;  // (account, execution message)
    // What a change made besides (the exits of a fill, an exit deactivated by its sibling's fill): pushed after it.
    std::vector<Order> follow_ups;
    // What market orders fill at when they are reported, and what a spot order records as the last
    // price when it is placed.
    std::string fill_price = "27000";
    std::uint64_t next_push = 1;
    // A fill made as a request arrives, before it is answered (`trade_on_next_request`).
    struct FillOnRequest {
        std::string path;
        std::string account;
        std::string order;
        std::string quantity;
        std::string price;
    };
    std::vector<FillOnRequest> fills_on_request;
    // Answers held on their way out (`hold_next_answer`): the paths armed, the answers waiting, the releases so far.
    std::mutex held_mutex;
    // Goes with held_mutex and the counter of releases below; a waiting answer looks at the
    // counter, not at the fact of being woken.
    std::condition_variable held_released;
    std::vector<std::string> held_paths;
    std::size_t answers_held = 0;
    std::size_t releases = 0;

    // The time of a change: the wall clock's milliseconds, each later than the one before, so that changes made one
    // after another are told apart and ordered by their times as they happened.
    std::uint64_t last_stamp = 0;
    std::uint64_t stamp() {
        // Two changes within the millisecond 1000 get 1000 and 1001, so sorting by time gives back
        // the order in which they happened. After many quick changes the stamps may run a little
        // ahead of the clock.
        last_stamp = std::max(clock_ms(), last_stamp + 1);
        return last_stamp;
    }

    // Paths whose next list answer names a record twice: in the answer itself, or (across pages) on this page and the
    // next, as when the boundary moved between the two reads.
    std::map<std::string, ListedTwice> listed_twice;
    void name_twice(const std::string& path, json::Value::Array& list, std::string& cursor, std::size_t start) {
        // An empty list returns before the entry is used up, so the repetition waits for the first
        // answer that has a record to repeat.
        const auto armed = listed_twice.find(path);
        if (armed == listed_twice.end() || list.empty()) return;
        if (armed->second == ListedTwice::InOneAnswer) {
            // The first record is added again at the end, so such an answer can hold one record
            // more than the query's limit.
            list.push_back(list.front());
        } else {
            // The cursor is set one record short of the page's end. For a page from 0 with 3
            // records it is "2" instead of "3", so the next page begins with the third record
            // again; this also gives a cursor to a page that would have been the last.
            cursor = std::to_string(start + list.size() - 1);
        }
        // Removed once used, so reading the same page again gives the plain list.
        listed_twice.erase(armed);
    }

    // The exchange's clock: the machine's, `clock_offset_ms` ahead (behind when negative). Every time the stand-in
    // tells (its answers', its records', its pushes', a rate limit's reset) is read off it.
    std::atomic<std::int64_t> clock_offset_ms{0};
    std::uint64_t clock_ms() const {
        // The sum is made on signed numbers so that a negative offset can set the clock back.
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(zq_core::utils::now_millis()) +
                                          clock_offset_ms.load());
    }
    ScriptedResponse bybit_envelope(const json::Value& result, json::Value ext = json::Value::Object{}) const {
        return envelope_at(clock_ms(), result, std::move(ext));
    }
    ScriptedResponse error_envelope(std::int64_t code, std::string msg) const {
        return refusal_at(clock_ms(), code, std::move(msg));
    }

    using Decimal = zq_core::utils::Decimal;
    // A text that is no number counts as zero, so the callers below need no error path; an absent
    // trigger or exit price, which is empty, falls under this too.
    static Decimal decimal(const std::string& text) { return Decimal::parse(text).value_or(Decimal()); }
    // An arithmetic error, such as a division by zero, becomes "0". Trailing zeros are dropped, so
    // 1.50 is written "1.5" and results can be compared as texts.
    static std::string text_of(std::expected<Decimal, zq_core::utils::DecimalError> value) {
        return value ? value->normalize().to_string() : std::string("0");
    }
    // An inverse order's figure in the coin (or its average price) as Bybit writes it: to 8 decimals.
    static std::string coin_text(const std::expected<Decimal, zq_core::utils::DecimalError>& value) {
        return value ? value->round_dp(8).normalize().to_string() : std::string("0");
    }
    // An inverse order keeps its value unrounded and is rounded only here, on its way into an
    // answer, so that roundings do not add up over several fills.
    static std::string value_text(const Order& o) {
        return o.category == "inverse" ? coin_text(decimal(o.value)) : o.value;
    }

    // `o` fills `quantity` more at `price`: what it has filled and for what, its average price and status, and
    // the fill among the executions. Filled whole, it leaves the open orders for the ended ones.
    Order fill(Order o, const std::string& quantity, const std::string& price) {
        // The order came in by value on purpose. Callers pass an element of the open orders, and
        // both ending it and adding its exits change that list, which would leave a reference
        // pointing at something else.
        const Decimal qty = decimal(quantity);
        const Decimal filled = decimal(o.filled).checked_add(qty).value_or(Decimal());
        // Bybit's inverse values are in the coin: contracts of 1 USD over the price, written to 8 decimals (kept
        // whole here); their average is the harmonic one, to 8 decimals too.
        const bool inverse = o.category == "inverse";
        // For a linear order, 0.5 at 27000 is worth 13500. For an inverse one, 270 contracts at
        // 27000 are worth 270 / 27000 = 0.01 of the coin.
        const std::string value = text_of(inverse ? decimal(quantity).checked_div(decimal(price))
                                                  : decimal(quantity).checked_mul(decimal(price)));
        o.value = text_of(decimal(o.value).checked_add(decimal(value)));
        o.filled = filled.normalize().to_string();
        // Linear fills of 1 at 100 and 1 at 200 average 300 / 2 = 150. Inverse fills of 100 at
        // 20000 and 100 at 25000 are worth 0.005 + 0.004 = 0.009, so the average is 200 / 0.009 =
        // 22222.22222222. The value must already include this fill, hence the order of the lines.
        o.avg_price =
            inverse ? coin_text(filled.checked_div(decimal(o.value))) : text_of(decimal(o.value).checked_div(filled));
        o.updated_ms = stamp();
        // Worked out after the new fill was added to the order, so it is what remains once this
        // fill is done.
        const Decimal leaves = leaves_of(o, price);
        // The values go in by the position of the members of Execution, so a member added in the
        // middle of that struct would shift those after it. The fee and its coin are left at their
        // defaults, which stay for all markets but spot.
        executions.push_back(Execution{"exec-" + std::to_string(next_id++), o.category, o.account, o.symbol, o.id,
                                       o.link_id, o.side, o.type, o.price, o.qty, leaves.normalize().to_string(), price,
                                       quantity, inverse ? coin_text(decimal(value)) : value, o.updated_ms,
                                       o.stop_order_type});
        // Charged before the push below, because the execution message carries the fee.
        if (o.category == "spot") charge_spot_fee(executions.back());
        // The fill's message goes out here, ahead of the order's own message, which the caller
        // sends with the order this function returns.
        if (execution_pushes) execution_pushes(o.account, execution_push(executions.back()));
        // With something left the order stays open. As only a copy was changed, it is written back
        // over its entry, found by id.
        if (leaves > Decimal()) {
            o.status = "PartiallyFilled";
            for (auto& open : orders) {
                if (open.id == o.id) open = o;
            }
            return o;
        }
        // Ending the order stamps it once more, so a whole fill gives the order a later time than
        // the execution it came from.
        Order filled_order = end(o, "Filled");
        make_exits(filled_order);
        // One exit filled takes the other away. The sibling may already be gone, cancelled by a
        // request, and then nothing happens; otherwise its end is kept for the messages sent after
        // this fill's own.
        if (!o.sibling.empty()) {
            const auto sibling =
                std::find_if(orders.begin(), orders.end(), [&](const Order& open) { return open.id == o.sibling; });
            if (sibling != orders.end()) follow_ups.push_back(end(*sibling, "Deactivated"));
        }
        return filled_order;
    }

    // Bybit's spot fee of `e` at its rate of 0.1%: a buy's of its quantity, in the base coin it bought; a sell's of its
    // value, in the quote coin it got.
    void charge_spot_fee(Execution& e) const {
        const BybitInstrument* in = instrument_of(e.symbol, "spot");
        // A symbol that is not listed on spot, as after set_instruments, leaves the fee at "0"
        // without a coin.
        if (in == nullptr) return;
        const bool buy = e.side == "Buy";
        // A buy of 0.01 BTC pays 0.00001 BTC; a sell of 0.01 BTC at 27000 is worth 270 USDT and
        // pays 0.27 USDT.
        e.fee = text_of(decimal(buy ? e.qty : e.value).checked_mul(decimal(std::string(kSpotFeeRate))));
        e.fee_coin = buy ? in->base : in->quote;
    }
    static constexpr std::string_view kSpotFeeRate = "0.001";

    // What is left of the order: of its quantity, or of a spot market buy's amount the part that still buys a step
    // of the base coin at `price` (nothing once less is left, as Bybit ends such an order).
    static Decimal leaves_of(const Order& o, const std::string& price) {
        // An order counted in the base coin is finished when its filled quantity reaches its own.
        if (!o.in_quote) return decimal(o.qty).checked_sub(decimal(o.filled)).value_or(Decimal());
        const Decimal unspent = decimal(o.qty).checked_sub(decimal(o.value)).value_or(Decimal());
        // The price of the smallest amount that can still be bought: at a precision of 0.000001
        // and a price of 27000 it is 0.027. An unspent rest below that buys nothing more, so the
        // order counts as filled.
        const Decimal step = decimal(o.base_precision).checked_mul(decimal(price)).value_or(Decimal());
        return unspent < step || unspent.is_sign_negative() ? Decimal() : unspent;
    }

    // What a spot market buy's amount buys at `price`, cut to the base precision.
    static std::string bought_with(const Order& o, const std::string& price) {
        // 100 USDT at 27000 would buy 0.0037037..., which at a precision of 0.000001 is cut to
        // 3703 steps, or 0.003703. That costs 99.981 and leaves 0.019, less than the 0.027 of one
        // more step, so leaves_of ends the order. With no precision known the quantity is not cut.
        const Decimal step = decimal(o.base_precision);
        const auto units = decimal(o.qty).checked_div(decimal(price)).value_or(Decimal());
        const auto steps = step.is_zero() ? units : units.checked_div(step).value_or(Decimal()).trunc();
        return text_of(step.is_zero() ? steps : steps.checked_mul(step).value_or(Decimal()));
    }

    // The exits Bybit makes of a filled order that carried a take-profit or stop-loss: orders of their own (ids of
    // their own, no client order id), reduce-only market orders of its quantity on the other side, waiting for their
    // trigger (Untriggered), their parent named by its client order id. Kept for the pushes after the fill's.
    void make_exits(const Order& parent) {
        // The parent's side decides both the side of the exits and which way the price has to move
        // to set them off.
        const bool buy = parent.side == "Buy";
        const bool partial = parent.tpsl_mode == "Partial";  // Bybit's spelling
        std::vector<Order> made;
        // The third part tells whether the exit triggers on a rising price: for a bought position
        // the take-profit does and the stop-loss does not, for a sold one it is the reverse.
        for (const auto& [price, kind, rises] :
             {std::tuple{parent.take_profit, "TakeProfit", buy}, std::tuple{parent.stop_loss, "StopLoss", !buy}}) {
            // A price of "0" means no exit, just as an empty one does.
            if (price.empty() || decimal(price) == Decimal()) continue;
            Order exit;
            exit.id = "order-" + std::to_string(next_id++);
            exit.symbol = parent.symbol;
            exit.side = buy ? "Sell" : "Buy";
            exit.type = "Market";
            // A spot market buy has its quantity in the quote coin, so the exit sells what was
            // bought. A buy of 100 USDT that got 0.003703 BTC makes an exit of 0.003703, not of
            // 100.
            exit.qty = parent.in_quote ? parent.filled : parent.qty;
            exit.tif = "IOC";
            exit.reduce_only = true;
            exit.category = parent.category;
            exit.account = parent.account;
            exit.trigger_price = price;
            // Direction 1 stands for a rise to the trigger price and 2 for a fall to it, the
            // numbers a placement's "triggerDirection" uses.
            exit.trigger_direction = rises ? 1 : 2;
            exit.status = "Untriggered";
            exit.stop_order_type = std::string(partial ? "Partial" : "") + kind;
            exit.parent_link_id = parent.link_id;
            exit.created_ms = exit.updated_ms = stamp();
            made.push_back(std::move(exit));
        }
        // The link needs both ids, so it is set once both exits exist. A single exit has no
        // sibling, and its fill takes nothing else away.
        if (made.size() == 2) {
            made[0].sibling = made[1].id;
            made[1].sibling = made[0].id;
        }
        for (Order& exit : made) {
            // Adding to the open orders may move them in memory, so a pointer to an open order
            // taken before a fill must not be used after it.
            orders.push_back(exit);
            follow_ups.push_back(std::move(exit));
        }
    }

    // Pushes what the last change made besides, after it.
    void push_follow_ups() {
        // The list is emptied before anything else, also when no callback is set; otherwise old
        // changes would be sent as soon as one was set later.
        std::vector<Order> made = std::exchange(follow_ups, {});
        if (!order_pushes) return;
        for (const Order& o : made) order_pushes(o.account, order_push(o));
    }

    // One order message of the private stream ("topic" "order") for `o` as it stands.
    std::string order_push(const Order& o) {
        json::Value record = order_json(o);
        auto& fields = *record.if_object();
        fields["category"] = json::Value(o.category);
        // The stream writes an unfilled order's average price as an empty text, where the order
        // lists write "0"; a client has to read both as no price.
        if (o.filled == "0") fields["avgPrice"] = json::Value(std::string());
        // Orders and executions take their message numbers from one counter, so the ids tell the
        // order in which messages of both kinds were made.
        json::Value::Object message{{"id", json::Value("push-" + std::to_string(next_push++))},
                                    {"topic", json::Value("order")},
                                    {"creationTime", json::Value(clock_ms())},
                                    {"data", json::Value(json::Value::Array{std::move(record)})}};
        return json::to_string(json::Value(std::move(message)));
    }

    // One execution message of the private stream ("topic" "execution") for `e`.
    std::string execution_push(const Execution& e) {
        json::Value record = execution_json(e);
        (*record.if_object())["category"] = json::Value(e.category);
        json::Value::Object message{{"id", json::Value("push-" + std::to_string(next_push++))},
                                    {"topic", json::Value("execution")},
                                    {"creationTime", json::Value(clock_ms())},
                                    {"data", json::Value(json::Value::Array{std::move(record)})}};
        return json::to_string(json::Value(std::move(message)));
    }

    // The order ends in `status`: it leaves the open orders for the ended ones; what it is now.
    Order end(Order o, std::string_view status) {
        // The order is a copy here, which the removal below needs: the caller may have passed an
        // element of the very list it is removed from.
        o.status = std::string(status);
        o.updated_ms = stamp();
        std::erase_if(orders, [&](const Order& open) { return open.id == o.id; });
        // Added at the end, so the ended orders stay sorted by the time they ended, which the
        // index recent_from relies on.
        ended.push_back(o);
        return o;
    }

    // A placed order reported on the private stream: New, and for a market order Filled at once, whole, at the fill
    // price (it leaves the open orders then). A conditional order waits for its trigger, which never comes.
    void report_placed(const Order& o) {
        // Without a callback for orders nothing is filled either: a market order then stays among
        // the open orders as New until a request or the test changes it.
        if (!order_pushes) return;
        order_pushes(o.account, order_push(o));
        if (o.type != "Market" || !o.trigger_price.empty()) return;
        // The inner call comes first, so the execution is reported before the order's Filled
        // message, and the exits that the fill made follow after both.
        order_pushes(o.account, order_push(fill(o, o.in_quote ? bought_with(o, fill_price) : o.qty, fill_price)));
        push_follow_ups();
    }

    // What the account's order of `reference` (its id or client order id) is, among the open ones.
    Order* open_order_of(const std::string& api_key, const std::string& reference) {
        // The account is an argument here and not the current one, as fills planned by a test name
        // their own. The pointer holds only until the open orders change.
        for (auto& o : orders) {
            if (o.account == api_key && (o.id == reference || (!o.link_id.empty() && o.link_id == reference)))
                return &o;
        }
        return nullptr;
    }

    bool signature_ok(const RecordedRequest& request) {
        const std::string timestamp = header_of(request, "X-BAPI-TIMESTAMP");
        const std::string window = header_of(request, "X-BAPI-RECV-WINDOW");
        const std::string key = header_of(request, "X-BAPI-API-KEY");
        const std::string sign = header_of(request, "X-BAPI-SIGN");
        // A GET signs its query text as sent, without the question mark; other methods sign the
        // body byte for byte.
        const std::string payload = request.method == "GET" ? raw_query_of(request.target) : request.body;
        // A key that is not among the accounts fails like a wrong signature does, so the client
        // sees the same error for both.
        const auto secret = accounts.find(key);
        // The timestamp has to be there and be signed, but its age is not looked at, so a test
        // with a shifted clock is not refused for it.
        return secret != accounts.end() && !timestamp.empty() &&
               sign == bybit_signature(secret->second, timestamp, key, window, payload);
    }

    json::Value order_json(const Order& o) const {
        // What is left follows the unit of the order: of a spot market buy it is quote coin not
        // yet spent, of any other its quantity less what was filled. A Filled order shows "0" even
        // when a small rest of its amount was too little to buy another step.
        json::Value::Object out{
            {"orderId", json::Value(o.id)},
            {"orderLinkId", json::Value(o.link_id)},
            {"blockTradeId", json::Value("")},
            {"symbol", json::Value(o.symbol)},
            {"price", json::Value(o.price)},
            {"qty", json::Value(o.qty)},
            {"side", json::Value(o.side)},
            {"orderStatus", json::Value(o.status)},
            {"timeInForce", json::Value(o.tif)},
            {"orderType", json::Value(o.type)},
            {"reduceOnly", json::Value(o.reduce_only)},
            {"isLeverage", json::Value("")},
            {"positionIdx", json::Value(0)},
            {"cancelType", json::Value("UNKNOWN")},
            {"rejectReason", json::Value("EC_NoError")},
            {"avgPrice", json::Value(o.avg_price)},
            {"leavesQty", json::Value(o.status == "Filled" ? std::string("0")
                                      : o.in_quote         ? text_of(decimal(o.qty).checked_sub(decimal(o.value)))
                                                           : text_of(decimal(o.qty).checked_sub(decimal(o.filled))))},
            {"leavesValue",
             json::Value(o.in_quote && o.status != "Filled" ? text_of(decimal(o.qty).checked_sub(decimal(o.value)))
                                                            : std::string("0"))},
            {"cumExecQty", json::Value(o.filled)},
            {"cumExecValue", json::Value(value_text(o))},
            {"cumExecFee", json::Value("0")},
            {"stopOrderType", json::Value(o.stop_order_type)},
            {"orderIv", json::Value("")},
            {"triggerPrice", json::Value(o.trigger_price.empty() ? "0.00" : o.trigger_price)},
            {"takeProfit", json::Value(o.take_profit.empty() ? "0.00" : o.take_profit)},
            {"stopLoss", json::Value(o.stop_loss.empty() ? "0.00" : o.stop_loss)},
            {"tpslMode", json::Value(o.tpsl_mode)},
            {"parentOrderLinkId", json::Value(o.parent_link_id)},
            {"tpTriggerBy", json::Value("")},
            {"slTriggerBy", json::Value("")},
            {"triggerDirection", json::Value(o.trigger_direction)},
            {"triggerBy", json::Value("")},
            {"lastPriceOnCreated", json::Value(o.last_price)},
            {"marketUnit", json::Value(o.market_unit)},
            {"closeOnTrigger", json::Value(false)},
            {"smpType", json::Value("None")},
            {"smpGroup", json::Value(0)},
            {"smpOrderId", json::Value("")},
            {"createdTime", json::Value(std::to_string(o.created_ms))},
            {"updatedTime", json::Value(std::to_string(o.updated_ms))}};
        return json::Value(std::move(out));
    }

    json::Value execution_json(const Execution& e) const {
        // A fill that came from no exit shows "UNKNOWN", while the order record leaves the same
        // member empty for it.
        const std::string stop_type = e.stop_order_type.empty() ? "UNKNOWN" : e.stop_order_type;
        // The instants are written as texts of milliseconds, and the mark price is simply the
        // price of the fill. The fee rate is the spot rate used in charge_spot_fee, or a fixed
        // text for the other categories, whose fee stays "0".
        json::Value::Object out{{"symbol", json::Value(e.symbol)},
                                {"orderType", json::Value(e.order_type)},
                                {"underlyingPrice", json::Value("")},
                                {"orderLinkId", json::Value(e.link_id)},
                                {"side", json::Value(e.side)},
                                {"indexPrice", json::Value("")},
                                {"orderId", json::Value(e.order_id)},
                                {"stopOrderType", json::Value(stop_type)},
                                {"leavesQty", json::Value(e.leaves_qty)},
                                {"execTime", json::Value(std::to_string(e.time_ms))},
                                {"feeCurrency", json::Value(e.fee_coin)},
                                {"isMaker", json::Value(false)},
                                {"execFee", json::Value(e.fee)},
                                {"feeRate", json::Value(e.category == "spot" ? std::string(kSpotFeeRate) : "0.0006")},
                                {"execId", json::Value(e.id)},
                                {"tradeIv", json::Value("")},
                                {"blockTradeId", json::Value("")},
                                {"markPrice", json::Value(e.price)},
                                {"execPrice", json::Value(e.price)},
                                {"markIv", json::Value("")},
                                {"orderQty", json::Value(e.order_qty)},
                                {"orderPrice", json::Value(e.order_price)},
                                {"execValue", json::Value(e.value)},
                                {"execType", json::Value("Trade")},
                                {"execQty", json::Value(e.qty)},
                                {"closedSize", json::Value("")},
                                {"seq", json::Value(next_id)}};
        return json::Value(std::move(out));
    }

    // Whether `time_ms` is inside the query's "startTime" to "endTime" (either may be left out).
    static bool in_span(const std::map<std::string, std::string>& query, std::uint64_t time_ms) {
        // Both ends belong to the span: a record stamped exactly at "startTime" or "endTime" is
        // listed.
        if (query.count("startTime") && time_ms < std::stoull(query.at("startTime"))) return false;
        if (query.count("endTime") && time_ms > std::stoull(query.at("endTime"))) return false;
        return true;
    }

    // Where a page of a list begins: its "cursor" as this stand-in makes them (the count of records before it), 0 for
    // none, and past the end for a cursor it did not make (a recorded one), which so answers an empty last page.
    static std::size_t page_start(const std::map<std::string, std::string>& query) {
        const auto cursor = query.find("cursor");
        if (cursor == query.end() || cursor->second.empty()) return 0;
        // A cursor with anything but digits was copied from a recorded answer. The largest
        // position there is makes the lists skip all of their records, so a client that follows
        // such a cursor comes to an end.
        if (cursor->second.find_first_not_of("0123456789") != std::string::npos) return static_cast<std::size_t>(-1);
        return std::stoul(cursor->second);
    }

    // "/v5/execution/list": the account's fills of the category, newest first, by "symbol", "orderId",
    // "orderLinkId" and the span of their times; paged by "limit" (50 without it) and "cursor".
    ScriptedResponse execution_list(const std::map<std::string, std::string>& query) {
        const std::size_t limit = query.count("limit") ? std::stoul(query.at("limit")) : 50;
        const std::size_t start = page_start(query);
        const std::string category = query.count("category") ? query.at("category") : "";
        json::Value::Array list;
        std::size_t index = 0;
        // The fills are stored oldest first and walked backwards, and the walk stops as soon as
        // the page is full.
        for (auto e = executions.rbegin(); e != executions.rend() && list.size() < limit; ++e) {
            const bool match = e->account == account && e->category == category &&
                               (!query.count("symbol") || query.at("symbol") == e->symbol) &&
                               (!query.count("orderId") || query.at("orderId") == e->order_id) &&
                               (!query.count("orderLinkId") || query.at("orderLinkId") == e->link_id) &&
                               in_span(query, e->time_ms);
            // Only matching fills are counted, since the cursor is a position among the matches.
            // The test for a match has to come first, or fills of other accounts would shift the
            // pages.
            if (!match || index++ < start) continue;
            list.push_back(execution_json(*e));
        }
        // A full page names a next one without looking whether there is more: 2 fills read with a
        // limit of 2 give the cursor "2", and that page is empty. A client has to accept an empty
        // last page.
        std::string cursor = list.size() == limit ? std::to_string(start + limit) : "";
        name_twice("/v5/execution/list", list, cursor, start);
        return bybit_envelope(json::Value::Object{{"category", json::Value(category)},
                                                  {"list", json::Value(std::move(list))},
                                                  {"nextPageCursor", json::Value(cursor)}});
    }

    // The older contract form: the status stands under another name and comes from copy_status,
    // and the times are fixed texts, not the stamps of the order.
    static json::Value copy_order_json(const Order& o) {
        return json::Value(json::Value::Object{{"orderId", json::Value(o.id)},
                                               {"orderLinkId", json::Value(o.link_id)},
                                               {"symbol", json::Value(o.symbol)},
                                               {"price", json::Value(o.price)},
                                               {"qty", json::Value(o.qty)},
                                               {"side", json::Value(o.side)},
                                               {"isIsolated", json::Value(false)},
                                               {"leverage", json::Value("10")},
                                               {"leavesQty", json::Value("")},
                                               {"leavesValue", json::Value("")},
                                               {"cumExecValue", json::Value("")},
                                               {"cumExecFee", json::Value("")},
                                               {"timeInForce", json::Value("GoodTillCancel")},
                                               {"copyTradeOrderStatus", json::Value(o.copy_status)},
                                               {"takeProfit", json::Value("")},
                                               {"stopLoss", json::Value("")},
                                               {"tpTriggerBy", json::Value("UNKNOWN")},
                                               {"slTriggerBy", json::Value("UNKNOWN")},
                                               {"createdTime", json::Value("1684738540559")},
                                               {"updatedTime", json::Value("1684738540561")}});
    }

    // Made from the linear instruments, so a test that sets its own list changes the copy-trading
    // symbols along with it. The quantity step is the smallest quantity.
    json::Value copy_symbols() const {
        json::Value::Array list;
        for (const auto& in : instruments) {
            if (in.category != "linear") continue;
            list.emplace_back(json::Value::Object{
                {"symbol", json::Value(in.symbol)},
                {"baseCurrency", json::Value(in.base)},
                {"quoteCurrency", json::Value(in.quote)},
                {"priceScale", json::Value("2")},
                {"takerFee", json::Value("0.0006")},
                {"makerFee", json::Value("0.0001")},
                {"fundingInterval", json::Value("480")},
                {"leverageFilter",
                 json::Value::Object{{"minLeverage", json::Value("1")}, {"maxLeverage", json::Value("100")}}},
                {"priceFilter", json::Value::Object{{"minPrice", json::Value("0.10")},
                                                    {"maxPrice", json::Value("1999999.80")},
                                                    {"tickSize", json::Value(in.tick_size)}}},
                {"lotSizeFilter", json::Value::Object{{"maxOrderQty", json::Value(in.max_qty)},
                                                      {"minOrderQty", json::Value(in.min_qty)},
                                                      {"qtyStep", json::Value(in.min_qty)}}}});
        }
        return json::Value(json::Value::Object{{"list", json::Value(std::move(list))}});
    }

    // The contract v3 copy-trading paths; none when `path` is not one of them.
    std::optional<ScriptedResponse> copy_trade(const std::string& path, const json::Value& body) {
        const std::string prefix = "/contract/v3/private/copytrading/";
        if (path == "/contract/v3/public/copytrading/symbol/list") return bybit_envelope(copy_symbols());
        // Any other path gives no answer here, so answer_now goes on to the routes that follow.
        if (path.rfind(prefix, 0) != 0) return std::nullopt;
        const std::string route = path.substr(prefix.size());
        if (route == "order/list") {
            json::Value::Array list;
            for (const auto& o : orders) {
                if (o.category == "copytrade" && o.account == account) list.push_back(copy_order_json(o));
            }
            return bybit_envelope(json::Value::Object{{"list", json::Value(std::move(list))}});
        }
        if (route == "order/create") {
            // Looked up as a linear instrument, because copy trading has no instruments of its
            // own; the order is then kept under the category "copytrade", which keeps it out of
            // the lists of linear orders.
            if (!known(scalar_text(body, "symbol"), "linear"))
                return error_envelope(10001, "params error: symbol invalid");
            return bybit_envelope(ids(place(body, "copytrade")));
        }
        if (route == "order/close" || route == "order/cancel") {
            const bool close = route == "order/close";
            // A close names the order that opened the position, a cancel the order itself, so the
            // same two ids are read from different members.
            const std::string id = scalar_text(body, close ? "parentOrderId" : "orderId");
            const std::string link = scalar_text(body, close ? "parentOrderLinkId" : "orderLinkId");
            const auto found = std::find_if(orders.begin(), orders.end(), [&](const Order& o) {
                return o.category == "copytrade" && o.account == account &&
                       ((!id.empty() && o.id == id) || (!link.empty() && o.link_id == link));
            });
            if (found == orders.end()) return error_envelope(110001, "order not exists or too late to cancel");
            // Copied before the removal, as the answer needs the ids afterwards. The order is
            // dropped and not put among the ended ones, so no order history shows it.
            Order answer = *found;
            orders.erase(found);
            if (close) {
                // A close is answered with the id of a new closing order, which has no client
                // order id; a cancel repeats the ids of the order it removed.
                answer.id = "close-" + std::to_string(next_id++);
                answer.link_id.clear();
            }
            return bybit_envelope(ids(answer));
        }
        // Positions and the wallet have no logic of their own and come from the set results. A
        // path without one falls through to the 404 at the end of answer_now.
        if (const auto* result = result_of(path, "copytrade")) return bybit_envelope(json_of(*result));
        return std::nullopt;
    }

    const BybitInstrument* instrument_of(const std::string& symbol, const std::string& category) const {
        // Symbol and category are compared together, as one symbol can be listed in two of them:
        // BTCUSDT is both a linear and a spot instrument by default, with different limits.
        const auto found = std::find_if(instruments.begin(), instruments.end(),
                                        [&](const auto& i) { return i.symbol == symbol && i.category == category; });
        return found == instruments.end() ? nullptr : &*found;
    }

    bool known(const std::string& symbol, const std::string& category) const {
        return instrument_of(symbol, category) != nullptr;
    }

    // Bybit spot's refusal of a placement outside the instrument's limits, as it answers it: a market buy's amount
    // of the quote coin within the order-amount limits, any other order's quantity within the order-quantity ones.
    std::optional<ScriptedResponse> spot_refusal(const json::Value& body) const {
        const BybitInstrument* in = instrument_of(scalar_text(body, "symbol"), "spot");
        // An unknown symbol is not judged here; answer_now has already refused it with a message
        // of its own.
        if (in == nullptr) return std::nullopt;
        // The same rule as in place: a market buy is counted in the quote coin unless it says
        // "baseCoin". The two have to agree, or an order would be checked in one unit and filled
        // in the other.
        const bool amount = scalar_text(body, "side") == "Buy" && scalar_text(body, "orderType") == "Market" &&
                            scalar_text(body, "marketUnit") != "baseCoin";
        const Decimal qty = decimal(scalar_text(body, "qty"));
        const Decimal low = decimal(amount ? in->min_amt : in->min_qty);
        const Decimal high = decimal(amount ? in->max_amt : in->max_qty);
        // The limits themselves are allowed: with a smallest quantity of 0.000048, an order of
        // 0.000048 passes and one of 0.000047 is refused.
        if (qty < low)
            return error_envelope(amount ? 170140 : 170136, amount ? "Order value exceeded lower limit."
                                                                   : "Order quantity exceeded lower limit.");
        if (qty > high)
            return error_envelope(
                170136, amount ? "Order value exceeded upper limit." : "Order quantity exceeded upper limit.");
        return std::nullopt;
    }

    // Bybit's refusal of a placement whose members are not of the JSON types its documentation gives them: texts,
    // except the numbers "positionIdx", "isLeverage" and "triggerDirection" and the booleans "reduceOnly",
    // "closeOnTrigger" and "mmp".
    std::optional<ScriptedResponse> type_refusal(const json::Value& item) const {
        const json::Value::Object* members = item.if_object();
        if (members == nullptr) return error_envelope(10001, "params error: the order is no object");
        // The first member of the wrong type is the one that gets named. A quantity sent as 0.01
        // instead of "0.01" is refused, and so is a "positionIdx" sent as "0" instead of 0;
        // members that are not known are held to be texts.
        for (const auto& [key, value] : *members) {
            const bool number = key == "positionIdx" || key == "isLeverage" || key == "triggerDirection";
            const bool flag = key == "reduceOnly" || key == "closeOnTrigger" || key == "mmp";
            const bool typed = number ? value.is_number() : flag ? value.is_bool() : value.is_string();
            if (!typed) {
                return error_envelope(10001, "params error: " + key + " must be a " +
                                                 (number ? "number"
                                                  : flag ? "boolean"
                                                         : "string"));
            }
        }
        return std::nullopt;
    }

    // Searches the open orders of the current account by either id, without regard to the category
    // of the request. An absent id reads as empty and matches nothing, so an item without ids
    // finds no order.
    Order* find_order(const json::Value& item) {
        const std::string id = scalar_text(item, "orderId");
        const std::string link = scalar_text(item, "orderLinkId");
        for (auto& o : orders) {
            if (o.account != account) continue;
            if ((!id.empty() && o.id == id) || (!link.empty() && o.link_id == link)) return &o;
        }
        return nullptr;
    }

    // Nothing is checked or reported here: the caller has to have settled the symbol, the types
    // and the limits, and calls report_placed if the placement is to be pushed and a market order
    // filled.
    Order place(const json::Value& item, const std::string& category) {
        Order o;
        o.id = "order-" + std::to_string(next_id++);
        o.link_id = scalar_text(item, "orderLinkId");
        o.symbol = scalar_text(item, "symbol");
        o.side = scalar_text(item, "side");
        o.type = scalar_text(item, "orderType");
        // Tested for its presence, so a market order without a price shows "0" and not an empty
        // text.
        o.price = item.find("price") ? scalar_text(item, "price") : "0";
        o.qty = scalar_text(item, "qty");
        o.tif = scalar_text(item, "timeInForce");
        if (o.tif.empty()) o.tif = o.type == "Market" ? "IOC" : "GTC";  // Bybit's own when a placement names none
        o.reduce_only = scalar_text(item, "reduceOnly") == "true";
        // An order counts as conditional once its trigger price is a text that is not empty;
        // report_placed then leaves even a market order unfilled.
        if (item.find("triggerPrice")) {
            o.trigger_price = scalar_text(item, "triggerPrice");
            // The leading zero makes an absent direction read as 0, where an empty text would
            // throw; "1" becomes "01" and still reads as 1.
            o.trigger_direction = std::stoull("0" + scalar_text(item, "triggerDirection"));
        }
        o.take_profit = scalar_text(item, "takeProfit");
        o.stop_loss = scalar_text(item, "stopLoss");
        o.tpsl_mode = scalar_text(item, "tpslMode");
        o.category = category;
        o.account = account;
        if (category == "spot") {
            o.last_price = fill_price;
            // Bybit reads a market buy's "qty" in the quote coin, unless its "marketUnit" is "baseCoin".
            o.in_quote = o.side == "Buy" && o.type == "Market" && scalar_text(item, "marketUnit") != "baseCoin";
            o.market_unit = scalar_text(item, "marketUnit");
            // Copied into the order so that fills can cut quantities without the instrument, and
            // so that a list set later does not change orders that are already placed.
            if (const BybitInstrument* in = instrument_of(o.symbol, category)) o.base_precision = in->base_precision;
        }
        o.created_ms = stamp();
        o.updated_ms = o.created_ms;
        // The caller gets a copy, which stays usable when the order is filled and leaves the list.
        orders.push_back(o);
        return o;
    }

    static json::Value ids(const Order& o) {
        return json::Value(
            json::Value::Object{{"orderId", json::Value(o.id)}, {"orderLinkId", json::Value(o.link_id)}});
    }

    static json::Value spot_instrument_json(const BybitInstrument& in) {
        // Spot tells its step as "basePrecision" and also limits the order amount in the quote
        // coin, where the other categories have a "qtyStep"; both quantity maxima are the
        // instrument's one.
        json::Value::Object lot{
            {"basePrecision", json::Value(in.base_precision)}, {"quotePrecision", json::Value(in.quote_precision)},
            {"minOrderQty", json::Value(in.min_qty)},          {"maxOrderQty", json::Value(in.max_qty)},
            {"minOrderAmt", json::Value(in.min_amt)},          {"maxOrderAmt", json::Value(in.max_amt)},
            {"maxLimitOrderQty", json::Value(in.max_qty)},     {"maxMarketOrderQty", json::Value(in.max_qty)}};
        return json::Value(
            json::Value::Object{{"symbol", json::Value(in.symbol)},
                                {"baseCoin", json::Value(in.base)},
                                {"quoteCoin", json::Value(in.quote)},
                                {"innovation", json::Value("0")},
                                {"status", json::Value("Trading")},
                                {"marginTrading", json::Value("both")},
                                {"lotSizeFilter", json::Value(std::move(lot))},
                                {"priceFilter", json::Value::Object{{"tickSize", json::Value(in.tick_size)}}}});
    }

    static json::Value instrument_json(const BybitInstrument& in) {
        if (in.category == "spot") return spot_instrument_json(in);
        json::Value::Object price{{"minPrice", json::Value("0.10")},
                                  {"maxPrice", json::Value("1999999.80")},
                                  {"tickSize", json::Value(in.tick_size)}};
        json::Value::Object lot{{"maxOrderQty", json::Value(in.max_qty)},
                                {"minOrderQty", json::Value(in.min_qty)},
                                {"qtyStep", json::Value(in.min_qty)}};
        // An inverse contract is settled in its base coin, so BTCUSD settles in BTC and BTCUSDT in
        // USDT.
        json::Value::Object out{{"symbol", json::Value(in.symbol)},
                                {"status", json::Value("Trading")},
                                {"baseCoin", json::Value(in.base)},
                                {"quoteCoin", json::Value(in.quote)},
                                {"settleCoin", json::Value(in.category == "inverse" ? in.base : in.quote)},
                                {"launchTime", json::Value("1585526400000")},
                                {"deliveryFeeRate", json::Value("")},
                                {"priceFilter", json::Value(std::move(price))}};
        // An option names its kind and its delivery time and has no leverage or funding; the
        // perpetual contracts have these and write their delivery time as "0".
        if (in.category == "option") {
            out["optionsType"] = json::Value(in.options_type);
            out["deliveryTime"] = json::Value(in.delivery_time);
        } else {
            lot["postOnlyMaxOrderQty"] = json::Value(in.max_qty);
            out["contractType"] = json::Value(in.category == "inverse" ? "InversePerpetual" : "LinearPerpetual");
            out["deliveryTime"] = json::Value("0");
            out["priceScale"] = json::Value("2");
            out["leverageFilter"] = json::Value::Object{{"minLeverage", json::Value("1")},
                                                        {"maxLeverage", json::Value("100.00")},
                                                        {"leverageStep", json::Value("0.01")}};
            out["unifiedMarginTrade"] = json::Value(true);
            out["fundingInterval"] = json::Value(480);
        }
        // Moved only now, after the branch above may have added the limit for post-only orders.
        out["lotSizeFilter"] = json::Value(std::move(lot));
        return json::Value(std::move(out));
    }

    ScriptedResponse instruments_page(const std::map<std::string, std::string>& query) {
        const std::string category = query.count("category") ? query.at("category") : "";
        // Filtered before paging, so that a cursor counts instruments of the asked category and
        // not positions in the whole list.
        std::vector<const BybitInstrument*> listed;
        for (const auto& in : instruments) {
            if (in.category != category) continue;
            if (query.count("symbol") && query.at("symbol") != in.symbol) continue;
            listed.push_back(&in);
        }
        std::size_t limit = instrument_page;
        if (query.count("limit")) limit = std::stoul(query.at("limit"));
        std::size_t start = page_start(query);
        json::Value::Array list;
        for (std::size_t i = start; i < listed.size() && list.size() < limit; ++i)
            list.push_back(instrument_json(*listed[i]));
        const std::size_t end = start + limit;
        // A cursor is given only when more follows: of 3 instruments read 2 at a time, the first
        // page gives "2" and the second none. The order and execution lists work otherwise and may
        // name an empty last page.
        std::string cursor = end < listed.size() ? std::to_string(end) : "";
        return bybit_envelope(json::Value::Object{{"category", json::Value(category)},
                                                  {"list", json::Value(std::move(list))},
                                                  {"nextPageCursor", json::Value(cursor)}});
    }

    // "/v5/order/realtime": the open orders, and asked by an id the recently ended ones too; `history`: the
    // order history ("/v5/order/history"), the ended orders alone.
    ScriptedResponse order_list(const std::map<std::string, std::string>& query, bool history) {
        std::size_t limit = query.count("limit") ? std::stoul(query.at("limit")) : 20;
        std::size_t start = page_start(query);
        json::Value::Array list;
        std::size_t index = 0;
        std::size_t next = 0;
        const std::string category = query.count("category") ? query.at("category") : "";
        const bool by_id = query.count("orderId") || query.count("orderLinkId");
        std::vector<const Order*> listed;
        // Open orders come first, ahead of any ended ones, and each part is listed oldest first.
        if (!history) {
            for (const auto& o : orders) listed.push_back(&o);
        }
        // Where the walk over the ended orders begins decides what is shown: at 0 for the history,
        // at recent_from for a question by id, and at the end, so with none of them, for a plain
        // question.
        for (std::size_t i = history ? 0 : (by_id ? recent_from : ended.size()); i < ended.size(); ++i) {
            listed.push_back(&ended[i]);
        }
        for (const Order* each : listed) {
            const Order& o = *each;
            // The span is compared with the time an order was created, not the time it ended, and
            // for the history only; the realtime list takes no notice of it.
            const bool match = o.account == account && o.category == category &&
                               (!query.count("symbol") || query.at("symbol") == o.symbol) &&
                               (!query.count("orderId") || query.at("orderId") == o.id) &&
                               (!query.count("orderLinkId") || query.at("orderLinkId") == o.link_id) &&
                               (!history || in_span(query, o.created_ms));
            if (!match) continue;
            // Counts matches alone, so the cursor stays right when orders of other accounts lie
            // between them.
            if (index++ < start) continue;
            if (list.size() == limit) break;
            list.push_back(order_json(o));
            // Remembers how many matches have been used up to the last record listed, which is
            // where the next page starts. The match that broke off the loop is not included.
            next = index;
        }
        // As with the fills, a full page gives a cursor even when nothing follows it. Since it is
        // a count, an order that leaves the list between two reads moves the later ones forward by
        // one.
        std::string cursor = list.size() == limit ? std::to_string(next) : "";
        name_twice(history ? "/v5/order/history" : "/v5/order/realtime", list, cursor, start);
        return bybit_envelope(json::Value::Object{{"category", json::Value(category)},
                                                  {"list", json::Value(std::move(list))},
                                                  {"nextPageCursor", json::Value(cursor)}});
    }

    // The shared frame of the batch requests: the action is called for each item that is not
    // refused and returns the order whose ids go into the answer.
    template <class Act>
    ScriptedResponse batch(const json::Value& body, Act&& act) {
        json::Value::Array list;
        json::Value::Array ext;
        const std::string category = scalar_text(body, "category");
        const json::Value* items = body.find("request");
        if (items != nullptr && items->if_array() != nullptr) {
            // Each item adds one entry to both lists, so the code at an index of "retExtInfo"
            // belongs to the order at the same index of "result"; leaving out a refused item would
            // shift all after it.
            for (const auto& item : *items->if_array()) {
                const std::string symbol = scalar_text(item, "symbol");
                const bool refused =
                    std::find(refused_symbols.begin(), refused_symbols.end(), symbol) != refused_symbols.end();
                // A refused item does not stop the others. It is answered with empty ids and code
                // 10001 inside an envelope that itself says 0, so a client has to read the codes
                // one by one.
                Order o = refused ? Order{} : act(item);
                if (refused) o.symbol = symbol;
                list.emplace_back(json::Value::Object{{"category", json::Value(category)},
                                                      {"symbol", json::Value(symbol)},
                                                      {"orderId", json::Value(o.id)},
                                                      {"orderLinkId", json::Value(o.link_id)},
                                                      {"createAt", json::Value("1684738540561")}});
                ext.emplace_back(json::Value::Object{{"code", json::Value(refused ? 10001 : 0)},
                                                     {"msg", json::Value(refused ? "symbol invalid" : "OK")}});
            }
        }
        return bybit_envelope(json::Value::Object{{"list", json::Value(std::move(list))}},
                              json::Value::Object{{"list", json::Value(std::move(ext))}});
    }

    // The result served on a GET path to the requesting account: its own when set, else the shared one, else the
    // category's own default.
    const std::string* result_of(const std::string& path, const std::string& category) const {
        // The pointer leads into one of the three maps and is good only while the caller holds the
        // lock.
        if (const auto own = account_results.find({account, path}); own != account_results.end()) return &own->second;
        if (const auto shared = results.find(path); shared != results.end()) return &shared->second;
        if (const auto own = category_results.find({path, category}); own != category_results.end()) {
            return &own->second;
        }
        return nullptr;
    }

    // The answer to `request`, held back first when its path is armed.
    ScriptedResponse answer(const RecordedRequest& request) {
        // The request has taken its full effect before the wait starts: a held placement answer
        // means that the order exists and has been pushed while the client still waits. The
        // state's mutex is free again by then, so other requests are served.
        ScriptedResponse response = answer_now(request);
        const std::string path = request.target.substr(0, request.target.find('?'));
        std::unique_lock lock(held_mutex);
        const auto armed = std::find(held_paths.begin(), held_paths.end(), path);
        if (armed == held_paths.end()) return response;
        // The arming is used up by one answer; a path armed twice holds two answers.
        held_paths.erase(armed);
        ++answers_held;
        // Taking the count before the wait means that only a release made from now on frees this
        // answer. One that came earlier does not, and a wake-up without a release goes back to
        // waiting.
        const std::size_t seen = releases;
        held_released.wait(lock, [&] { return releases > seen; });
        --answers_held;
        return response;
    }

    ScriptedResponse answer_now(const RecordedRequest& request) {
        std::lock_guard lock(mutex);
        const std::string path = request.target.substr(0, request.target.find('?'));
        // Market data is public: Bybit serves it to unsigned requests (the local trader has no key).
        const bool is_public = path.rfind("/v5/market/", 0) == 0 && header_of(request, "X-BAPI-API-KEY").empty();
        // Must be set before the helpers run, as they read the account from here. It is empty for
        // an unsigned market request.
        account = header_of(request, "X-BAPI-API-KEY");
        // A market request that names a key is checked like any other, so a client which signs it
        // wrongly does not pass unseen.
        if (!is_public && !signature_ok(request)) {
            ++refused;
            return error_envelope(10004, "error sign!");
        }
        // A failure planned for one account passes over the requests of others; one without an
        // account meets whoever asks first.
        const auto meant = [this](const BybitFailure& f) { return f.account.empty() || f.account == account; };
        // Checked again because an unsigned market request also gets this far, and planned fills
        // belong to an account that signed.
        if (signature_ok(request)) {
            for (auto planned = fills_on_request.begin(); planned != fills_on_request.end(); ++planned) {
                if (planned->path != path || planned->account != account) continue;
                // Copied before it is erased, since the fill needs its members afterwards.
                const FillOnRequest made = *planned;
                fills_on_request.erase(planned);
                // When the order is no longer open the plan is used up without effect.
                if (Order* open = open_order_of(made.account, made.order)) {
                    const Order filled = fill(*open, made.quantity, made.price);
                    if (order_pushes) order_pushes(filled.account, order_push(filled));
                    push_follow_ups();
                }
                // One request sets off at most one planned fill, and the erase has made the
                // iterator unusable, so the loop cannot go on.
                break;
            }
        }
        // Taken after the planned fills, so a test can have an order filled and the answer to that
        // same request fail.
        if (auto failure = failures.take(path, meant, counted_down<BybitFailure>)) {
            BybitFailure& f = *failure;
            // One reading of the clock for the answer's time and the reset it names, as Bybit's one answer has.
            const std::uint64_t answered_at = clock_ms();
            // With a raw body the envelope and its content type are left out, so a test can send
            // something that is not Bybit's JSON, with headers of its own.
            ScriptedResponse response =
                f.raw_body ? ScriptedResponse{} : refusal_at(answered_at, f.ret_code, f.ret_msg);
            response.close_without_answer = f.drop_connection;
            if (f.raw_body) response.body = *f.raw_body;
            response.status = f.status;
            for (auto& h : f.headers) response.headers.push_back(std::move(h));
            if (f.limit_resets_in) {
                // Added to the same reading that the envelope carries, so the difference a client
                // works out between the two is exactly the planned wait.
                const auto reset = static_cast<std::int64_t>(answered_at) + f.limit_resets_in->count();
                response.headers.emplace_back("X-Bapi-Limit-Reset-Timestamp", std::to_string(reset));
            }
            return response;
        }
        const auto query = query_of(request.target);
        // Other methods leave this null, and looking up a member in it then has to find nothing;
        // their parameters are in the query instead.
        const json::Value body = request.method == "POST" ? json_of(request.body) : json::Value();
        const std::string category = request.method == "POST"
                                         ? scalar_text(body, "category")
                                         : (query.count("category") ? query.at("category") : std::string());
        // Asked ahead of the other routes; a path outside copy trading comes back without an
        // answer.
        if (auto copy = copy_trade(path, body)) return std::move(*copy);
        if (path == "/v5/market/instruments-info") return instruments_page(query);
        if (path == "/v5/market/time") {
            // Bybit's time, in seconds and in nanoseconds, besides the envelope's own in milliseconds.
            const std::uint64_t now = clock_ms();
            // The three forms come from one reading. At 1700000000123 ms the seconds are
            // "1700000000" and the nanoseconds "1700000000123000000".
            return envelope_at(
                now,
                json::Value(json::Value::Object{{"timeSecond", json::Value(std::to_string(now / 1000))},
                                                {"timeNano", json::Value(std::to_string(now) + "000000")}}),
                json::Value::Object{});
        }
        if (path == "/v5/order/realtime" || path == "/v5/order/history")
            return order_list(query, path == "/v5/order/history");
        if (path == "/v5/execution/list") return execution_list(query);
        if (path == "/v5/order/create") {
            // The types are judged first, so a quantity sent as a number is refused for its type
            // and never reaches the limits, which would read it as text.
            if (auto refused = type_refusal(body)) return std::move(*refused);
            if (!known(scalar_text(body, "symbol"), category))
                return error_envelope(10001, "params error: symbol invalid");
            if (category == "spot") {
                if (auto refused = spot_refusal(body)) return std::move(*refused);
            }
            if (refuses_repeated_link_ids && link_id_taken(scalar_text(body, "orderLinkId"))) {
                return error_envelope(110072, "OrderLinkedID is duplicate");
            }
            // Erasing tells whether the account was armed and disarms it in the same step, so only
            // one placement is held. It comes after all refusals: a placement that would be
            // refused is not held back.
            if (holding.erase(account) > 0) {
                // No order is made yet and no number used, so the lists do not show it and a
                // client asking for its id finds nothing until it lands.
                held.push_back(HeldPlacement{body, category, account});
                return with_fault(bybit_envelope(json::Value::Object{}), AnswerFault::Late);
            }
            const Order placed = place(body, category);
            // Reported before the answer goes out, so a client can get the order's messages, even
            // the one of its fill, ahead of the placement's own answer.
            report_placed(placed);
            return bybit_envelope(ids(placed));
        }
        if (path == "/v5/order/amend" || path == "/v5/order/cancel") {
            Order* o = find_order(body);
            if (o == nullptr) return error_envelope(110001, "order not exists or too late to cancel");
            // The answer needs the ids after the order may have left the list, where the pointer
            // would no longer be good.
            Order copy = *o;
            if (path == "/v5/order/amend") {
                // What is not sent stays as it is; the order's new terms are pushed, as Bybit pushes an amendment.
                if (body.find("qty") != nullptr) o->qty = scalar_text(body, "qty");
                if (body.find("price") != nullptr) o->price = scalar_text(body, "price");
                // Only the time of change moves; the creation time stays, so the order keeps its
                // place in a span of the history.
                o->updated_ms = stamp();
                if (order_pushes) order_pushes(o->account, order_push(*o));
            } else {
                // A conditional order cancelled before its trigger ends Deactivated.
                const Order cancelled = end(copy, copy.status == "Untriggered" ? "Deactivated" : "Cancelled");
                if (order_pushes) order_pushes(cancelled.account, order_push(cancelled));
            }
            return bybit_envelope(ids(copy));
        }
        if (path == "/v5/order/cancel-all") {
            const std::string symbol = scalar_text(body, "symbol");
            const std::string base = scalar_text(body, "baseCoin");
            json::Value::Array list;
            std::vector<Order> cancelled;
            std::erase_if(orders, [&](const Order& o) {
                // Without a symbol the base coin is matched as the beginning of the symbol, so
                // "BTC" takes BTCUSDT. Without either, the empty beginning fits every symbol and
                // all orders of the category are cancelled.
                const bool named = symbol.empty() ? o.symbol.rfind(base, 0) == 0 : o.symbol == symbol;
                if (o.account != account || o.category != category || !named) return false;
                list.push_back(ids(o));
                // Ended by hand and not through end, because that function removes from the list
                // which is being walked here.
                ended.push_back(o);
                // As a cancel ends it: a conditional order before its trigger Deactivated, any other Cancelled.
                ended.back().status = o.status == "Untriggered" ? "Deactivated" : "Cancelled";
                ended.back().updated_ms = stamp();
                cancelled.push_back(ended.back());
                return true;
            });
            // Each pushed as its own cancel's would be.
            if (order_pushes) {
                for (const Order& o : cancelled) order_pushes(o.account, order_push(o));
            }
            return bybit_envelope(
                json::Value::Object{{"list", json::Value(std::move(list))}, {"success", json::Value("1")}});
        }
        if (path == "/v5/order/create-batch") {
            // All items are judged before the first is placed, so one item of a wrong type refuses
            // the batch as a whole and leaves no orders behind.
            if (const json::Value* items = body.find("request"); items != nullptr && items->if_array() != nullptr) {
                for (const json::Value& item : *items->if_array()) {
                    if (auto refused = type_refusal(item)) return std::move(*refused);
                }
            }
            // Placed without being reported, so a batch sends no messages, and a market order in
            // it stays open as New.
            return batch(body, [&](const json::Value& item) { return place(item, category); });
        }
        if (path == "/v5/order/amend-batch" || path == "/v5/order/cancel-batch") {
            const bool cancel = path == "/v5/order/cancel-batch";
            return batch(body, [&](const json::Value& item) {
                Order* o = find_order(item);
                if (o == nullptr) return Order{};
                Order copy = *o;
                if (cancel) {
                    // The copy taken above goes in and is also what is answered, as the pointer is
                    // no longer good once the order has left the list.
                    end(copy, "Cancelled");
                } else {
                    o->qty = scalar_text(item, "qty");
                    o->price = scalar_text(item, "price");
                }
                return copy;
            });
        }
        if (const auto* result = result_of(path, category)) {
            // The set text goes in unparsed, and this answer has neither "retExtInfo" nor "time",
            // so a client must not count on finding them in each envelope.
            if (path == "/v5/account/info") {
                ScriptedResponse response;
                response.headers = {{"Content-Type", "application/json"}};
                response.body = R"({"retCode":0,"retMsg":"OK","result":)" + *result + "}";
                return response;
            }
            if (path == "/v5/account/wallet-balance") return bybit_envelope(wallet_answer(json_of(*result), query));
            return bybit_envelope(json_of(*result));
        }
        // A path that nothing was set for gets a bare 404 without an envelope, which shows a
        // missing set-up apart from Bybit's own refusals.
        ScriptedResponse missing;
        missing.status = 404;
        return missing;
    }
};

BybitStandIn::BybitStandIn(const TestCa& ca, std::string api_key, std::string api_secret)
    : ScriptedRestStandIn(ca), state_(std::make_shared<State>()) {
    // The key is copied here first because the next line moves it into the map of accounts.
    state_->api_key = api_key;
    state_->accounts.emplace(std::move(api_key), std::move(api_secret));
    state_->instruments = default_instruments();
    // Each category's positions in its own record: a linear BTCUSDT, an inverse BTCUSD counted in USD contracts
    // with its value in BTC (as the documented inverse answer), no option position.
    const std::string positions = "/v5/position/list";
    // Put in the place that is asked last, so that a test's own result for the path, shared or for
    // one account, takes precedence over it.
    state_->category_results[{positions, "linear"}] =
        R"({"category":"linear","nextPageCursor":"","list":[{"positionIdx":0,"tradeMode":0,"riskId":1,)"
        R"("riskLimitValue":"2000000","symbol":"BTCUSDT","side":"Buy","size":"0.5","avgPrice":"30000",)"
        R"("positionValue":"15000","autoAddMargin":0,"positionStatus":"Normal","leverage":"10",)"
        R"("markPrice":"30100","liqPrice":"","bustPrice":"0.00","positionIM":"1500","positionMM":"75",)"
        R"("tpslMode":"Full","takeProfit":"0.00","stopLoss":"0.00","trailingStop":"0.00",)"
        R"("unrealisedPnl":"50","cumRealisedPnl":"0","createdTime":"1676538056258","updatedTime":"1697673600012"}]})";
    // The figures fit together as an inverse position's do: 300 contracts of 1 USD over the
    // average price of 27464.50441675 give the value of 0.01092319 BTC.
    state_->category_results[{positions, "inverse"}] =
        R"({"category":"inverse","nextPageCursor":"","list":[{"positionIdx":0,"tradeMode":0,"riskId":1,)"
        R"("riskLimitValue":"150","symbol":"BTCUSD","side":"Sell","size":"300","avgPrice":"27464.50441675",)"
        R"("positionValue":"0.01092319","autoAddMargin":1,"positionStatus":"Normal","leverage":"10",)"
        R"("markPrice":"28224.50","liqPrice":"","bustPrice":"999999.00","positionIM":"0.00010923",)"
        R"("positionMM":"0.0000015","tpslMode":"Full","takeProfit":"0.00","stopLoss":"0.00","trailingStop":"0.00",)"
        R"("unrealisedPnl":"-0.00029413","cumRealisedPnl":"-0.00096902","createdTime":"1676538056258",)"
        R"("updatedTime":"1697673600012"}]})";
    state_->category_results[{positions, "option"}] = R"({"category":"option","nextPageCursor":"","list":[]})";
    // Every account's coins: USDT for the linear, option and spot markets, and BTC, which BTCUSD is settled in.
    state_->results["/v5/account/wallet-balance"] =
        R"({"list":[{"accountType":"UNIFIED","accountIMRate":"0","accountMMRate":"0","totalEquity":"20100",)"
        R"("totalWalletBalance":"20100","totalMarginBalance":"20100","totalAvailableBalance":"20090",)"
        R"("totalPerpUPL":"0","totalInitialMargin":"1","totalMaintenanceMargin":"0.5","coin":[{"coin":"USDT",)"
        R"("equity":"100","usdValue":"100","walletBalance":"100","availableToWithdraw":"90","borrowAmount":"",)"
        R"("availableToBorrow":"","accruedInterest":"0","totalOrderIM":"0","totalPositionIM":"0",)"
        R"("totalPositionMM":"0","unrealisedPnl":"0","cumRealisedPnl":"0","bonus":"0","locked":"0",)"
        R"("marginCollateral":true,"collateralSwitch":true},{"coin":"BTC","equity":"1","usdValue":"20000",)"
        R"("walletBalance":"1","availableToWithdraw":"0.9","borrowAmount":"","availableToBorrow":"",)"
        R"("accruedInterest":"0","totalOrderIM":"0","totalPositionIM":"0","totalPositionMM":"0",)"
        R"("unrealisedPnl":"0","cumRealisedPnl":"0","bonus":"0","locked":"0","marginCollateral":true,)"
        R"("collateralSwitch":true}]}]})";
    // This and the following results are answered as they stand whatever the query asks for: a fee
    // request for another symbol still gets the one of BTCUSDT.
    state_->results["/v5/account/fee-rate"] =
        R"({"category":"linear","list":[{"symbol":"BTCUSDT","takerFeeRate":"0.0006","makerFeeRate":"0.0001"}]})";
    state_->results["/v5/account/info"] =
        R"({"unifiedMarginStatus":4,"marginMode":"REGULAR_MARGIN","dcpStatus":"OFF","timeWindow":10,)"
        R"("smpGroup":0,"isMasterTrader":false,"updatedTime":"1697078946000"})";
    state_->results["/v5/market/tickers"] =
        R"({"category":"linear","list":[{"symbol":"BTCUSDT","lastPrice":"37000","indexPrice":"37010.2",)"
        R"("markPrice":"37000.5","prevPrice24h":"36000","price24hPcnt":"0.02","highPrice24h":"37500",)"
        R"("lowPrice24h":"35900","prevPrice1h":"36900","openInterest":"100","openInterestValue":"3700000",)"
        R"("turnover24h":"1000","volume24h":"10","fundingRate":"0.0001","nextFundingTime":"1700006400000",)"
        R"("predictedDeliveryPrice":"","basisRate":"","deliveryFeeRate":"","deliveryTime":"0","basis":"",)"
        R"("ask1Size":"1","bid1Price":"36999.9","ask1Price":"37000","bid1Size":"2"}]})";
    state_->results["/contract/v3/private/copytrading/position/list"] =
        R"({"list":[{"positionIdx":"0","positionValue":"3000","symbol":"BTCUSDT","side":"Buy","size":"0.1",)"
        R"("markPrice":"30100","entryPrice":"30000","leverage":"10","isIsolated":false,"positionMargin":"300",)"
        R"("occClosingFee":"1.8","occFundingFee":"0","freeQty":"0.1","cumRealisedPnl":"-1.5",)"
        R"("createdTime":"1676538056258","updatedTime":"1697673600012","liqPrice":"","bustPrice":""}]})";
    // The wallet balance is written "1,000.5" with a separator for the thousands, so a client that
    // reads it as a plain number has to deal with the comma.
    state_->results["/contract/v3/private/copytrading/wallet/balance"] =
        R"({"availableBalance":"90","usedMargin":"10","orderMargin":"0","positionMargin":"10",)"
        R"("walletBalance":"1,000.5","realisedPnl":"0","unrealisedPnl":"0","cumRealisedPnl":"0","equity":"100",)"
        R"("coin":"USDT"})";
    // Last, so that the state is complete before a request can reach it.
    answer_with(state_);
}

BybitStandIn::~BybitStandIn() {
    // No answer is left waiting on the server's thread, which the server joins as it ends.
    {
        // The paths are disarmed first, so an answer that arrives after the release below is not
        // held again with nobody left to free it.
        std::lock_guard lock(state_->held_mutex);
        state_->held_paths.clear();
    }
    // Called after the block has ended, because it takes the same mutex itself.
    release_held_answers();
}

void BybitStandIn::list_twice(std::string path, ListedTwice how) {
    std::lock_guard lock(state_->mutex);
    // Setting a path again before it was used replaces the way it repeats; it does not add a
    // second repetition.
    state_->listed_twice[std::move(path)] = how;
}

void BybitStandIn::set_clock_offset(std::chrono::milliseconds offset) {
    std::lock_guard lock(state_->mutex);
    state_->clock_offset_ms = offset.count();
    state_->last_stamp = 0;  // a clock set back stamps from its new time on
}

// Reads the atomic offset without the lock, so a push callback may call it although the mutex is
// held at that time.
std::uint64_t BybitStandIn::clock_millis() const { return state_->clock_ms(); }

std::vector<BybitInstrument> BybitStandIn::default_instruments() {
    // BTCUSDT and ETHUSDT stand here twice, the second time as spot instruments with limits of
    // their own, so a lookup by symbol alone would not be enough.
    return {
        {"BTCUSDT", "BTC", "USDT", "0.001", "100", "0.10"},
        {"ETHUSDT", "ETH", "USDT", "0.01", "1000", "0.01"},
        {"BTCUSD", "BTC", "USD", "1", "1000000", "0.50", "inverse"},
        {"ETHUSD", "ETH", "USD", "1", "1000000", "0.05", "inverse"},
        {"BTC-30DEC22-20000-C", "BTC", "USDC", "0.01", "100", "5", "option", "Call"},
        {"BTC-30DEC22-20000-P", "BTC", "USDC", "0.01", "100", "5", "option", "Put"},
        {"BTCUSDT", "BTC", "USDT", "0.000048", "71.73956243", "0.01", "spot"},
        {"ETHUSDT", "ETH", "USDT", "0.0001", "1000", "0.01", "spot"},
    };
}

// Replaces the whole list. Orders that are already open stay, but new ones in a symbol no longer
// listed are refused.
void BybitStandIn::set_instruments(std::vector<BybitInstrument> instruments, std::size_t page_size) {
    std::lock_guard lock(state_->mutex);
    state_->instruments = std::move(instruments);
    state_->instrument_page = page_size;
}

void BybitStandIn::list_instrument(BybitInstrument instrument) {
    std::lock_guard lock(state_->mutex);
    // Added at the end, and a lookup takes the first match, so an instrument already listed under
    // the same symbol and category stays the one that counts.
    state_->instruments.push_back(std::move(instrument));
}

void BybitStandIn::add_account(std::string api_key, std::string api_secret) {
    std::lock_guard lock(state_->mutex);
    // Adding a key that is already known replaces its secret, and requests signed with the earlier
    // one are refused from then on.
    state_->accounts[std::move(api_key)] = std::move(api_secret);
}

// The account is dropped on the way, so the orders of all accounts reach the one callback; a test
// that tells accounts apart uses the other form.
void BybitStandIn::report_orders(std::function<void(std::string)> pushes, std::string fill_price) {
    report_account_orders(
        [pushes = std::move(pushes)](const std::string&, std::string message) { pushes(std::move(message)); },
        std::move(fill_price));
}

void BybitStandIn::report_account_orders(std::function<void(const std::string&, std::string)> pushes,
                                         std::string fill_price) {
    std::lock_guard lock(state_->mutex);
    // Setting the callback also turns on the filling of market orders, which report_placed skips
    // without one.
    state_->order_pushes = std::move(pushes);
    state_->fill_price = std::move(fill_price);
}

void BybitStandIn::report_executions(std::function<void(const std::string& api_key, std::string message)> pushes) {
    std::lock_guard lock(state_->mutex);
    // Works without a callback for orders: fills that a test makes with trade are then reported as
    // executions alone.
    state_->execution_pushes = std::move(pushes);
}

void BybitStandIn::set_result(std::string path, std::string result_json) {
    std::lock_guard lock(state_->mutex);
    // Hides the defaults of all categories for the path, so a positions result set here is
    // answered to linear, inverse and option questions alike.
    state_->results[std::move(path)] = std::move(result_json);
}

void BybitStandIn::set_account_result(std::string api_key, std::string path, std::string result_json) {
    std::lock_guard lock(state_->mutex);
    state_->account_results[{std::move(api_key), std::move(path)}] = std::move(result_json);
}

void BybitStandIn::set_equity(const std::string& api_key, const std::string& coin, const std::string& amount) {
    // Changes the JSON of the wallet that the account is served now and stores the outcome as its
    // own, so the figures of the other accounts stay as they were.
    std::lock_guard lock(state_->mutex);
    const std::pair<std::string, std::string> own{api_key, "/v5/account/wallet-balance"};
    const auto set = state_->account_results.find(own);
    // An account without a wallet of its own starts from a copy of the shared one. Once it has its
    // own, a later set_result for the wallet no longer reaches it.
    json::Value wallet = json_of(set != state_->account_results.end() ? set->second : state_->results[own.second]);
    // A wallet text that is no object is replaced by an empty one, so that the coin can still be
    // set.
    if (wallet.if_object() == nullptr) wallet = json::Value(json::Value::Object{{"list", json::Value::Array{}}});
    json::Value::Array* accounts = wallet.if_object() ? (*wallet.if_object())["list"].if_array() : nullptr;
    if (accounts == nullptr) return;
    // A wallet with no account gets a unified one, which the lines below then take as the first.
    if (accounts->empty()) accounts->emplace_back(json::Value::Object{{"accountType", json::Value("UNIFIED")}});
    json::Value& account = accounts->front();
    json::Value& listed = (*account.if_object())["coin"];
    if (listed.if_array() == nullptr) listed = json::Value(json::Value::Array{});
    auto& coins = *listed.if_array();
    const auto held = std::ranges::find(coins, coin, [](const json::Value& c) { return scalar_text(c, "coin"); });
    // A coin not held yet is added with the whole amount available. For one already there the
    // three figures are overwritten and its other members stay; the totals of the account are not
    // worked out anew in either case.
    if (held == coins.end()) {
        coins.push_back(wallet_coin(coin, amount, amount));
    } else if (auto* entry = held->if_object()) {
        for (const char* figure : {"equity", "walletBalance", "availableToWithdraw"})
            (*entry)[figure] = json::Value(amount);
    }
    state_->account_results[own] = json::to_string(wallet);
}

void BybitStandIn::refuse_batch_symbol(std::string symbol) {
    std::lock_guard lock(state_->mutex);
    state_->refused_symbols.push_back(std::move(symbol));
}

// The orders go straight into the list, without a check of the symbol and without a message, so
// they look like orders placed before the test began.
void BybitStandIn::add_open_orders(std::string_view symbol, std::size_t count, std::string_view category,
                                   std::string_view link_id_prefix) {
    std::lock_guard lock(state_->mutex);
    for (std::size_t i = 0; i < count; ++i) {
        State::Order o;
        o.id = "order-" + std::to_string(state_->next_id++);
        // Numbered from 1: the prefix "c" and a count of 2 give "c1" and "c2". Without a prefix
        // the orders have no client order id.
        if (!link_id_prefix.empty()) o.link_id = std::string(link_id_prefix) + std::to_string(i + 1);
        o.symbol = std::string(symbol);
        o.price = "100";
        o.qty = "1";
        o.category = std::string(category);
        o.account = state_->api_key;
        // Each gets a stamp of its own, so their creation times rise in the order they were added.
        o.created_ms = o.updated_ms = state_->stamp();
        state_->orders.push_back(std::move(o));
    }
}

std::string BybitStandIn::add_copy_trade_order(std::string_view symbol, std::string_view side, std::string_view qty,
                                               std::string_view status) {
    std::lock_guard lock(state_->mutex);
    State::Order o;
    o.id = "order-" + std::to_string(state_->next_id++);
    o.symbol = std::string(symbol);
    o.side = std::string(side);
    o.type = "Market";
    o.price = "30000";
    o.qty = std::string(qty);
    o.category = "copytrade";
    o.copy_status = std::string(status);
    o.account = state_->api_key;
    // Copied and not moved, since the id is still needed for the return below.
    state_->orders.push_back(o);
    return o.id;
}

std::size_t BybitStandIn::copy_trade_order_count() const {
    std::lock_guard lock(state_->mutex);
    // Counts the orders of all accounts; those closed or cancelled are gone from the list and so
    // not included.
    return static_cast<std::size_t>(std::count_if(state_->orders.begin(), state_->orders.end(),
                                                  [](const State::Order& o) { return o.category == "copytrade"; }));
}

void BybitStandIn::forget_ended_orders(bool history_too) {
    std::lock_guard lock(state_->mutex);
    // Cleared before the index is taken, which makes it 0 then. Otherwise the index moves to the
    // end of the list: the orders ended so far can no longer be found by id in the realtime answer
    // but stay in the history.
    if (history_too) state_->ended.clear();
    state_->recent_from = state_->ended.size();
}

void BybitStandIn::refuse_repeated_client_order_ids() {
    std::lock_guard lock(state_->mutex);
    state_->refuses_repeated_link_ids = true;
}

void BybitStandIn::hold_next_placement(std::string api_key) {
    std::lock_guard lock(state_->mutex);
    // The accounts form a set, so asking twice before a placement arrives still holds only one.
    state_->holding.insert(std::move(api_key));
}

std::size_t BybitStandIn::land_held_placements() {
    std::lock_guard lock(state_->mutex);
    // The list is taken out whole at the start, so each held placement is dealt with once, whether
    // it lands or is refused.
    const std::vector<State::HeldPlacement> landing = std::exchange(state_->held, {});
    std::size_t landed = 0;
    for (const auto& placement : landing) {
        // The client order id check and the placement both go by the current account, which here
        // is not that of a request and so has to be set by hand.
        state_->account = placement.account;
        if (state_->refuses_repeated_link_ids && state_->link_id_taken(scalar_text(placement.body, "orderLinkId"))) {
            continue;  // an order of its client order id was placed meanwhile: this one is refused
        }
        // The order gets its number and its time now, not when its request came, so it counts as
        // younger than orders placed in between.
        state_->report_placed(state_->place(placement.body, placement.category));
        ++landed;
    }
    return landed;
}

std::optional<std::string> BybitStandIn::place_order_of(const std::string& api_key, const std::string& body_json) {
    std::lock_guard lock(state_->mutex);
    const json::Value body = json_of(body_json);
    const std::string category = scalar_text(body, "category");
    // Only the symbol is checked here. The types, the spot limits and repeated client order ids
    // are not looked at, nor is a signature, as the call comes from the test itself.
    if (!state_->known(scalar_text(body, "symbol"), category)) return std::nullopt;
    state_->account = api_key;
    const State::Order placed = state_->place(body, category);
    // Reported after the placement, so a market order may already be filled when its id is
    // returned.
    state_->report_placed(placed);
    return placed.id;
}

bool BybitStandIn::trade(const std::string& api_key, const std::string& order, const std::string& quantity,
                         const std::string& price) {
    std::lock_guard lock(state_->mutex);
    // The order may be named by either of its ids; one that has ended or belongs to another
    // account gives false.
    State::Order* open = state_->open_order_of(api_key, order);
    if (open == nullptr) return false;
    const State::Order filled = state_->fill(*open, quantity, price);
    // The returned order is used and not the pointer, since a whole fill has taken the order out
    // of the list the pointer led into.
    if (state_->order_pushes) state_->order_pushes(filled.account, state_->order_push(filled));
    state_->push_follow_ups();
    return true;
}

void BybitStandIn::trade_on_next_request(std::string path, std::string api_key, std::string order, std::string quantity,
                                         std::string price) {
    std::lock_guard lock(state_->mutex);
    // Several plans may wait for one path; each matching request takes the oldest of its account.
    state_->fills_on_request.push_back(
        {std::move(path), std::move(api_key), std::move(order), std::move(quantity), std::move(price)});
}

void BybitStandIn::hold_next_answer(std::string path) {
    // Goes by the mutex for held answers, so it can be called while another request is being
    // worked on under the state's mutex.
    std::lock_guard lock(state_->held_mutex);
    state_->held_paths.push_back(std::move(path));
}

std::size_t BybitStandIn::answers_held() const {
    std::lock_guard lock(state_->held_mutex);
    // Lets a test wait until an answer is really being held before it goes on, as arming a path
    // alone does not tell whether the request has come.
    return state_->answers_held;
}

void BybitStandIn::release_held_answers() {
    {
        std::lock_guard lock(state_->held_mutex);
        // Raised under the lock, so an answer about to wait either sees the new count or is
        // already waiting and gets the notification. One release frees all answers that are
        // waiting, whatever their paths.
        ++state_->releases;
    }
    state_->held_released.notify_all();
}

void BybitStandIn::clear_orders() {
    std::lock_guard lock(state_->mutex);
    state_->orders.clear();
    state_->ended.clear();
    state_->executions.clear();
    // Goes back with the list it points into. The counter for ids is left alone, so orders placed
    // later do not repeat earlier ids.
    state_->recent_from = 0;
}

// Counts the open orders of all accounts and categories together, with the copy-trading orders and
// the untriggered exits among them.
std::size_t BybitStandIn::open_order_count() const {
    std::lock_guard lock(state_->mutex);
    return state_->orders.size();
}

}  // namespace support
