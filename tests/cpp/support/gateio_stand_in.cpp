/*
 * Answers Gate.io v4 REST requests for futures, options and spot out of recorded fixtures and
 * in-memory order lists, so that a client can place, list, amend and cancel orders against it. The
 * constructor fills the state, derives further contracts and pairs from the recorded ones, and
 * passes the state on with `answer_with`. `answer` then takes a request through scripted failures,
 * authentication, body checks and the routes, in that order. It holds the state's mutex
 * throughout; the helpers of `State` take no lock, and the setters a test calls take the same
 * mutex, so the state can be changed between requests.
 */
#include "support/gateio_stand_in.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>

#include "platform/json/json.h"
#include "platform/text/float.h"
#include "support/fixtures.h"
#include "support/request_parts.h"
#include "support/text_codes.h"

namespace support {

namespace json = platform::json;

namespace {

// Errors carry a `label` for programs and a `message` for people; the status is given apart, since
// labels go out with 400, 401 and 404 alike.
ScriptedResponse label_answer(unsigned status, std::string_view label, std::string_view message) {
    json::Value::Object body{{"label", json::Value(label)}, {"message", json::Value(message)}};
    return json_answer(json::to_string(json::Value(std::move(body))), status);
}

// A missing member and one that is not a JSON number both read as 0, so a size sent as text would
// be stored as 0; `undocumented_types` runs earlier to turn such bodies away.
double number_of(const json::Value& object, std::string_view key) {
    const json::Value* found = object.find(key);
    if (found == nullptr || found->if_number() == nullptr) return 0;
    return found->if_number()->as_f64();
}

// A price Gate.io's order bodies carry as decimal text ("3765"); 0 when it is no such text.
double price_of(const json::Value& object) {
    const std::string text = json_text(object, "price");
    return text.empty() ? 0 : std::strtod(text.c_str(), nullptr);
}

// The members of an order body whose JSON type is not the documented example's, as Gate.io refuses them.
std::optional<ScriptedResponse> undocumented_types(const json::Value& documented, const json::Value& body) {
    // A lone order is wrapped in an array of one, so that it and a batch go through the same loop.
    const json::Value::Array one{body};
    for (const auto& item : body.is_array() ? *body.if_array() : one) {
        // Only the inner order of a trigger order is compared with the documented one; the members
        // beside "initial" are not looked at.
        const json::Value* initial = item.find("initial");  // a trigger order's order
        const std::string wrong = undocumented_member_type(documented, initial != nullptr ? *initial : item);
        // The first item with a wrong member refuses the whole request, and as this runs before
        // the routes, none of a batch's orders has been stored by then.
        if (!wrong.empty()) return label_answer(400, "INVALID_PARAM_VALUE", "Invalid parameter type: " + wrong);
    }
    return std::nullopt;
}

}  // namespace

// The signed text is five parts joined by newlines, with none after the last: method, path, query,
// the body's SHA-512 in hex, timestamp. A request without a query still keeps the empty line for
// it, so leaving the line out changes the signature.
std::string gateio_signature(std::string_view secret, std::string_view method, std::string_view path,
                             std::string_view query, std::string_view body, std::string_view timestamp) {
    std::string message;
    message.append(method).append("\n").append(path).append("\n").append(query).append("\n");
    message.append(sha512_hex(body)).append("\n").append(timestamp);
    return hmac_sha512_hex(secret, message);
}

// `mutex`, `failures` and the `refused` count come from the base. A new caller of these helpers
// has to hold the mutex first, and a helper must not take it again.
struct GateIoStandIn::State : StandInState<GateIoFailure> {
    // A futures or option order. The sign of `size` is its side: below 0 is an ask, anything else
    // a bid. Fills are not modelled, so an order stays open at its full size until it is
    // cancelled.
    struct Order {
        std::uint64_t id = 0;
        std::string contract;
        double size = 0;
        double price = 0;
        std::string tif;
        std::string text;
        bool reduce_only = false;
    };

    // A spot order as the spot routes keep it (the spot and spot-margin markets share them).
    struct SpotOrder {
        // Amounts and prices stay the text they were sent as, so an answer echoes "0.0010" with
        // its last zero, which a double would lose.
        std::string id;
        std::string pair;
        std::string side;
        std::string type;
        std::string amount;
        std::string price;
        std::string tif;
        std::string text;
        std::string account;
    };

    // The credentials are written by the constructor alone, before the state is handed over, and
    // read by `authentication_refusal`.
    std::string api_key;
    std::string api_secret;
    // The documented examples of the order bodies, whose member types every order body sent must have.
    json::Value documented_order = fixture_json("gateio/futures/orders.create.request.json");
    json::Value documented_option_order = fixture_json("gateio/options/orders.create.request.json");
    json::Value documented_spot_order = fixture_json("gateio/spot/orders.create.request.json");
    // `contracts` is served below /futures/usdt, `btc_contracts` below /futures/btc and
    // `option_contracts` by the options route. An order for a name in none of the three is
    // refused.
    json::Value::Array contracts;
    json::Value::Array btc_contracts;
    json::Value::Array option_contracts;
    // Names that stay listed but whose orders are refused. Futures, options and spot share the
    // list, so "BTC_USDT" in it refuses both the contract and the spot pair of that name.
    std::vector<std::string> refused_contracts;
    // Orders sent below /futures/usdt and /futures/btc sit together here and are told apart by
    // contract name only.
    std::vector<Order> orders;
    json::Value::Array pairs;
    std::vector<SpotOrder> spot_orders;
    std::vector<Order> option_orders;
    // One counter serves futures, option, spot and trigger orders, so an id found in one list does
    // not turn up in another.
    std::uint64_t next_id = 58000;
    bool dual_mode = false;              // the futures accounts' "in_dual_mode", the recorded one's
    json::Value::Array extra_positions;  // after the recorded one, in the futures positions list

    std::optional<ScriptedResponse> authentication_refusal(const RecordedRequest& request, const std::string& path,
                                                           const std::string& query) {
        const std::string key = header_of(request, "KEY");
        const std::string timestamp = header_of(request, "Timestamp");
        const std::string sign = header_of(request, "SIGN");
        // The first check that fails names the refusal: a request that is both too old and wrongly
        // signed is answered REQUEST_EXPIRED, not INVALID_SIGNATURE.
        std::optional<ScriptedResponse> refusal;
        if (key != api_key) {
            refusal = label_answer(401, "INVALID_KEY", "Invalid key provided");
        } else if (!stamped_within(timestamp, std::chrono::seconds(1), std::chrono::seconds(60))) {
            refusal = label_answer(401, "REQUEST_EXPIRED", "gap between request Timestamp and server time too large");
        } else if (sign != gateio_signature(api_secret, request.method, path, query, request.body, timestamp)) {
            refusal = label_answer(401, "INVALID_SIGNATURE", "Signature mismatch");
        }
        // Counted once for each request, whichever check failed; refusals by the routes, such as a
        // lack of balance, do not count here.
        if (refusal) ++refused;
        return refusal;
    }

    // The first match over the three lists, whatever the market or settlement currency of the
    // request. The pointer goes into a list of the state, so it holds only until that list
    // changes.
    const json::Value* contract(std::string_view name) const {
        for (const auto* list : {&contracts, &btc_contracts, &option_contracts}) {
            for (const auto& c : *list) {
                if (json_text(c, "name") == name) return &c;
            }
        }
        return nullptr;
    }
    // A name that is not listed is refused just as one in `refused_contracts`, so an order for a
    // delisted contract gets the same answer as one for a refused contract.
    bool is_refused(const std::string& name) const {
        return contract(name) == nullptr ||
               std::find(refused_contracts.begin(), refused_contracts.end(), name) != refused_contracts.end();
    }

    // An order in the shape of the recorded placement answer (the futures' or, for an option, the options').
    static json::Value order_record(const Order& o, std::string_view status,
                                    std::string_view recorded = "gateio/futures/orders.create.response.json") {
        // The recorded answer gives the shape, and the members an order determines are written
        // over it; the rest keep their recorded values. `left` equals `size`, as nothing is ever
        // filled.
        json::Value record = fixture_json(recorded);
        if (auto* object = record.if_object()) {
            (*object)["id"] = json::Value(o.id);
            (*object)["contract"] = json::Value(o.contract);
            (*object)["size"] = json::Value(static_cast<std::int64_t>(o.size));
            (*object)["left"] = json::Value(static_cast<std::int64_t>(o.size));
            (*object)["price"] = json::Value(platform::text::float_display(o.price));
            (*object)["tif"] = json::Value(o.tif);
            (*object)["text"] = json::Value(o.text);
            (*object)["is_reduce_only"] = json::Value(o.reduce_only);
            (*object)["status"] = json::Value(status);
            // The recorded finish members would contradict an open order, so they are dropped for
            // it; a record with another status keeps them as recorded.
            if (status == "open") {
                object->erase("finish_time");
                object->erase("finish_as");
            }
        }
        return record;
    }

    // Takes the next id as it reads the body, so callers decide on a refusal first: a refused
    // order then uses up no id.
    Order from_body(const json::Value& body) {
        Order o;
        o.id = next_id++;
        o.contract = json_text(body, "contract");
        o.size = number_of(body, "size");
        o.price = price_of(body);
        o.tif = json_text(body, "tif");
        o.text = json_text(body, "text");
        // Only a JSON true sets the flag; a missing member or one of another type leaves it false.
        const json::Value* reduce = body.find("reduce_only");
        o.reduce_only = reduce != nullptr && reduce->if_bool() != nullptr && *reduce->if_bool();
        return o;
    }

    // Looks among futures orders only. The pointer is into `orders` and is lost when an order is
    // added or erased.
    Order* find(std::uint64_t id) {
        for (auto& o : orders) {
            if (o.id == id) return &o;
        }
        return nullptr;
    }

    ScriptedResponse place(const json::Value& body) {
        const std::string name = json_text(body, "contract");
        // A contract that is not listed and one that is refused look the same to the client here;
        // the options route answers with another label.
        if (is_refused(name)) return label_answer(400, "INSUFFICIENT_AVAILABLE", "balance not enough");
        Order o = from_body(body);
        orders.push_back(o);
        return json_answer(json::to_string(order_record(o, "open")), 201);
    }

    ScriptedResponse place_batch(const json::Value& body) {
        // The answer has one entry for each item, in the order sent, since a refused item takes
        // its place too and does not stop those after it: placed, refused, placed gives three
        // entries. A body that is no array gives an empty list.
        json::Value::Array answer;
        if (const auto* items = body.if_array()) {
            for (const auto& item : *items) {
                if (is_refused(json_text(item, "contract"))) {
                    // A refused futures entry has its text under "detail", where a spot entry has
                    // it under "message".
                    json::Value::Object refused_entry{{"succeeded", json::Value(false)},
                                                      {"label", json::Value("INSUFFICIENT_AVAILABLE")},
                                                      {"detail", json::Value("balance not enough")}};
                    answer.emplace_back(std::move(refused_entry));
                    continue;
                }
                Order o = from_body(item);
                orders.push_back(o);
                json::Value entry = order_record(o, "open");
                (*entry.if_object())["succeeded"] = json::Value(true);
                answer.push_back(std::move(entry));
            }
        }
        return json_answer(json::to_string(json::Value(std::move(answer))));
    }

    ScriptedResponse one_order(const std::string& method, const std::string& id_text, const json::Value& body) {
        const std::string id = percent_decoded(id_text);
        // Digits are checked first because strtoull would read "58000x" as 58000 and find an order
        // that was not asked for. A text such as "t-abc" is answered as not found.
        const bool numeric = !id.empty() && id.find_first_not_of("0123456789") == std::string::npos;
        Order* o = numeric ? find(std::strtoull(id.c_str(), nullptr, 10)) : nullptr;
        if (o == nullptr) return label_answer(404, "ORDER_NOT_FOUND", "Order not found");
        if (method == "PUT") {
            // An amend keeps the order's id and its place in the list. It replaces both size and
            // price, so the body has to carry both; one left out is stored as 0.
            o->size = number_of(body, "size");
            o->price = price_of(body);
            return json_answer(json::to_string(order_record(*o, "open")));
        }
        // Copied before the erase, as `o` points into the vector and the answer is still to be
        // made from the order. Its distance from `data()` is the index that turns the pointer into
        // an iterator.
        const Order gone = *o;
        orders.erase(orders.begin() + (o - orders.data()));
        return json_answer(json::to_string(order_record(gone, "finished")));
    }

    // The list's page as Gate.io answers it: from "offset" (or from page "page", counted from 1), at most "limit"
    // (100 without one).
    static std::pair<std::size_t, std::size_t> page_of(const std::map<std::string, std::string>& query) {
        // A missing key, a "0" and text that is no number all give the fallback. So "page=0"
        // counts as page 1, and the subtraction below cannot wrap round.
        const auto number = [&](const char* key, std::size_t fallback) {
            const auto found = query.find(key);
            const std::size_t read = found == query.end() ? 0 : std::strtoull(found->second.c_str(), nullptr, 10);
            return read > 0 ? read : fallback;
        };
        const std::size_t limit = number("limit", 100);
        // A "page" wins over an "offset" when both are sent. With limit=50 and page=3 the list
        // starts at (3 - 1) * 50 = 100; with no parameters the result is {0, 100}.
        const std::size_t from = query.count("page") ? (number("page", 1) - 1) * limit : number("offset", 0);
        return {from, limit};
    }

    ScriptedResponse open_orders(const std::map<std::string, std::string>& query) {
        const auto [from, limit] = page_of(query);
        json::Value::Array list;
        std::size_t listed = 0;
        for (const auto& o : orders) {
            // The contract is required: a query without one lists nothing, rather than the orders
            // of every contract.
            if (!query.count("contract") || query.at("contract") != o.contract) continue;
            // `listed` counts the matching orders, those before the page included, so the offset
            // is within the filtered list. Of five matches, offset=2 and limit=2 give the third
            // and the fourth.
            if (listed++ >= from && list.size() < limit) list.push_back(order_record(o, "open"));
        }
        return json_answer(json::to_string(json::Value(std::move(list))));
    }

    ScriptedResponse cancel_all(const std::map<std::string, std::string>& query) {
        const std::string side = query.count("side") ? query.at("side") : "";
        json::Value::Array gone;
        // A query without "contract" matches no order and leaves the list as it is. With a side,
        // the two comparisons must agree: for "bid" and size 5 both are false and the order goes,
        // for "bid" and size -5 they differ and it stays.
        std::erase_if(orders, [&](const Order& o) {
            const bool matches = query.count("contract") && query.at("contract") == o.contract &&
                                 (side.empty() || (side == "ask") == (o.size < 0));
            // The record is made inside the predicate, while the order is still there to read; the
            // predicate runs once for each order, so a cancelled one is reported once.
            if (matches) gone.push_back(order_record(o, "finished"));
            return matches;
        });
        return json_answer(json::to_string(json::Value(std::move(gone))));
    }

    // ---- spot routes (main API host) ----

    bool is_refused_pair(const std::string& pair) const {
        // Pairs go by their "id" where contracts go by "name", so `contract` cannot be used to
        // look them up.
        bool listed = false;
        for (const auto& p : pairs) listed = listed || json_text(p, "id") == pair;
        return !listed ||
               std::find(refused_contracts.begin(), refused_contracts.end(), pair) != refused_contracts.end();
    }

    // A spot order in the shape of the recorded placement answer.
    static json::Value spot_record(const SpotOrder& o, std::string_view status) {
        // The recording is of another order, so whatever tells of fills is reset: `left` is the
        // full amount, `filled_total` is "0" and the average price is null. An empty price is
        // written as "0".
        json::Value record = fixture_json("gateio/spot/orders.create.full.response.json");
        if (auto* object = record.if_object()) {
            (*object)["id"] = json::Value(o.id);
            (*object)["text"] = json::Value(o.text);
            (*object)["currency_pair"] = json::Value(o.pair);
            (*object)["side"] = json::Value(o.side);
            (*object)["type"] = json::Value(o.type);
            (*object)["amount"] = json::Value(o.amount);
            (*object)["price"] = json::Value(o.price.empty() ? std::string("0") : o.price);
            (*object)["time_in_force"] = json::Value(o.tif);
            (*object)["account"] = json::Value(o.account);
            (*object)["status"] = json::Value(status);
            (*object)["left"] = json::Value(o.amount);
            (*object)["filled_total"] = json::Value("0");
            (*object)["avg_deal_price"] = json::Value();
        }
        return record;
    }

    SpotOrder spot_from_body(const json::Value& body) {
        SpotOrder o;
        // The same counter as for futures, kept as text because spot answers give the id as a
        // string.
        o.id = std::to_string(next_id++);
        o.pair = json_text(body, "currency_pair");
        o.side = json_text(body, "side");
        o.type = json_text(body, "type");
        o.amount = json_text(body, "amount");
        o.price = json_text(body, "price");
        o.tif = json_text(body, "time_in_force");
        o.text = json_text(body, "text");
        o.account = json_text(body, "account");
        return o;
    }

    // Ids are compared as text, so this needs no check for digits: a client's own text simply
    // equals none of them.
    SpotOrder* find_spot(const std::string& id) {
        for (auto& o : spot_orders) {
            if (o.id == id) return &o;
        }
        return nullptr;
    }

    ScriptedResponse place_spot(const json::Value& body) {
        // Decided before `spot_from_body`, so a refusal takes no id and stores nothing.
        if (is_refused_pair(json_text(body, "currency_pair"))) {
            return label_answer(400, "BALANCE_NOT_ENOUGH", "balance not enough");
        }
        SpotOrder o = spot_from_body(body);
        spot_orders.push_back(o);
        return json_answer(json::to_string(spot_record(o, "open")), 201);
    }

    // Gate.io's batch answer: a placed entry is the order with "succeeded" true, a refused one carries "succeeded"
    // false with its label and message.
    ScriptedResponse place_spot_batch(const json::Value& body) {
        json::Value::Array answer;
        if (const auto* items = body.if_array()) {
            for (const auto& item : *items) {
                if (is_refused_pair(json_text(item, "currency_pair"))) {
                    // A refused order has no id, so its entry echoes the client's "text", by which
                    // the client can tell which order it was.
                    json::Value::Object entry{{"text", json::Value(json_text(item, "text"))},
                                              {"succeeded", json::Value(false)},
                                              {"label", json::Value("BALANCE_NOT_ENOUGH")},
                                              {"message", json::Value("balance not enough")}};
                    answer.emplace_back(std::move(entry));
                    continue;
                }
                SpotOrder o = spot_from_body(item);
                spot_orders.push_back(o);
                json::Value entry = spot_record(o, "open");
                (*entry.if_object())["succeeded"] = json::Value(true);
                (*entry.if_object())["label"] = json::Value("");
                (*entry.if_object())["message"] = json::Value("");
                answer.push_back(std::move(entry));
            }
        }
        return json_answer(json::to_string(json::Value(std::move(answer))));
    }

    ScriptedResponse cancel_spot_batch(const json::Value& body) {
        json::Value::Array answer;
        if (const auto* items = body.if_array()) {
            for (const auto& item : *items) {
                const std::string id = json_text(item, "id");
                SpotOrder* o = find_spot(id);
                // An id sent with another pair than the order's counts as not found, and the order
                // stays open.
                const bool found = o != nullptr && o->pair == json_text(item, "currency_pair");
                // `o` points to a removed element from here on, so the entry is built from `item`,
                // `id` and `found` alone.
                if (found) std::erase_if(spot_orders, [&](const SpotOrder& x) { return x.id == id; });
                json::Value::Object entry{{"currency_pair", json::Value(json_text(item, "currency_pair"))},
                                          {"id", json::Value(id)},
                                          {"succeeded", json::Value(found)},
                                          {"account", json::Value(json_text(item, "account"))}};
                // A cancelled entry has null for label and message, where a placed entry of the
                // order batch has empty strings.
                if (found) {
                    entry.emplace("label", json::Value());
                    entry.emplace("message", json::Value());
                } else {
                    entry.emplace("label", json::Value("ORDER_NOT_FOUND"));
                    entry.emplace("message", json::Value("Order not found"));
                }
                answer.emplace_back(std::move(entry));
            }
        }
        return json_answer(json::to_string(json::Value(std::move(answer))));
    }

    ScriptedResponse one_spot_order(const std::string& method, const std::string& id_text,
                                    const std::map<std::string, std::string>& query, const json::Value& body) {
        SpotOrder* o = find_spot(percent_decoded(id_text));
        // The query must name the order's pair, for an amend and a cancel alike; a missing or
        // different one is answered like an unknown id.
        if (o == nullptr || !query.count("currency_pair") || query.at("currency_pair") != o->pair) {
            return label_answer(404, "ORDER_NOT_FOUND", "Order not found");
        }
        if (method == "PATCH") {
            // Only the price is amended; with an empty one the order stays as it was and is still
            // answered as open.
            if (const std::string price = json_text(body, "price"); !price.empty()) o->price = price;
            return json_answer(json::to_string(spot_record(*o, "open")));
        }
        // A copy and not a reference, because `erase_if` moves later orders over the removed one:
        // `gone.id` would change while the predicate still compares with it.
        const SpotOrder gone = *o;
        std::erase_if(spot_orders, [&](const SpotOrder& x) { return x.id == gone.id; });
        return json_answer(json::to_string(spot_record(gone, "cancelled")));
    }

    ScriptedResponse spot_orders_route(const std::string& method, const std::map<std::string, std::string>& query,
                                       const json::Value& body) {
        if (method == "POST") return place_spot(body);
        const std::string pair = query.count("currency_pair") ? query.at("currency_pair") : "";
        const std::string side = query.count("side") ? query.at("side") : "";
        json::Value::Array list;
        if (method == "DELETE") {
            std::erase_if(spot_orders, [&](const SpotOrder& o) {
                // Spot orders name their side, so it is compared as text; futures and option
                // orders have it in the sign of their size.
                const bool matches = o.pair == pair && (side.empty() || side == o.side);
                if (!matches) return false;
                json::Value record = spot_record(o, "cancelled");
                (*record.if_object())["succeeded"] = json::Value(true);
                list.push_back(std::move(record));
                return true;
            });
        } else {
            const auto [from, limit] = page_of(query);
            std::size_t listed = 0;
            for (const auto& o : spot_orders) {
                // The pair is tested first, so orders of other pairs do not move `listed` on and
                // the offset counts within the pair.
                if (o.pair == pair && listed++ >= from && list.size() < limit) list.push_back(spot_record(o, "open"));
            }
        }
        return json_answer(json::to_string(json::Value(std::move(list))));
    }

    std::optional<ScriptedResponse> spot_answer(const RecordedRequest& request, const std::string& path,
                                                const std::map<std::string, std::string>& query,
                                                const json::Value& body) {
        constexpr std::string_view spot = "/api/v4/spot";
        // No value means that no spot route took the path, and `answer` tries the next routes. An
        // unknown path below the spot prefix does so too and ends at the 404 there.
        if (path.rfind(spot, 0) != 0) return std::nullopt;
        if (path == std::string(spot) + "/currency_pairs") {
            return json_answer(json::to_string(json::Value(pairs)));
        }
        if (path == std::string(spot) + "/orders") return spot_orders_route(request.method, query, body);
        if (path.rfind(std::string(spot) + "/orders/", 0) == 0) {
            // 8 is the length of "/orders/": "/api/v4/spot/orders/58001" leaves "58001".
            return one_spot_order(request.method, path.substr(spot.size() + 8), query, body);
        }
        if (path == std::string(spot) + "/batch_orders") return place_spot_batch(body);
        if (path == std::string(spot) + "/cancel_batch_orders") return cancel_spot_batch(body);
        if (path == std::string(spot) + "/order_book") {
            // The recording is sent as it is, without parsing. A fixture that cannot be read gives
            // an empty body here and does not stop the test by itself.
            const auto text = read_fixture("gateio/spot/order-book.response.json");
            return json_answer(text ? *text : std::string());
        }
        return std::nullopt;
    }

    // Whether an option order is one a list or a cancel-all selects ("contract", else "underlying", and "side").
    static bool selects(const Order& o, const std::map<std::string, std::string>& query) {
        // Each filter given must hold and one left out restricts nothing, so a query without any
        // selects every option order, unlike the futures list, which needs a contract.
        if (query.count("contract") && query.at("contract") != o.contract) return false;
        // The dash ends the underlying's name: without it "BTC_USD" would also select
        // "BTC_USDT-20211216-5000-P".
        if (query.count("underlying") && o.contract.rfind(query.at("underlying") + "-", 0) != 0) return false;
        if (query.count("side") && (query.at("side") == "ask") != (o.size < 0)) return false;
        return true;
    }

    // The options routes, or none for another path.
    std::optional<ScriptedResponse> options_answer(const std::string& method, const std::string& path,
                                                   const std::map<std::string, std::string>& query,
                                                   const json::Value& body) {
        constexpr std::string_view orders_path = "/api/v4/options/orders";
        constexpr std::string_view option_answer = "gateio/options/orders.create.response.json";
        if (path == "/api/v4/options/contracts") {
            // Gate.io lists option contracts by underlying only.
            if (!query.count("underlying")) {
                return label_answer(400, "MISSING_REQUIRED_PARAM", "Missing required parameter: underlying");
            }
            json::Value::Array listed;
            for (const auto& c : option_contracts) {
                if (json_text(c, "underlying") == query.at("underlying")) listed.push_back(c);
            }
            return json_answer(json::to_string(json::Value(std::move(listed))));
        }
        if (path == "/api/v4/options/positions") {
            const auto text = read_fixture("gateio/options/positions.response.json");
            return json_answer(text ? *text : std::string());
        }
        if (path == "/api/v4/options/accounts") {
            const auto text = read_fixture("gateio/options/accounts.response.json");
            return json_answer(text ? *text : std::string());
        }
        if (path == orders_path && method == "POST") {
            // Covers a contract that is not listed and one passed to `refuse_contract`; both get
            // this label.
            if (is_refused(json_text(body, "contract")))
                return label_answer(400, "INVALID_CONTRACT", "no such contract");
            Order o = from_body(body);
            option_orders.push_back(o);
            return json_answer(json::to_string(order_record(o, "open", option_answer)), 201);
        }
        if (path == orders_path) {
            // A list is paged as the futures' is (at most "limit", 100 without one, from "offset"); a cancel-all
            // takes every order it selects.
            const auto [from, limit] = page_of(query);
            const bool cancelling = method == "DELETE";
            json::Value::Array listed;
            std::size_t selected = 0;
            // One pass serves both uses: returning true removes the order, returning false keeps
            // it, so a plain list goes through `erase_if` without changing anything.
            std::erase_if(option_orders, [&](const Order& o) {
                if (!selects(o, query)) return false;
                if (cancelling) {
                    listed.push_back(order_record(o, "finished", option_answer));
                    return true;
                }
                if (selected++ >= from && listed.size() < limit)
                    listed.push_back(order_record(o, "open", option_answer));
                return false;
            });
            return json_answer(json::to_string(json::Value(std::move(listed))));
        }
        if (path.rfind(std::string(orders_path) + "/", 0) == 0) {
            const std::string id = percent_decoded(path.substr(orders_path.size() + 1));
            for (auto o = option_orders.begin(); o != option_orders.end(); ++o) {
                // Compared as text, so an id with a leading zero or a letter matches no order.
                if (std::to_string(o->id) != id) continue;
                const Order gone = *o;
                // The erase ends the life of `o`, so the loop is left right after it and the
                // answer is made from the copy.
                option_orders.erase(o);
                return json_answer(json::to_string(order_record(gone, "finished", option_answer)));
            }
            return label_answer(404, "ORDER_NOT_FOUND", "Order not found");
        }
        return std::nullopt;
    }

    ScriptedResponse answer(const RecordedRequest& request) {
        // Held until the answer is built, which keeps the pointers from `find`, `find_spot` and
        // `contract` good while a route uses them.
        std::lock_guard lock(mutex);
        // Not decoded, because the signature covers the path as it was sent; ids and names are
        // decoded where a route reads them. Without a '?' the whole target is the path.
        const std::string path = request.target.substr(0, request.target.find('?'));
        const std::string query = raw_query_of(request.target);
        // A scripted failure goes before authentication, so it answers a wrongly signed request
        // too, adds nothing to `refused` and stores no order.
        if (auto failure = failures.take(path)) {
            GateIoFailure& f = *failure;
            ScriptedResponse response = json_answer(std::move(f.body), f.status);
            // A stall keeps the scripted status and body and only asks for a delay before the
            // head, so a client with a shorter time limit gives up first.
            if (f.stall) response.delay_before_head = std::chrono::seconds(60);
            return response;
        }
        const bool btc = path.rfind("/api/v4/futures/btc/", 0) == 0;
        // Paths outside /futures/btc get the usdt prefix, so each futures route below is written
        // once for both currencies.
        const std::string futures = btc ? "/api/v4/futures/btc" : "/api/v4/futures/usdt";
        // The USDT contracts, a single one included, and the spot pairs may be read unsigned. A
        // request for them that does carry a signature is checked all the same, so a wrong one is
        // still noticed.
        const bool is_public =
            (path.rfind("/api/v4/futures/usdt/contracts", 0) == 0 || path == "/api/v4/spot/currency_pairs") &&
            header_of(request, "SIGN").empty();
        if (!is_public) {
            if (auto refusal = authentication_refusal(request, path, query)) return std::move(*refusal);
        }
        if (request.method == "DELETE" && !request.body.empty()) {
            return label_answer(400, "INVALID_REQUEST_BODY", "DELETE carries no body");
        }
        // The routes read these parsed parameters, while the signature was checked against the
        // query text.
        const auto params = query_of(request.target);
        const json::Value body = json_of(request.body);
        // Bodies of other methods, such as the PATCH that amends a spot order, are not compared
        // with the documented example.
        if (request.method == "POST" || request.method == "PUT") {
            const json::Value* documented = nullptr;
            // "orders" in the path takes in both /orders and /batch_orders. /cancel_batch_orders
            // is left out because its items name orders to cancel and are no order bodies.
            if (path.rfind("/api/v4/spot/", 0) == 0 && path.find("orders") != std::string::npos &&
                path.find("cancel") == std::string::npos) {
                documented = &documented_spot_order;
            } else if (path.rfind("/api/v4/options/orders", 0) == 0) {
                documented = &documented_option_order;
            } else if (path.rfind(futures + "/", 0) == 0 && path.find("orders") != std::string::npos) {
                // This takes in /price_orders too, whose order `undocumented_types` finds under
                // "initial".
                documented = &documented_order;
            }
            if (documented != nullptr) {
                if (auto refusal = undocumented_types(*documented, body)) return std::move(*refusal);
            }
        }
        if (auto spot = spot_answer(request, path, params, body)) return std::move(*spot);
        if (auto routed = options_answer(request.method, path, params, body)) return std::move(*routed);
        if (path == futures + "/contracts") {
            return json_answer(json::to_string(json::Value(btc ? btc_contracts : contracts)));
        }
        if (path == futures + "/accounts") {
            json::Value account = fixture_json("gateio/futures/accounts.response.json");
            if (auto* object = account.if_object()) {
                // One recorded account serves both currencies; for the BTC account the currency is
                // put right.
                if (btc) (*object)["currency"] = json::Value("BTC");
                (*object)["in_dual_mode"] = json::Value(dual_mode);
            }
            return json_answer(json::to_string(account));
        }
        if (path.rfind(std::string(futures) + "/contracts/", 0) == 0) {
            // 11 is the length of "/contracts/", so "/api/v4/futures/usdt/contracts/ETH_USDT"
            // leaves "ETH_USDT".
            const json::Value* found = contract(percent_decoded(path.substr(futures.size() + 11)));
            if (found == nullptr) return label_answer(404, "CONTRACT_NOT_FOUND", "Contract not found");
            return json_answer(json::to_string(*found));
        }
        if (path == std::string(futures) + "/orders") {
            if (request.method == "POST") return place(body);
            if (request.method == "DELETE") return cancel_all(params);
            return open_orders(params);
        }
        if (path.rfind(std::string(futures) + "/orders/", 0) == 0) {
            return one_order(request.method, path.substr(futures.size() + 8), body);
        }
        // A trigger order gets an id but is not stored, so it shows neither in the open orders nor
        // in `open_order_count`.
        if (path == std::string(futures) + "/price_orders") {
            json::Value::Object id{{"id", json::Value(next_id++)}};
            return json_answer(json::to_string(json::Value(std::move(id))), 201);
        }
        if (path == std::string(futures) + "/batch_orders") return place_batch(body);
        if (path == std::string(futures) + "/positions") {
            json::Value recorded = fixture_json("gateio/futures/positions.response.json");
            auto* list = recorded.if_array();
            // Without extra positions the recording goes out whole and the paging parameters are
            // ignored; paging starts once `add_positions` has put some in.
            if (list == nullptr || extra_positions.empty()) return json_answer(json::to_string(recorded));
            list->insert(list->end(), extra_positions.begin(), extra_positions.end());
            const auto [from, limit] = page_of(params);
            json::Value::Array page;
            // With 151 positions, offset=100 and no limit give the last 51. An offset past the end
            // gives an empty page and no error.
            for (std::size_t i = from; i < list->size() && page.size() < limit; ++i) page.push_back((*list)[i]);
            return json_answer(json::to_string(json::Value(std::move(page))));
        }
        if (path == "/api/v4/margin/cross/accounts") {
            const auto text = read_fixture("gateio/unified/accounts.response.json");
            return json_answer(text ? *text : std::string());
        }
        // Reached after authentication, so a wrongly signed request for an unknown path is
        // answered 401, not 404.
        return label_answer(404, "NOT_FOUND", "no such path");
    }
};

// Each list starts with the recorded entries; further ones are copies of the first with some
// members replaced, so the rest of their members keep the recorded form. A fixture that yields no
// entries leaves its list empty, and orders for its names are then refused.
GateIoStandIn::GateIoStandIn(const TestCa& ca, std::string api_key, std::string api_secret)
    : ScriptedRestStandIn(ca), state_(std::make_shared<State>()) {
    state_->api_key = std::move(api_key);
    state_->api_secret = std::move(api_secret);
    const json::Value recorded = fixture_json("gateio/futures/contracts.usdt.response.json");
    if (const auto* list = recorded.if_array(); list != nullptr && !list->empty()) {
        state_->contracts = *list;
        json::Value eth = list->front();
        if (auto* object = eth.if_object()) {
            (*object)["name"] = json::Value("ETH_USDT");
            (*object)["quanto_multiplier"] = json::Value("0.01");
            (*object)["order_price_round"] = json::Value("0.05");
        }
        state_->contracts.push_back(std::move(eth));
    }
    const json::Value listed = fixture_json("gateio/spot/currency-pairs.response.json");
    if (const auto* list = listed.if_array(); list != nullptr && !list->empty()) {
        state_->pairs = *list;
        json::Value btc = list->front();
        // The figures agree with each other: four decimals of amount make 0.0001 the smallest
        // step, which is also the least amount.
        if (auto* object = btc.if_object()) {
            (*object)["id"] = json::Value("BTC_USDT");
            (*object)["base"] = json::Value("BTC");
            (*object)["min_base_amount"] = json::Value("0.0001");
            (*object)["min_quote_amount"] = json::Value("3");
            (*object)["amount_precision"] = json::Value(std::int64_t{4});
            (*object)["precision"] = json::Value(std::int64_t{2});
        }
        state_->pairs.push_back(std::move(btc));
    }
    const json::Value btc = fixture_json("gateio/futures/contracts.btc.response.json");
    if (const auto* list = btc.if_array()) state_->btc_contracts = *list;
    // The recorded BTC_USDT call, a BTC_USDT put (the recorded position's contract) and an ETH_USDT call made from it.
    const json::Value options = fixture_json("gateio/options/contracts.response.json");
    if (const auto* list = options.if_array(); list != nullptr && !list->empty()) {
        state_->option_contracts = *list;
        // Replaces the members that a contract's name spells out, so the arguments have to agree
        // with the name; everything else stays that of the first recorded option.
        const auto derived = [&](std::string_view name, std::string_view underlying, std::string_view strike, bool call,
                                 std::int64_t expiry) {
            json::Value made = list->front();
            if (auto* object = made.if_object()) {
                (*object)["name"] = json::Value(name);
                (*object)["underlying"] = json::Value(underlying);
                (*object)["strike_price"] = json::Value(strike);
                (*object)["is_call"] = json::Value(call);
                (*object)["expiration_time"] = json::Value(expiry);
            }
            state_->option_contracts.push_back(std::move(made));
        };
        // The name reads as underlying BTC_USDT, expiry 2021-12-16, strike 5000 and a put, hence
        // `call` false; 1639641600 is 08:00 UTC on that day.
        derived("BTC_USDT-20211216-5000-P", "BTC_USDT", "5000", false, 1639641600);
        derived("ETH_USDT-20211216-3000-C", "ETH_USDT", "3000", true, 1639641600);
    }
    // Comes last because requests can be answered from the state once it is handed over; the lines
    // before it fill the state without the lock.
    answer_with(state_);
}

GateIoStandIn::~GateIoStandIn() = default;

// The contract stays listed, so a client still finds it and meets the refusal only on placing an
// order. Adding a name twice changes nothing, as only its presence is tested.
void GateIoStandIn::refuse_contract(std::string contract) {
    std::lock_guard lock(state_->mutex);
    state_->refused_contracts.push_back(std::move(contract));
}

void GateIoStandIn::set_price_round(const std::string& contract, std::string round) {
    std::lock_guard lock(state_->mutex);
    // Both futures lists are gone through to the end, so `round` is copied into each match and not
    // moved. Options are left alone, and an unknown name changes nothing.
    for (auto* list : {&state_->contracts, &state_->btc_contracts}) {
        for (auto& listed : *list) {
            auto* object = listed.if_object();
            const auto* name = object == nullptr ? nullptr : listed.find("name");
            if (name != nullptr && name->if_string() != nullptr && *name->if_string() == contract) {
                (*object)["order_price_round"] = json::Value(round);
            }
        }
    }
}

void GateIoStandIn::list_contract(std::string name) {
    std::lock_guard lock(state_->mutex);
    // A dash marks an option's name, as in "ETH_USDT-20211216-3000-C"; names without one go to the
    // USDT futures.
    const auto dash = name.find('-');
    auto& list = dash == std::string::npos ? state_->contracts : state_->option_contracts;
    // The new entry is a copy of the first one, so with an empty list there is nothing to copy and
    // the call does nothing.
    if (list.empty()) return;
    json::Value made = list.front();
    if (auto* object = made.if_object()) {
        (*object)["name"] = json::Value(name);
        // The text before the first dash, "ETH_USDT" in the example, is what the options route
        // filters by. Strike and expiry stay those of the copied contract, whatever the name says.
        if (dash != std::string::npos) (*object)["underlying"] = json::Value(name.substr(0, dash));
    }
    list.push_back(std::move(made));
}

void GateIoStandIn::delist_contract(const std::string& name) {
    std::lock_guard lock(state_->mutex);
    // The BTC-settled list is not touched. Orders already open stay open; new ones are refused
    // once no list has the name.
    for (auto* list : {&state_->contracts, &state_->option_contracts}) {
        std::erase_if(*list, [&](const json::Value& c) { return json_text(c, "name") == name; });
    }
}

// The server keeps this count, so the state's mutex is not taken.
std::size_t GateIoStandIn::connections_dropped_by_client() const { return server().connections_dropped_by_client(); }

// Both the USDT and the BTC account show this value from the next request on.
void GateIoStandIn::set_dual_mode(bool dual) {
    std::lock_guard lock(state_->mutex);
    state_->dual_mode = dual;
}

// Puts orders straight into the lists without the checks of a placement, so the name need not be
// listed. `spot` has to be told because "BTC_USDT" names both a pair and a futures contract, while
// an option shows by its dash.
void GateIoStandIn::add_open_orders(const std::string& name, std::size_t count, bool spot) {
    std::lock_guard lock(state_->mutex);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t id = state_->next_id++;
        const std::string text = "t-listed" + std::to_string(id);
        if (spot) {
            state_->spot_orders.push_back(
                {std::to_string(id), name, "buy", "limit", "0.001", "26000", "gtc", text, "spot"});
        } else if (name.find('-') != std::string::npos) {
            // The values go by position, in the order `Order` declares its members, so a member
            // added in the middle there shifts them. Size 1 makes each one a bid.
            state_->option_orders.push_back({id, name, 1, 100, "gtc", text, false});
        } else {
            state_->orders.push_back({id, name, 1, 26000, "gtc", text, false});
        }
    }
}

void GateIoStandIn::add_positions(const std::string& contract, std::size_t count) {
    const json::Value recorded = fixture_json("gateio/futures/positions.response.json");
    const auto* list = recorded.if_array();
    // With no recorded position to copy, the call returns and leaves the extra positions of an
    // earlier call in place.
    if (list == nullptr || list->empty()) return;
    std::lock_guard lock(state_->mutex);
    // A further call replaces the positions of the one before and does not add to them; a count of
    // 0 brings back the plain recording.
    state_->extra_positions.clear();
    for (std::size_t i = 0; i < count; ++i) {
        // Copies of the first recorded position on one contract, told apart by size: a count of 3
        // gives sizes 1, 2 and 3.
        json::Value position = list->front();
        (*position.if_object())["contract"] = json::Value(contract);
        (*position.if_object())["size"] = json::Value(static_cast<std::int64_t>(i + 1));
        state_->extra_positions.push_back(std::move(position));
    }
}

// Counts futures orders only; open spot and option orders are in lists of their own.
std::size_t GateIoStandIn::open_order_count() const {
    std::lock_guard lock(state_->mutex);
    return state_->orders.size();
}

}  // namespace support
