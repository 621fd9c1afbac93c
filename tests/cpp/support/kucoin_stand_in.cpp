/*
 * Two HTTPS servers, one for spot and margin and one for futures, answer from a single State under
 * a single mutex. On either host a request meets a scripted failure first, then the check of its
 * signed headers, then the refusal of a DELETE with a body, and at last the routes. Placements
 * append to the spot or the futures order list, cancellations erase from it, and the open-order
 * pages are cut from what is left. Recorded fixtures supply the shape of most answers, with the
 * members of the stored orders laid over them.
 */
#include "support/kucoin_stand_in.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>

#include "platform/json/json.h"
#include "support/fixtures.h"
#include "support/request_parts.h"
#include "support/text_codes.h"

namespace support {

namespace json = platform::json;

namespace {

ScriptedResponse success(json::Value data) {
    // The code is text, not a number, and stands beside "data"; a refusal carries "msg" in its
    // place.
    json::Value::Object body{{"code", json::Value("200000")}, {"data", std::move(data)}};
    return json_answer(json::to_string(json::Value(std::move(body))));
}

ScriptedResponse refusal(unsigned status, std::string_view code, std::string_view msg) {
    // The HTTP status and the code in the body are set apart from each other, so a client can be
    // tested on either.
    json::Value::Object body{{"code", json::Value(std::string(code))}, {"msg", json::Value(std::string(msg))}};
    return json_answer(json::to_string(json::Value(std::move(body))), status);
}

// The recorded symbol list with ETH-USDT beside BTC-USDT.
json::Value symbol_list() {
    json::Value recorded = fixture_json("kucoin/spot/market/symbols.response.json");
    json::Value::Object* body = recorded.if_object();
    // The empty iterator merely gives `found` a value when there is no body; the test below looks
    // at `body` first and then does not use it.
    const auto found = body != nullptr ? body->find("data") : json::Value::Object::iterator();
    if (body == nullptr || found == body->end() || found->second.if_array() == nullptr ||
        found->second.if_array()->empty()) {
        // A fixture without symbols gives an empty list, which is still served as a success.
        return json::Value::Array{};
    }
    json::Value* data = &found->second;
    // A full copy, so members not named below keep their recorded values, and growing the array
    // later cannot disturb it.
    json::Value eth = data->if_array()->front();
    if (auto* object = eth.if_object()) {
        (*object)["symbol"] = json::Value("ETH-USDT");
        (*object)["name"] = json::Value("ETH-USDT");
        (*object)["baseCurrency"] = json::Value("ETH");
        (*object)["baseMinSize"] = json::Value("0.0001");
        (*object)["baseIncrement"] = json::Value("0.0001");
        (*object)["priceIncrement"] = json::Value("0.01");
    }
    data->if_array()->push_back(std::move(eth));
    // `data` points into the local `recorded`, so the array is moved out before that goes away.
    return std::move(*data);
}

// The recorded contract with `changes` laid over it.
json::Value contract_like(const json::Value& recorded, const json::Value::Object& changes) {
    // Changes a copy, so the same recorded contract can serve as the base of the next one. Members
    // that `changes` does not name stay as recorded, and new ones are added.
    json::Value contract = recorded;
    if (auto* object = contract.if_object()) {
        for (const auto& [key, value] : changes) (*object)[key] = value;
    }
    return contract;
}

// The recorded XBTUSDTM made into another contract: `base`/`quote`, coin-margined (settled in `base`) or not, dated
// (expiring at `expiry`, in milliseconds) or perpetual.
json::Value contract_of(const json::Value& xbt, std::string symbol, std::string base, std::string quote,
                        bool coin_margined, std::optional<std::int64_t> expiry) {
    // Copied out before `base` and `quote` are moved into the list below. For ETHUSDM, with base
    // ETH, quote USD and coin margin, this gives ETH.
    const std::string settle = coin_margined ? base : quote;
    json::Value::Object changes{{"symbol", json::Value(std::move(symbol))},
                                {"baseCurrency", json::Value(std::move(base))},
                                {"quoteCurrency", json::Value(std::move(quote))},
                                {"settleCurrency", json::Value(settle)},
                                {"isInverse", json::Value(coin_margined)}};
    // Coin-margined contracts get a multiplier of -1 together with "isInverse" true; the others
    // keep the recorded multiplier.
    if (coin_margined) changes["multiplier"] = json::Value(static_cast<std::int64_t>(-1));
    // Without an expiry the recorded type and expiry date stay, which makes the contract perpetual
    // like the recorded one.
    if (expiry) {
        changes["type"] = json::Value("FFICSX");
        changes["expireDate"] = json::Value(*expiry);
    }
    return contract_like(xbt, changes);
}

// The recorded XBTUSDTM with the contracts the clients meet beside it: ETHUSDTM, XBTUSDCM (USDC-margined), a dated
// contract of BTC/USDT (XBTMZ26, listed first so it does not win by coming last), the coin-margined XBTUSDM and
// ETHUSDM, and the contracts a test listed.
struct ListedContract {
    std::string symbol;
    std::string base;
    std::string quote;
    bool coin_margined = false;
    // Milliseconds, as "expireDate" takes them; empty for a perpetual contract.
    std::optional<std::int64_t> expiry;
};

json::Value contract_list(const std::vector<ListedContract>& listed) {
    // Built anew for each request, so a contract that a test lists between two requests appears in
    // the second.
    json::Value recorded = fixture_json("kucoin/futures/market/contracts-active.response.json");
    const json::Value* data = recorded.find("data");
    if (data == nullptr || data->if_array() == nullptr || data->if_array()->empty()) return json::Value::Array{};
    // Refers into `recorded`, which lives until the end of the function; the contracts below are
    // copies of it.
    const json::Value& xbt = data->if_array()->front();
    json::Value::Array list;
    // This dated contract shares the base and quote currency of the perpetual one, so a client has
    // to tell them apart by type or expiry. Its missing funding is written in two ways, null and
    // empty text.
    list.push_back(contract_like(xbt, {{"symbol", json::Value("XBTMZ26")},
                                       {"type", json::Value("FFICSX")},
                                       {"expireDate", json::Value(static_cast<std::int64_t>(1798790400000))},
                                       {"settleDate", json::Value("1798790400000")},
                                       {"fundingFeeRate", json::Value()},
                                       {"predictedFundingFeeRate", json::Value("")},
                                       {"nextFundingRateTime", json::Value()}}));
    list.push_back(xbt);
    list.push_back(contract_like(xbt, {{"symbol", json::Value("ETHUSDTM")},
                                       {"baseCurrency", json::Value("ETH")},
                                       {"multiplier", json::Value(0.01)},
                                       {"tickSize", json::Value(0.01)},
                                       {"settlementFee", json::Value("")}}));
    // The predicted rate is a word here where the recorded contract may have a number, so a reader
    // cannot count on it to parse.
    list.push_back(contract_like(xbt, {{"symbol", json::Value("XBTUSDCM")},
                                       {"quoteCurrency", json::Value("USDC")},
                                       {"settleCurrency", json::Value("USDC")},
                                       {"rootSymbol", json::Value("USDC")},
                                       {"maxOrderQty", json::Value(static_cast<std::int64_t>(1000))},
                                       {"predictedFundingFeeRate", json::Value("UNKNOWN")}}));
    // Written out in full rather than through `contract_of`, because it also sets the root symbol,
    // tick size, order limit and settlement date.
    list.push_back(contract_like(xbt, {{"symbol", json::Value("XBTUSDM")},
                                       {"rootSymbol", json::Value("XBT")},
                                       {"quoteCurrency", json::Value("USD")},
                                       {"settleCurrency", json::Value("XBT")},
                                       {"multiplier", json::Value(static_cast<std::int64_t>(-1))},
                                       {"tickSize", json::Value(0.5)},
                                       {"isQuanto", json::Value(false)},
                                       {"isInverse", json::Value(true)},
                                       {"maxOrderQty", json::Value(static_cast<std::int64_t>(10000000))},
                                       {"settleDate", json::Value("INF")}}));
    list.push_back(contract_of(xbt, "ETHUSDM", "ETH", "USD", true, std::nullopt));
    // Listed contracts come after the built-in ones and are not checked for duplicates. A lookup
    // by symbol takes the first match, so one listed under a built-in symbol shows in the list but
    // not in the lookup.
    for (const ListedContract& c : listed) {
        list.push_back(contract_of(xbt, c.symbol, c.base, c.quote, c.coin_margined, c.expiry));
    }
    return json::Value(std::move(list));
}

// A list item made of `shape` (a recorded order) with the order's own members.
json::Value::Object futures_item(json::Value::Object shape, const KucoinOrder& o) {
    shape["id"] = json::Value(o.id);
    shape["clientOid"] = json::Value(o.client_oid);
    shape["symbol"] = json::Value(o.symbol);
    shape["side"] = json::Value(o.side);
    shape["type"] = json::Value(o.type);
    // An order without a price, such as a market order, shows null here, while the spot pages
    // write "0" for it.
    shape["price"] = o.price.empty() ? json::Value() : json::Value(o.price);
    // The size is stored as text and parsed back to be served as a number: "3" becomes 3. Empty or
    // unreadable text becomes 0.
    const auto size = json::from_str<json::Value>(o.size.empty() ? "0" : o.size);
    shape["size"] = size ? *size : json::Value(static_cast<std::int64_t>(0));
    // No fills are simulated, so an open order has nothing dealt.
    shape["dealSize"] = json::Value(static_cast<std::int64_t>(0));
    shape["reduceOnly"] = json::Value(o.reduce_only);
    // Set for stop orders alone. For the others these members stay as they are in the recorded
    // shape.
    if (!o.stop.empty()) {
        shape["stop"] = json::Value(o.stop);
        shape["stopPrice"] = json::Value(o.stop_price);
        shape["stopTriggered"] = json::Value(false);
    }
    return shape;
}

// The first item of a recorded page, as the shape of the items served.
json::Value::Object item_shape(const char* fixture) {
    const json::Value recorded = fixture_json(fixture);
    const json::Value* items = recorded.find("data") != nullptr ? recorded.find("data")->find("items") : nullptr;
    if (items != nullptr && items->if_array() != nullptr && !items->if_array()->empty()) {
        // Returns a copy, since the recorded page is local to this function.
        if (const auto* object = items->if_array()->front().if_object()) return *object;
    }
    // Without a recorded item the served ones carry just the members that the order itself fills
    // in.
    return {};
}

}  // namespace

std::string kucoin_signature(std::string_view secret, std::string_view message) {
    // One keyed hash serves two headers: the passphrase is its message for KC-API-PASSPHRASE, and
    // the request's own text for KC-API-SIGN.
    return hmac_sha256_base64(secret, message);
}

// `answer` and `futures_answer`, which run on the threads of two servers, take the lock; the other
// methods that touch members count on the caller holding it and must not lock again.
struct KucoinStandIn::State : StandInState<KucoinFailure> {
    std::string api_key;
    std::string api_secret;
    std::string passphrase;
    // Looked up by `batch` alone; a single placement with such an id goes through. Entries stay,
    // so each later batch with the id has that order refused too.
    std::vector<std::string> refused_oids;
    // While it is empty, the token path on both hosts falls through to the 404 at the end.
    std::function<std::string()> tokens;  // the stream-token answers
    std::vector<KucoinOrder> orders;
    std::vector<KucoinOrder> futures_orders;
    std::vector<ListedContract> listed_contracts;
    // The documented example of a futures order body, whose member types every futures order sent must have.
    json::Value documented_futures_order = fixture_json("kucoin/futures/order/add.request.json");
    // Shared by the spot and the futures pages. It is a divisor in the page count, so it has to be
    // at least 1.
    std::size_t page_size = 50;
    // One counter for both hosts. On a fresh server a spot order gets 1001, and a futures order
    // after it 234125150956625922, since the counter then stands at 2.
    std::uint64_t next_id = 1;

    std::optional<ScriptedResponse> authentication_refusal(const RecordedRequest& request) {
        const std::string timestamp = header_of(request, "KC-API-TIMESTAMP");
        std::optional<ScriptedResponse> answer;
        // The first check that fails decides the answer, in the order key, key version,
        // passphrase, timestamp, signature. A test of one refusal therefore has to send everything
        // before it correctly.
        if (header_of(request, "KC-API-KEY") != api_key) {
            answer = refusal(401, "400003", "KC-API-KEY not exists");
        } else if (header_of(request, "KC-API-KEY-VERSION") != "2") {
            answer = refusal(401, "400003", "Invalid KC-API-KEY-VERSION");
        } else if (header_of(request, "KC-API-PASSPHRASE") != kucoin_signature(api_secret, passphrase)) {
            // The header must hold the passphrase signed with the secret, not the passphrase
            // itself.
            answer = refusal(401, "400004", "Invalid KC-API-PASSPHRASE");
        } else if (!stamped_within(timestamp, std::chrono::milliseconds(1), std::chrono::seconds(30))) {
            // Judged before the signature, so a stale timestamp is reported as such even when the
            // request was signed correctly with it.
            answer = refusal(401, "400002", "KC-API-TIMESTAMP Invalid");
        } else if (header_of(request, "KC-API-SIGN") !=
                   kucoin_signature(api_secret, timestamp + request.method + request.target + request.body)) {
            // The signed text is the timestamp, method, target and body with nothing between them,
            // so for a GET it ends like GET/api/v1/orders?symbol=BTC-USDT. The query is part of
            // it: parameters put in another order after signing fail here.
            answer = refusal(401, "400005", "Invalid KC-API-SIGN");
        }
        // Adds one per refused request, whichever check failed.
        if (answer) ++refused;
        return answer;
    }

    KucoinOrder place(const json::Value& body, std::string trade_type) {
        // The counter starts at 1 and is raised after use, so the first id is 1001.
        KucoinOrder order{std::to_string(1000 + next_id++), json_text(body, "clientOid"), json_text(body, "symbol"),
                          json_text(body, "side"),          json_text(body, "type"),      json_text(body, "price"),
                          json_text(body, "size"),          std::move(trade_type)};
        orders.push_back(order);
        // Returned as a copy, because the next placement may move the list's storage.
        return order;
    }

    ScriptedResponse placed(const json::Value& body, bool margin) {
        // The margin path fixes the trade type; otherwise the body may name one, and "TRADE"
        // stands in when it does not. The type later decides which listing and which cancel-all
        // include the order.
        std::string trade_type = margin ? "MARGIN_TRADE" : json_text(body, "tradeType");
        if (trade_type.empty()) trade_type = "TRADE";
        const KucoinOrder order = place(body, std::move(trade_type));
        json::Value::Object data{{"orderId", json::Value(order.id)}};
        // Margin answers carry two more members with fixed values, which do not depend on the
        // order.
        if (margin) {
            data["borrowSize"] = json::Value("10.2");
            data["loanApplyId"] = json::Value("600656d9a33ac90009de4f6f");
        }
        return success(json::Value(std::move(data)));
    }

    ScriptedResponse batch(const json::Value& body) {
        const json::Value* list = body.find("orderList");
        if (list == nullptr || list->if_array() == nullptr) return refusal(400, "400100", "orderList is not an array");
        // A batch names its pair once at the top; it is copied to each order and to each entry of
        // the answer.
        const std::string symbol = json_text(body, "symbol");
        json::Value::Array data;
        for (const json::Value& item : *list->if_array()) {
            const std::string oid = json_text(item, "clientOid");
            // A refused order is not stored and uses up no id. With the second of three refused on
            // a fresh server, the ids are 1001, null and 1002.
            const bool refused = std::find(refused_oids.begin(), refused_oids.end(), oid) != refused_oids.end();
            std::string id;
            if (!refused) {
                // `place` reads the pair from the order itself, and the request body is const, so
                // the pair is added to a copy.
                json::Value placed_item = item;
                if (auto* object = placed_item.if_object()) (*object)["symbol"] = json::Value(symbol);
                id = place(placed_item, "TRADE").id;
            }
            // Each order gets one entry, in the order sent, with its own fields echoed. Apart from
            // "id", "status" and "failMsg" a refused entry looks like a placed one.
            json::Value::Object entry{{"symbol", json::Value(symbol)},
                                      {"type", json::Value(json_text(item, "type"))},
                                      {"side", json::Value(json_text(item, "side"))},
                                      {"price", json::Value(json_text(item, "price"))},
                                      {"size", json::Value(json_text(item, "size"))},
                                      {"funds", json::Value()},
                                      {"stp", json::Value("")},
                                      {"stop", json::Value("")},
                                      {"stopPrice", json::Value()},
                                      {"timeInForce", json::Value("GTC")},
                                      {"cancelAfter", json::Value(0)},
                                      {"postOnly", json::Value(false)},
                                      {"hidden", json::Value(false)},
                                      {"iceberge", json::Value(false)},
                                      {"iceberg", json::Value(false)},
                                      {"visibleSize", json::Value()},
                                      {"channel", json::Value("API")},
                                      {"id", refused ? json::Value() : json::Value(id)},
                                      {"status", json::Value(refused ? "fail" : "success")},
                                      {"failMsg", refused ? json::Value("Balance insufficient!") : json::Value()},
                                      {"clientOid", json::Value(oid)}};
            data.emplace_back(std::move(entry));
        }
        // The batch as a whole succeeds even when every order in it was refused, so a client has
        // to read the "status" of each entry.
        return success(json::Value(std::move(data)));
    }

    ScriptedResponse cancel(const std::string& path) {
        // The path tells the kind of id: /api/v1/order/client-order/abc looks for the client id
        // abc, /api/v1/orders/1001 for the exchange id 1001.
        const bool by_client = path.rfind("/api/v1/order/client-order/", 0) == 0;
        const std::string id = path.substr(path.rfind('/') + 1);
        // Client ids are not checked for duplicates when placed; of two alike, the one placed
        // first is cancelled.
        const auto found = std::find_if(orders.begin(), orders.end(), [&](const KucoinOrder& o) {
            return by_client ? o.client_oid == id : o.id == id;
        });
        if (found == orders.end()) return refusal(400, "400100", "order not exist.");
        // Copied before the erase, which invalidates `found`; the answer still needs both ids.
        const KucoinOrder order = *found;
        orders.erase(found);
        if (by_client) {
            // The two forms answer differently: one id as text for a client id, an array of ids
            // for an exchange id.
            json::Value::Object data{{"cancelledOrderId", json::Value(order.id)},
                                     {"clientOid", json::Value(order.client_oid)}};
            return success(json::Value(std::move(data)));
        }
        json::Value::Object data{{"cancelledOrderIds", json::Value(json::Value::Array{json::Value(order.id)})}};
        return success(json::Value(std::move(data)));
    }

    // The orders of the pair and trade type ("TRADE" unless "tradeType" names another), as KuCoin keeps its spot and
    // margin orders apart.
    ScriptedResponse cancel_all(const std::map<std::string, std::string>& query) {
        const auto symbol = query.find("symbol");
        // Without a type margin orders stay untouched, so clearing both kinds takes two requests.
        const std::string trade_type = query.count("tradeType") ? query.at("tradeType") : "TRADE";
        json::Value::Array ids;
        // One pass removes the orders and collects their ids; erase_if asks about each element
        // once, so no id is listed twice. A missing symbol matches all pairs, and no match gives
        // an empty list with success.
        std::erase_if(orders, [&](const KucoinOrder& o) {
            const bool match = (symbol == query.end() || o.symbol == symbol->second) && o.trade_type == trade_type;
            if (match) ids.emplace_back(o.id);
            return match;
        });
        json::Value::Object data{{"cancelledOrderIds", json::Value(std::move(ids))}};
        return success(json::Value(std::move(data)));
    }

    // The orders of the asked pair and trade type ("TRADE" unless asked), one page in the recorded record's shape.
    ScriptedResponse open_orders(const std::map<std::string, std::string>& query) {
        const json::Value recorded = fixture_json("kucoin/classic/orders-page.response.json");
        const json::Value* items = recorded.find("data") != nullptr ? recorded.find("data")->find("items") : nullptr;
        json::Value::Object shape;
        if (items != nullptr && items->if_array() != nullptr && !items->if_array()->empty()) {
            if (const auto* object = items->if_array()->front().if_object()) shape = *object;
        }
        const std::string trade_type = query.count("tradeType") ? query.at("tradeType") : "TRADE";
        // Pointers into `orders` are enough, as the lock is held and nothing changes the list
        // before the page is built.
        std::vector<const KucoinOrder*> listed;
        for (const auto& o : orders) {
            if (query.count("symbol") && query.at("symbol") != o.symbol) continue;
            if (o.trade_type != trade_type) continue;
            listed.push_back(&o);
        }
        // Pages count from 1.
        const std::size_t page = query.count("currentPage") ? std::stoul(query.at("currentPage")) : 1;
        // Rounds up: 120 orders at 50 a page give (120 + 49) / 50 = 3 pages. An empty list still
        // reports one page.
        const std::size_t pages = std::max<std::size_t>(1, (listed.size() + page_size - 1) / page_size);
        json::Value::Array data;
        // Page 3 of 120 orders runs from index 100 up to the smaller of 120 and 150, so it holds
        // 20. A page past the end is empty but still reports the right totals.
        for (std::size_t i = (page - 1) * page_size; i < std::min(listed.size(), page * page_size); ++i) {
            const KucoinOrder& o = *listed[i];
            // Each record starts from the recorded one, so members not set below show recorded
            // values whatever the order was.
            json::Value::Object record = shape;
            record["id"] = json::Value(o.id);
            record["clientOid"] = json::Value(o.client_oid);
            record["symbol"] = json::Value(o.symbol);
            record["side"] = json::Value(o.side);
            record["type"] = json::Value(o.type);
            record["price"] = json::Value(o.price.empty() ? "0" : o.price);
            record["size"] = json::Value(o.size);
            record["isActive"] = json::Value(true);
            record["tradeType"] = json::Value(o.trade_type);
            data.emplace_back(std::move(record));
        }
        // The totals describe the filtered list, not all stored orders, so a client can page by
        // them.
        json::Value::Object body{{"currentPage", json::Value(static_cast<std::int64_t>(page))},
                                 {"pageSize", json::Value(static_cast<std::int64_t>(page_size))},
                                 {"totalNum", json::Value(static_cast<std::int64_t>(listed.size()))},
                                 {"totalPage", json::Value(static_cast<std::int64_t>(pages))},
                                 {"items", json::Value(std::move(data))}};
        return success(json::Value(std::move(body)));
    }

    // The recorded accounts of the asked type (a margin account made of the trade one) and currency.
    static ScriptedResponse accounts(const std::map<std::string, std::string>& query) {
        const json::Value recorded = fixture_json("kucoin/account/accounts-spot.response.json");
        const json::Value* items = recorded.find("data");
        json::Value::Array kept;
        // Without recorded accounts the body is empty text, not an empty list in the usual
        // envelope.
        if (items == nullptr || items->if_array() == nullptr) return json_answer(std::string());
        const std::string type = query.count("type") ? query.at("type") : "";
        // By value, because an item may be renamed and is then moved into the result.
        for (json::Value item : *items->if_array()) {
            // Renamed before the filter below, so the trade account passes as a margin one. This
            // happens just when margin accounts are asked for; a request without a type gets the
            // accounts as recorded.
            if (type == "margin" && json_text(item, "type") == "trade") {
                if (auto* object = item.if_object()) (*object)["type"] = json::Value("margin");
            }
            if (!type.empty() && json_text(item, "type") != type) continue;
            if (query.count("currency") && json_text(item, "currency") != query.at("currency")) continue;
            kept.push_back(std::move(item));
        }
        return success(json::Value(std::move(kept)));
    }

    // The failure scripted for `path`, taken.
    std::optional<ScriptedResponse> scripted(const std::string& path) {
        if (auto failure = failures.take(path, counted_down<KucoinFailure>)) {
            KucoinFailure& f = *failure;
            ScriptedResponse response = json_answer(std::move(f.body), f.status);
            // The server holds the answer back for a minute. A client that gives up sooner is
            // counted by it as a dropped connection, and one that waits gets the scripted body
            // after all.
            if (f.stall) response.delay_before_head = std::chrono::seconds(60);
            return response;
        }
        return std::nullopt;
    }

    ScriptedResponse answer(const RecordedRequest& request) {
        std::lock_guard lock(mutex);
        const std::string path = request.target.substr(0, request.target.find('?'));
        // Before the authentication, so a scripted failure is used up even by a badly signed
        // request, which then does not count as refused.
        if (auto failure = scripted(path)) return std::move(*failure);
        // Public only while no key is sent: a symbol request that does carry a key must also be
        // signed correctly.
        const bool is_public = path == "/api/v2/symbols" && header_of(request, "KC-API-KEY").empty();
        if (!is_public) {
            if (auto refused = authentication_refusal(request)) return std::move(*refused);
        }
        // Parameters of a DELETE belong in the query. This comes after the authentication, so the
        // refusal shows up just for requests that were signed correctly, body included.
        if (request.method == "DELETE" && !request.body.empty()) {
            return refusal(400, "400100", "A DELETE carries no body");
        }
        const auto query = query_of(request.target);
        if (path == "/api/v2/symbols") return success(symbol_list());
        if (path == "/api/v3/market/orderbook/level2") {
            const auto text = read_fixture("kucoin/classic/orderbook-level2.response.json");
            return json_answer(text ? *text : std::string());
        }
        if (path == "/api/v1/accounts") return accounts(query);
        if (path == "/api/v1/bullet-private" && request.method == "POST" && tokens) return json_answer(tokens());
        // The same path places with POST, lists with GET and cancels everything with DELETE, so
        // the method is part of each of these routes.
        if (path == "/api/v1/orders" && request.method == "POST") return placed(json_of(request.body), false);
        if (path == "/api/v1/margin/order" && request.method == "POST") return placed(json_of(request.body), true);
        if (path == "/api/v1/orders/multi" && request.method == "POST") return batch(json_of(request.body));
        if (path == "/api/v1/orders" && request.method == "GET") return open_orders(query);
        if (path == "/api/v1/orders" && request.method == "DELETE") return cancel_all(query);
        // The slash at the end of the first prefix keeps the bare /api/v1/orders, which cancels
        // everything, apart from the cancelling of one order.
        if (request.method == "DELETE" &&
            (path.rfind("/api/v1/orders/", 0) == 0 || path.rfind("/api/v1/order/client-order/", 0) == 0)) {
            return cancel(path);
        }
        // An unknown route gets an empty body without code or message, unlike a refusal by the
        // venue.
        ScriptedResponse missing;
        missing.status = 404;
        return missing;
    }
    // ---- the futures host ----

    static const KucoinOrder* find_order(const std::vector<KucoinOrder>& list, bool by_client, const std::string& id) {
        const auto found = std::find_if(list.begin(), list.end(), [&](const KucoinOrder& o) {
            return by_client ? o.client_oid == id : o.id == id;
        });
        // Points into `list`, so it is no longer good once the list grows or shrinks; null when
        // nothing matches.
        return found == list.end() ? nullptr : &*found;
    }

    // A member of a futures order as text: strings as they are, numbers as written.
    static std::string member_text(const json::Value& body, std::string_view key) {
        const json::Value* found = body.find(key);
        // A missing member and an explicit null read the same, as empty text.
        if (found == nullptr || found->is_null()) return {};
        if (const auto* text = found->if_string()) return *text;
        // A size sent as the number 3 becomes "3", the same text as when it was sent as a string,
        // so later comparisons need not care about the form.
        return json::to_string(*found);
    }

    ScriptedResponse futures_placed(const json::Value& body) {
        // A body whose member types differ from the documented example is refused before an id is
        // taken, so it leaves no trace in the order list or the counter.
        const std::string wrong = undocumented_member_type(documented_futures_order, body);
        if (!wrong.empty()) return refusal(400, "400100", "Parameter error: " + wrong);
        const json::Value* reduce = body.find("reduceOnly");
        // The empty text in the middle is the trade type, which the futures listings and
        // cancellations do not look at. `reduce_only` is set just for a JSON true; any other
        // value, or none, counts as false.
        KucoinOrder order{std::to_string(234125150956625920ULL + next_id++),
                          json_text(body, "clientOid"),
                          json_text(body, "symbol"),
                          json_text(body, "side"),
                          json_text(body, "type"),
                          member_text(body, "price"),
                          member_text(body, "size"),
                          std::string(),
                          reduce != nullptr && reduce->if_bool() != nullptr && *reduce->if_bool(),
                          json_text(body, "stop"),
                          member_text(body, "stopPrice")};
        futures_orders.push_back(order);
        json::Value recorded = fixture_json("kucoin/futures/order/add.response.json");
        // Copied out of the recorded answer, whose other members are kept; an empty object takes
        // its place when the fixture has no data.
        json::Value data = recorded.find("data") != nullptr ? *recorded.find("data") : json::Value::Object{};
        if (auto* object = data.if_object()) {
            (*object)["orderId"] = json::Value(order.id);
            (*object)["clientOid"] = json::Value(order.client_oid);
        }
        return success(std::move(data));
    }

    // By exchange id {"cancelledOrderIds": [id]}; by client id, only with the order's contract in "symbol",
    // {"clientOid": id}.
    ScriptedResponse futures_cancel(const std::string& path, const std::map<std::string, std::string>& query) {
        // The futures path says "orders" before "client-order" where the spot path says "order";
        // the two must not be swapped.
        const bool by_client = path.rfind("/api/v1/orders/client-order/", 0) == 0;
        const std::string id = path.substr(path.rfind('/') + 1);
        const KucoinOrder* order = find_order(futures_orders, by_client, id);
        if (order == nullptr) return refusal(400, "100004", "The order cannot be canceled.");
        // Client ids need the contract as well. A missing symbol and the symbol of another
        // contract get the same refusal, and the order stays open.
        if (by_client && (!query.count("symbol") || query.at("symbol") != order->symbol)) {
            return refusal(400, "100001", "Symbol is required!");
        }
        // The answer is filled in first, while `order` still points at a live element.
        json::Value::Object data;
        if (by_client) {
            data["clientOid"] = json::Value(order->client_oid);
        } else {
            data["cancelledOrderIds"] = json::Value(json::Value::Array{json::Value(order->id)});
        }
        const std::string cancelled = order->id;  // `order` points into the list the erasing moves
        std::erase_if(futures_orders, [&](const KucoinOrder& o) { return o.id == cancelled; });
        return success(json::Value(std::move(data)));
    }

    // The contract's orders, or its untriggered stop orders (`stops`).
    ScriptedResponse futures_cancel_all(const std::map<std::string, std::string>& query, bool stops) {
        json::Value::Array ids;
        std::erase_if(futures_orders, [&](const KucoinOrder& o) {
            // Here a missing symbol matches nothing, unlike the spot version, where it means all
            // pairs. For the last test, a plain order has an empty `stop`: with `stops` false true
            // != false matches it, and with `stops` true it is passed over.
            const bool match = query.count("symbol") && o.symbol == query.at("symbol") && o.stop.empty() != stops;
            if (match) ids.emplace_back(o.id);
            return match;
        });
        json::Value::Object data{{"cancelledOrderIds", json::Value(std::move(ids))}};
        return success(json::Value(std::move(data)));
    }

    // The orders of the asked contract, or its untriggered stop orders (`stops`), one page in the recorded order's
    // shape, or the documented stop order's; unfilled ("dealSize" 0).
    ScriptedResponse futures_open_orders(const std::map<std::string, std::string>& query, bool stops) {
        // Stop orders and plain orders are recorded on separate pages with their own members, so
        // the shape follows the list asked for.
        const json::Value::Object shape = item_shape(stops ? "kucoin/classic/futures-stop-orders.response.json"
                                                           : "kucoin/futures/order/order-list.response.json");
        std::vector<const KucoinOrder*> listed;
        for (const auto& o : futures_orders) {
            if (query.count("symbol") && query.at("symbol") != o.symbol) continue;
            // The reverse of the test in `futures_cancel_all`: it skips plain orders when stop
            // orders are asked for, and stop orders otherwise.
            if (o.stop.empty() == stops) continue;
            listed.push_back(&o);
        }
        const std::size_t page = query.count("currentPage") ? std::stoul(query.at("currentPage")) : 1;
        const std::size_t pages = std::max<std::size_t>(1, (listed.size() + page_size - 1) / page_size);
        json::Value::Array data;
        // Cuts the page as the spot listing does: at 50 a page, page 2 of 70 orders covers indexes
        // 50 to 69.
        for (std::size_t i = (page - 1) * page_size; i < std::min(listed.size(), page * page_size); ++i) {
            data.emplace_back(futures_item(shape, *listed[i]));
        }
        json::Value::Object body{{"currentPage", json::Value(static_cast<std::int64_t>(page))},
                                 {"pageSize", json::Value(static_cast<std::int64_t>(page_size))},
                                 {"totalNum", json::Value(static_cast<std::int64_t>(listed.size()))},
                                 {"totalPage", json::Value(static_cast<std::int64_t>(pages))},
                                 {"items", json::Value(std::move(data))}};
        return success(json::Value(std::move(body)));
    }

    // The recorded overview, in the asked currency.
    static ScriptedResponse account_overview(const std::map<std::string, std::string>& query) {
        json::Value recorded = fixture_json("kucoin/account/account-futures.response.json");
        json::Value data = recorded.find("data") != nullptr ? *recorded.find("data") : json::Value();
        // Just the currency name changes; the amounts stay as recorded, whichever currency is
        // asked for.
        if (auto* object = data.if_object(); object != nullptr && query.count("currency")) {
            (*object)["currency"] = json::Value(query.at("currency"));
        }
        return success(std::move(data));
    }

    ScriptedResponse futures_answer(const RecordedRequest& request) {
        // The same mutex as for the spot host, so a request on one host and one on the other are
        // answered one after the other, and both see a consistent id counter.
        std::lock_guard lock(mutex);
        const std::string path = request.target.substr(0, request.target.find('?'));
        if (auto failure = scripted(path)) return std::move(*failure);
        // Just the whole list is public. Asking for one contract by its symbol goes through the
        // authentication.
        const bool is_public = path == "/api/v1/contracts/active" && header_of(request, "KC-API-KEY").empty();
        if (!is_public) {
            if (auto refused = authentication_refusal(request)) return std::move(*refused);
        }
        if (request.method == "DELETE" && !request.body.empty()) {
            return refusal(400, "400100", "A DELETE carries no body");
        }
        const auto query = query_of(request.target);
        // Must stand before the prefix route below, which would take "active" for a symbol.
        if (path == "/api/v1/contracts/active") return success(contract_list(listed_contracts));
        if (path.rfind("/api/v1/contracts/", 0) == 0) {
            const std::string symbol = path.substr(std::string("/api/v1/contracts/").size());
            const json::Value list = contract_list(listed_contracts);
            // `contract_list` returns an array even when the fixture is empty, so the dereference
            // holds. The first contract with the symbol is the answer.
            for (const json::Value& contract : *list.if_array()) {
                if (json_text(contract, "symbol") == symbol) return success(contract);
            }
            return refusal(400, "100001", "Contract does not exist");
        }
        if (path == "/api/v1/level2/snapshot") {
            const auto text = read_fixture("kucoin/classic/futures-level2-snapshot.response.json");
            return json_answer(text ? *text : std::string());
        }
        if (path == "/api/v1/account-overview") return account_overview(query);
        if (path == "/api/v1/bullet-private" && request.method == "POST" && tokens) return json_answer(tokens());
        if (path == "/api/v1/orders" && request.method == "POST") return futures_placed(json_of(request.body));
        // Plain and stop orders share one list but have separate paths; the flag tells the handler
        // which of the two to serve.
        if (path == "/api/v1/orders" && request.method == "GET") return futures_open_orders(query, false);
        // Cancelling everything is a v3 path, while placing and listing plain orders are v1.
        if (path == "/api/v3/orders" && request.method == "DELETE") return futures_cancel_all(query, false);
        if (path == "/api/v1/stopOrders" && request.method == "GET") return futures_open_orders(query, true);
        if (path == "/api/v1/stopOrders" && request.method == "DELETE") return futures_cancel_all(query, true);
        // Covers both forms of id: the client-order path begins with the same prefix, and
        // `futures_cancel` tells them apart.
        if (request.method == "DELETE" && path.rfind("/api/v1/orders/", 0) == 0) return futures_cancel(path, query);
        ScriptedResponse missing;
        missing.status = 404;
        return missing;
    }
};

KucoinStandIn::KucoinStandIn(const TestCa& ca, std::string api_key, std::string api_secret, std::string passphrase)
    : ScriptedRestStandIn(ca), futures_server_(std::make_unique<HttpsStandIn>(ca)), state_(std::make_shared<State>()) {
    // The credentials go in before the state is handed to either server, so the first request is
    // already judged against them.
    state_->api_key = std::move(api_key);
    state_->api_secret = std::move(api_secret);
    state_->passphrase = std::move(passphrase);
    answer_with(state_);
    // The responder holds the state weakly and so does not keep it alive. `lock` keeps it for the
    // length of one answer; once it is gone, a late request gets an empty 200.
    std::weak_ptr<State> weak = state_;
    futures_server_->set_responder([weak](const RecordedRequest& request) {
        auto state = weak.lock();
        if (!state) return ScriptedResponse{};
        return state->futures_answer(request);
    });
}

KucoinStandIn::~KucoinStandIn() = default;

void KucoinStandIn::serve_tokens(std::function<std::string()> answer) {
    std::lock_guard lock(state_->mutex);
    // Serves the token path of both hosts from then on; an empty function takes the path away
    // again.
    state_->tokens = std::move(answer);
}

void KucoinStandIn::refuse_client_oid(std::string client_oid) {
    std::lock_guard lock(state_->mutex);
    state_->refused_oids.push_back(std::move(client_oid));
}

void KucoinStandIn::set_page_size(std::size_t size) {
    std::lock_guard lock(state_->mutex);
    // Takes effect on the next request, so a client in the middle of paging sees the page
    // boundaries move.
    state_->page_size = size;
}

void KucoinStandIn::add_order(KucoinOrder order) {
    std::lock_guard lock(state_->mutex);
    // Stored as given, with no id assigned, so the test has to pick one that placements, counting
    // up from 1001, will not reach. The order is listed and cancelled with others under the trade
    // type it carries.
    state_->orders.push_back(std::move(order));
}

std::vector<KucoinOrder> KucoinStandIn::orders() const {
    std::lock_guard lock(state_->mutex);
    // A copy taken under the lock, so the test can look through it while requests go on.
    return state_->orders;
}

std::string KucoinStandIn::futures_origin() const { return futures_server_->origin(); }
// Host and port without a scheme, for callers that add their own.
std::string KucoinStandIn::futures_host() const { return "127.0.0.1:" + std::to_string(futures_server_->port()); }

void KucoinStandIn::answer_futures_next(std::string path, ScriptedResponse answer) {
    // The request still reaches `futures_answer` first, so an order placed this way is stored
    // although the client sees the replacement. A failure scripted in State acts earlier and keeps
    // the order from being placed.
    futures_server_->answer_next(std::move(path), std::move(answer));
}

void KucoinStandIn::answer_futures_again_next(std::string path) { futures_server_->answer_again_next(std::move(path)); }

std::vector<RecordedRequest> KucoinStandIn::futures_requests(std::string_view path) const {
    // Searches the record of the futures server alone; requests to the spot host are kept apart.
    return requests_on(futures_server_->requests(), path);
}

std::vector<KucoinOrder> KucoinStandIn::futures_orders() const {
    std::lock_guard lock(state_->mutex);
    return state_->futures_orders;
}

void KucoinStandIn::add_futures_order(KucoinOrder order) {
    std::lock_guard lock(state_->mutex);
    // A non-empty `stop` puts the order among the stop orders; otherwise it is a plain one.
    state_->futures_orders.push_back(std::move(order));
}

void KucoinStandIn::list_contract(std::string symbol, std::string base, std::string quote, bool coin_margined,
                                  std::optional<std::int64_t> expiry) {
    std::lock_guard lock(state_->mutex);
    // Just noted here; `contract_list` builds the full contract from it when a request comes.
    state_->listed_contracts.push_back({std::move(symbol), std::move(base), std::move(quote), coin_margined, expiry});
}

}  // namespace support
