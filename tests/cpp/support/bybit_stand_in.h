#pragma once

// A local Bybit v5 REST stand-in on loopback HTTPS (certificate from a TestCa). It checks every request's
// signature with its own implementation of Bybit's recipe (HMAC-SHA256 over timestamp + key + receive window +
// query or body, lower-case hex), answering retCode 10004 when it does not match, and serves the linear,
// inverse, option and spot markets by "category": instruments (paged by "limit"/"cursor"), orders (create, amend,
// cancel, cancel-all, batches, realtime query paged by "limit"/"cursor", order history by the span of their creation
// times), fills ("/v5/execution/list", by the span of their times, newest first; a spot fill's fee as Bybit takes it,
// 0.1% of a buy's quantity in the coin bought, of a sell's value in the quote coin), positions, wallet balance, fee
// rate, account information, tickers and Bybit's time ("/v5/market/time"), for one or more accounts (each API key its
// own secret, open orders and, where set, its own GET results); and a copy-trading account on the contract v3
// copy-trading paths (symbol list from the linear instruments, order list, create, close, cancel, positions, balance).
// Any path can be made to answer a correctly signed request once with a failure (an error code, an HTTP status, a raw
// body, or a connection dropped after the request was read).

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/rest_stand_in.h"
#include "support/test_ca.h"

namespace support {

struct BybitInstrument {
    std::string symbol;  // BTCUSDT, BTCUSD, BTC-30DEC22-20000-C
    std::string base;
    std::string quote;
    std::string min_qty = "0.001";
    std::string max_qty = "100";
    std::string tick_size = "0.10";
    std::string category = "linear";
    std::string options_type = "Call";            // options only
    std::string delivery_time = "1672387200000";  // options only
    // spot only: the order-amount limits (quote currency) and the two precisions
    std::string min_amt = "1";
    std::string max_amt = "2000000";
    std::string base_precision = "0.000001";
    std::string quote_precision = "0.00000001";
};

// One answer to give instead of the normal one.
struct BybitFailure {
    unsigned status = 200;
    std::int64_t ret_code = 0;  // with status 200: the envelope's code
    std::string ret_msg;
    std::vector<std::pair<std::string, std::string>> headers;
    // Bybit's rate-limit reset ("X-Bapi-Limit-Reset-Timestamp"), this long after the answer is made (a reset in
    // the future; one already past when negative).
    std::optional<std::chrono::milliseconds> limit_resets_in;
    std::optional<std::string> raw_body;  // sent as it is, replacing the envelope
    bool drop_connection = false;         // the request is read, then the connection closed without an answer
    std::size_t after = 0;                // this many requests on the path are answered normally first
    std::string account;                  // only a request of this API key is answered so (empty: any)
};

// How a list answer names a record twice (BybitStandIn::list_twice).
enum class ListedTwice { InOneAnswer, AcrossPages };

// `fail_next(path, failure)`: the next correctly signed request on `path` that the failure applies to gets it;
// `refused_requests()`: the requests whose signature did not match.
class BybitStandIn : public ScriptedRestStandIn<BybitFailure> {
public:
    BybitStandIn(const TestCa& ca, std::string api_key, std::string api_secret);
    ~BybitStandIn();

    // The instrument list of every category (by default BTCUSDT and ETHUSDT linear, BTCUSD and ETHUSD inverse,
    // BTC-30DEC22-20000-C and -P options, BTCUSDT and ETHUSDT spot); `page_size` is the default page when a request
    // names no "limit".
    void set_instruments(std::vector<BybitInstrument> instruments, std::size_t page_size = 500);
    // The instruments listed until set_instruments.
    static std::vector<BybitInstrument> default_instruments();
    // Lists one more instrument from now on (one listed after a client was built), after the others.
    void list_instrument(BybitInstrument instrument);
    // Another account: requests signed with `api_secret` under `api_key` see only that account's orders. The
    // account given to the constructor is the one whose orders `add_open_orders` and the copy-trading calls add.
    void add_account(std::string api_key, std::string api_secret);

    // Reports every order placed ("/v5/order/create"), amended ("/v5/order/amend": its new terms) or cancelled
    // ("/v5/order/cancel", each order of "/v5/order/cancel-all") as the private stream's order messages, handed to
    // `pushes` (e.g. BybitPrivateStandIn::push):
    // New, then for a market order Filled at once at `fill_price` (it is then no open order any more); Cancelled (an
    // untriggered conditional order: Deactivated). A placement whose members are not of their documented JSON types is
    // refused (10001). A spot placement is refused outside the instrument's limits as Bybit refuses it (170140 below,
    // 170136 above them); a spot market buy's "qty" is an amount of the quote coin (of the base coin with "marketUnit"
    // "baseCoin"), which buys what it buys at `fill_price` cut to the base precision, its "leavesQty" and "leavesValue"
    // what is left of the amount (nothing once it buys no step more), and a spot order's "lastPriceOnCreated" is
    // `fill_price`. An order placed with a "takeProfit" or "stopLoss" makes its exits as Bybit does once it has filled:
    // orders of their own (their own ids, an empty "orderLinkId", "stopOrderType" PartialTakeProfit or PartialStopLoss
    // with "tpslMode" Partial, TakeProfit or StopLoss otherwise, "parentOrderLinkId" the filled order's client order
    // id), reduce-only market orders of its quantity on the other side, pushed Untriggered after the fill and listed
    // among the open orders; `trade` fills one, whole or in parts (and deactivates the other once it has filled whole).
    void report_orders(std::function<void(std::string)> pushes, std::string fill_price = "27000");
    // The same, with the API key of the account each message belongs to.
    void report_account_orders(std::function<void(const std::string& api_key, std::string message)> pushes,
                               std::string fill_price = "27000");
    // Reports every fill (a market order's at its placement, `trade`'s) as the private stream's execution message
    // too, with the API key of its account, handed to `pushes` before the order message of the fill.
    void report_executions(std::function<void(const std::string& api_key, std::string message)> pushes);
    // Replaces the "result" object served on a GET path ("/v5/position/list", "/v5/account/wallet-balance",
    // "/v5/account/fee-rate", "/v5/account/info", "/v5/market/tickers"), whatever the category asked. Until then
    // "/v5/position/list" answers each category its own record: a linear BTCUSDT long of 0.5, an inverse BTCUSD short
    // of 300 USD contracts (the documented inverse answer's figures), no option position.
    void set_result(std::string path, std::string result_json);
    // The same for one account only (served to it instead of the shared result).
    void set_account_result(std::string api_key, std::string path, std::string result_json);
    // The account's wallet ("/v5/account/wallet-balance") holds `amount` of `coin` (its equity, wallet balance and
    // what it can withdraw), its other coins as they were. Every account holds 100 USDT (90 to withdraw) and 1 BTC
    // (0.9) until then; a wallet answer lists the coins the "coin" query names (one not held at zero), or without
    // one the coins that hold something, as Bybit answers it.
    void set_equity(const std::string& api_key, const std::string& coin, const std::string& amount);
    // Batch entries whose "symbol" is this one are refused in "retExtInfo" (code 10001).
    void refuse_batch_symbol(std::string symbol);
    // Open orders placed directly (as if made elsewhere): `count` limit orders of `symbol`.
    // `link_id_prefix`: their client order ids are it and their number from 1 ("mine-1", ...); none without it.
    void add_open_orders(std::string_view symbol, std::size_t count, std::string_view category = "linear",
                         std::string_view link_id_prefix = {});

    // A copy-trading order (contract v3 copy-trading paths) of `status` ("OpenOrderFilled", "New", ...); its id.
    std::string add_copy_trade_order(std::string_view symbol, std::string_view side, std::string_view qty,
                                     std::string_view status = "OpenOrderFilled");
    std::size_t copy_trade_order_count() const;
    // Forgets every order (of every market).
    void clear_orders();
    // An order that ended (filled, cancelled) stays listed: in the order history ("/v5/order/history"), and for a
    // while among the orders ("/v5/order/realtime") when asked by its id, as Bybit lists its recent orders. From
    // now on the orders ended so far are no recent orders any more, and with `history_too` in no history either.
    void forget_ended_orders(bool history_too = false);
    // An order placed on the account `api_key` as if by another program or by hand: `body_json` as a placement's
    // body ("category", "symbol", "side", "orderType", "qty", "price", "orderLinkId", "reduceOnly", ...), reported
    // as any placement; its id, or none for a symbol the category does not list.
    std::optional<std::string> place_order_of(const std::string& api_key, const std::string& body_json);
    // The account's open order `order` (its id or client order id) fills `quantity` at `price`: it is then
    // PartiallyFilled, or Filled once it has filled its quantity (priced at the average of its fills), the fill is
    // listed among the executions ("/v5/execution/list"), and the order message is pushed. False for an order that
    // is not open.
    bool trade(const std::string& api_key, const std::string& order, const std::string& quantity,
               const std::string& price);

    // When the account's next request on `path` arrives, its open `order` fills `quantity` at `price` (as `trade`
    // does) before the request is answered: a fill between two queries of a client.
    void trade_on_next_request(std::string path, std::string api_key, std::string order, std::string quantity,
                               std::string price);
    // The next answer on `path` is made as usual, then held back until `release_held_answers`; `answers_held`: how
    // many are waiting now. The account's orders can change meanwhile: the answer tells what was before.
    void hold_next_answer(std::string path);
    std::size_t answers_held() const;
    void release_held_answers();

    // From now on a placement whose "orderLinkId" an order of the account, open or ended, already has is refused as
    // Bybit refuses it (110072 "OrderLinkedID is duplicate"), one held back as it lands too.
    void refuse_repeated_client_order_ids();
    // The next placement of the account `api_key` is held back: not acted on, and never answered (its client gives
    // up), until `land_held_placements` places it (reported as any other placement); how many landed.
    void hold_next_placement(std::string api_key);
    std::size_t land_held_placements();

    std::size_t open_order_count() const;

    // The next answer on the list `path` ("/v5/execution/list", "/v5/order/realtime", "/v5/order/history") names its
    // first record twice, at its end (InOneAnswer); or its last record again at the head of the next page, which it
    // announces (AcrossPages), as when the boundary moved between the two reads.
    void list_twice(std::string path, ListedTwice how);

    // The stand-in's clock runs this far ahead of the machine's (behind when negative): every time it tells, its
    // answers' "time", its orders' and fills' times, its pushes' and its rate limits' resets, is on that clock.
    void set_clock_offset(std::chrono::milliseconds offset);
    // That clock now, in milliseconds since the epoch: the time it stamps a change made now with.
    std::uint64_t clock_millis() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// Bybit's signature of one request: lower-case hex HMAC-SHA256 of timestamp + key + recv window + payload.
std::string bybit_signature(std::string_view secret, std::string_view timestamp, std::string_view api_key,
                            std::string_view recv_window, std::string_view payload);

}  // namespace support
