/*
 * Acts as a small OKX REST server with a memory: orders placed through it stay open, are listed,
 * amended and cancelled. State::answer() takes every request through the same path: a scripted
 * failure first, then authentication unless the request is a keyless public one, then the route's
 * handler. Order requests go through act() entry by entry and change `orders`, which pending()
 * reads back; instrument and account answers are built from recorded fixtures. Handlers and the
 * test's setters share one State, guarded by its mutex.
 */
#include "support/okx_stand_in.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <ctime>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>

#include "platform/json/json.h"
#include "support/request_parts.h"
#include "support/fixtures.h"
#include "support/text_codes.h"

namespace support {

namespace json = platform::json;

namespace {

// OKX sends its code as text, so 0 becomes "0"; the HTTP status is separate and is set by the
// callers that need another one.
ScriptedResponse okx_envelope(std::int64_t code, std::string msg, json::Value data) {
    json::Value::Object body{
        {"code", json::Value(std::to_string(code))}, {"msg", json::Value(std::move(msg))}, {"data", std::move(data)}};
    return json_answer(json::to_string(json::Value(std::move(body))));
}

// "2020-12-08T09:08:57.715Z" within 30 s of now.
bool fresh_iso_time(const std::string& text) {
    // The fixed places are checked by hand because sscanf alone is laxer: it accepts shorter
    // numbers, and its count of 7 does not tell whether the final 'Z' matched.
    if (text.size() != 24 || text[10] != 'T' || text[19] != '.' || text[23] != 'Z') return false;
    std::tm tm{};
    int millis = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3dZ", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                    &tm.tm_min, &tm.tm_sec, &millis) != 7) {
        return false;
    }
    // std::tm counts years from 1900 and months from 0, so 2020-12 becomes 120 and 11.
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    // timegm reads the fields as UTC; mktime would shift them by the machine's time zone.
    const std::time_t sent = timegm(&tm);
    const std::time_t now = std::time(nullptr);
    // The distance counts in both directions, in whole seconds: 30 passes, 31 does not. The
    // milliseconds are parsed but left out.
    return sent != -1 && std::abs(static_cast<long long>(now - sent)) <= 30;
}

// The OPTION instrument families served, each from its own recorded list.
constexpr std::string_view option_families[] = {"BTC-USD", "ETH-USD"};

// "BTC-USD" gives "okx/v5/public/instruments.option-btc-usd.response.json". The cast to unsigned
// char is needed because tolower is undefined for negative values.
std::string option_fixture(std::string_view family) {
    std::string name = "okx/v5/public/instruments.option-";
    for (const char c : family) name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return name + ".response.json";
}

// Ids of the family's recorded options, which the constructor adds to the instruments that take
// orders. A fixture without a "data" array yields none.
std::vector<std::string> option_ids(std::string_view family) {
    std::vector<std::string> ids;
    const json::Value list = fixture_json(option_fixture(family));
    const json::Value* data = list.find("data");
    if (data == nullptr || data->if_array() == nullptr) return ids;
    for (const auto& item : *data->if_array()) ids.push_back(json_text(item, "instId"));
    return ids;
}

// The OPTION instruments of the asked family ("instFamily"): its recorded list, or an empty one.
ScriptedResponse option_instruments(const std::map<std::string, std::string>& query) {
    const auto family = query.find("instFamily");
    const bool served =
        family != query.end() && std::find(std::begin(option_families), std::end(option_families),
                                           std::string_view(family->second)) != std::end(option_families);
    // An unknown or absent family is no error: code 0 with an empty list.
    if (!served) return okx_envelope(0, "", json::Value::Array{});
    const auto text = read_fixture(option_fixture(family->second));
    return json_answer(text ? *text : std::string());
}

}  // namespace

// The parts are joined without separators, and the target includes its query: a GET of the balance
// signs "<timestamp>GET/api/v5/account/balance?ccy=BTC" with an empty body. A target re-encoded or
// reordered after signing therefore no longer matches.
std::string okx_signature(std::string_view secret, std::string_view timestamp, std::string_view method,
                          std::string_view target, std::string_view body) {
    std::string message;
    message.append(timestamp).append(method).append(target).append(body);
    return hmac_sha256_base64(secret, message);
}

struct OkxStandIn::State : StandInState<OkxFailure> {
    // An open order. Prices and sizes stay texts, so they are listed exactly as they were sent,
    // with no rounding.
    struct Order {
        std::string id;
        std::string link_id;
        std::string inst_id;
        std::string side;
        std::string type;
        std::string px;
        std::string sz;
        std::string td_mode;
        bool reduce_only = false;
    };

    std::string api_key;
    std::string api_secret;
    std::string passphrase;
    std::string simulated;
    // Decides which ids take orders; the instrument answers are built from the fixtures and
    // listed_since instead.
    std::vector<std::string> instruments;   // instrument ids served
    std::vector<std::string> listed_since;  // of those, the ones list_instrument added
    // Ids whose new orders fail although they are served; cancelling and amending do not look
    // here.
    std::vector<std::string> refused_instruments;
    std::map<std::string, std::string> ticks;  // instrument id -> the "tickSz" served instead of the recorded one
    std::vector<Order> orders;
    // Shared by placed and added orders, and not reset when orders are cleared. The first order
    // gets id 1001, and ids keep rising, which the paging in pending() relies on.
    std::uint64_t next_id = 1;
    std::string position_mode = "net_mode";  // one-way: the account a test starts with

    // OKX's authentication answer for a request that does not pass, or none.
    std::optional<ScriptedResponse> authentication_refusal(const RecordedRequest& request) {
        const std::string key = header_of(request, "OK-ACCESS-KEY");
        const std::string timestamp = header_of(request, "OK-ACCESS-TIMESTAMP");
        const std::string sign = header_of(request, "OK-ACCESS-SIGN");
        std::optional<ScriptedResponse> refusal;
        // The first failing check decides the code, so a request with both a wrong key and a bad
        // signature gets 50111. The signature comes last, once the key, passphrase, time and
        // environment have passed.
        if (key != api_key) {
            refusal = okx_envelope(50111, "Invalid OK-ACCESS-KEY.", json::Value::Array{});
        } else if (header_of(request, "OK-ACCESS-PASSPHRASE") != passphrase) {
            refusal = okx_envelope(50105, "Your OK-ACCESS-PASSPHRASE is incorrect.", json::Value::Array{});
        } else if (!fresh_iso_time(timestamp)) {
            refusal = okx_envelope(50112, "Invalid OK-ACCESS-TIMESTAMP.", json::Value::Array{});
        } else if (header_of(request, "x-simulated-trading") != simulated) {
            refusal = okx_envelope(50101, "APIKey does not match current environment.", json::Value::Array{});
        } else if (sign != okx_signature(api_secret, timestamp, request.method, request.target, request.body)) {
            refusal = okx_envelope(50113, "Invalid Sign", json::Value::Array{});
        }
        if (refusal) {
            // Counts each refusal once, whatever its reason; all of them share the HTTP status
            // 401.
            ++refused;
            refusal->status = 401;
        }
        return refusal;
    }

    bool known(const std::string& inst_id) const {
        return std::find(instruments.begin(), instruments.end(), inst_id) != instruments.end();
    }
    bool is_refused(const std::string& inst_id) const {
        return !known(inst_id) ||
               std::find(refused_instruments.begin(), refused_instruments.end(), inst_id) != refused_instruments.end();
    }

    // Finds an open order by either id. Empty ids are skipped, or a request without "clOrdId"
    // would match the first order placed without one. The pointer goes into `orders` and is valid
    // only until that vector grows or shrinks.
    Order* find_order(const json::Value& item) {
        const std::string id = json_text(item, "ordId");
        const std::string link = json_text(item, "clOrdId");
        for (auto& o : orders) {
            if ((!id.empty() && o.id == id) || (!link.empty() && o.link_id == link)) return &o;
        }
        return nullptr;
    }

    // Serves successes and failures alike: `code` becomes the entry's own "sCode". The time is
    // fixed, so it says nothing about when the order was handled.
    static json::Value ack(const Order& o, std::string_view code, std::string_view msg, bool amend = false) {
        json::Value::Object item{{"clOrdId", json::Value(o.link_id)},
                                 {"ordId", json::Value(o.id)},
                                 {"tag", json::Value("")},
                                 {"ts", json::Value("1695190491421")},
                                 {"sCode", json::Value(std::string(code))},
                                 {"sMsg", json::Value(std::string(msg))}};
        if (amend) item["reqId"] = json::Value("");
        return json::Value(std::move(item));
    }

    // One entry of an order request: its acknowledgement, refused when the instrument is not served or refused.
    json::Value act(const std::string& path, const json::Value& item) {
        // The path alone tells the operation, for single and batch routes alike:
        // "cancel-batch-orders" contains "cancel", "amend-order" contains "amend", and anything
        // else places an order.
        const bool cancel = path.find("cancel") != std::string::npos;
        const bool amend = path.find("amend") != std::string::npos;
        if (!cancel && !amend) {
            Order o;
            o.link_id = json_text(item, "clOrdId");
            o.inst_id = json_text(item, "instId");
            // Refused before an id is given, so the acknowledgement carries the client's id and an
            // empty "ordId", and no number is used up.
            if (is_refused(o.inst_id)) return ack(o, "51008", "Order failed. Insufficient USDT balance in account.");
            o.type = json_text(item, "ordType");
            o.px = json_text(item, "px");
            // The order types OKX's "Place order" documents; every one but a market order names its price.
            static const std::set<std::string, std::less<>> order_types = {
                "market", "limit", "post_only", "fok", "ioc", "optimal_limit_ioc", "mmp", "mmp_and_post_only"};
            if (!order_types.contains(o.type)) return ack(o, "51000", "Parameter ordType error");
            // optimal_limit_ioc is let through without a price too. With an empty "px", "limit"
            // fails with 51000 while "market" goes on.
            if (o.type != "market" && o.type != "optimal_limit_ioc" && o.px.empty()) {
                return ack(o, "51000", "Parameter px error");
            }
            o.id = std::to_string(1000 + next_id++);
            o.side = json_text(item, "side");
            o.sz = json_text(item, "sz");
            o.td_mode = json_text(item, "tdMode");
            // A JSON true (linear swaps) or the text "true" (inverse swaps).
            const json::Value* reduce = item.find("reduceOnly");
            o.reduce_only = reduce != nullptr && ((reduce->if_bool() != nullptr && *reduce->if_bool()) ||
                                                  json_text(item, "reduceOnly") == "true");
            // Stored as a copy, because `o` is still needed for the acknowledgement.
            orders.push_back(o);
            return ack(o, "0", "Order placed");
        }
        Order* found = find_order(item);
        // An order that was cancelled earlier ends up here as well, since cancelling erases it.
        // The answer echoes the ids asked for, so the client can match it to its request.
        if (found == nullptr) {
            Order missing;
            missing.id = json_text(item, "ordId");
            missing.link_id = json_text(item, "clOrdId");
            // OKX's answers for an order it does not hold: a cancellation's and an amendment's.
            if (cancel) {
                return ack(missing, "51400",
                           "Order cancellation failed as the order has been filled, canceled or does not exist");
            }
            return ack(missing, "51503",
                       "Order modification failed as the order has been filled, canceled or does not "
                       "exist",
                       true);
        }
        // Erasing invalidates `found`, so the acknowledgement is made from a copy taken before.
        Order copy = *found;
        if (cancel) {
            // `found` is a plain pointer; its distance from the vector's first element gives the
            // position to erase.
            orders.erase(orders.begin() + (found - orders.data()));
            return ack(copy, "0", "");
        }
        found->sz = json_text(item, "newSz");
        found->px = json_text(item, "newPx");
        return ack(copy, "0", "", true);
    }

    // The answer of an order request: code 0 when every entry went through, 1 when none did, 2 otherwise.
    ScriptedResponse orders_answer(const std::string& path, const json::Value& body) {
        // Batch routes send an array and single ones an object; both are answered with an array
        // holding one acknowledgement per entry, in the order of the request.
        json::Value::Array data;
        if (const auto* items = body.if_array()) {
            for (const auto& item : *items) data.push_back(act(path, item));
        } else {
            data.push_back(act(path, body));
        }
        std::size_t failed = 0;
        // Entries are judged by the "sCode" of their acknowledgements. Of three entries with one
        // failed the code is 2, with three failed it is 1.
        for (const auto& entry : data) failed += json_text(entry, "sCode") != "0" ? 1 : 0;
        // Tested first, so an empty batch, where 0 failures also equal the size, is answered as a
        // success.
        if (failed == 0) return okx_envelope(0, "", json::Value(std::move(data)));
        if (failed == data.size()) return okx_envelope(1, "All operations failed", json::Value(std::move(data)));
        return okx_envelope(2, "Batch operation partially succeeded", json::Value(std::move(data)));
    }

    // "SWAP" for a swap id (BTC-USDT-SWAP), "OPTION" for an option id (BTC-USD-240628-60000-C), "SPOT" otherwise.
    static std::string instrument_type(const std::string& inst_id) {
        // Only the ending is looked at, so "BTC-USDT" and any id with an unknown ending count as
        // SPOT.
        if (inst_id.ends_with("-SWAP")) return "SWAP";
        return inst_id.ends_with("-C") || inst_id.ends_with("-P") ? "OPTION" : "SPOT";
    }

    // The record of an instrument listed since: the recorded one of its kind with its names.
    static json::Value listed_record(const std::string& inst_id) {
        // Splits the id at its dashes: "BTC-USD-240628-60000-C" gives five parts, "BTC-USDT-SWAP"
        // three. The rest behind the last dash is added after the loop.
        const auto parts = [&] {
            std::vector<std::string> out;
            std::size_t from = 0;
            for (std::size_t dash = inst_id.find('-'); dash != std::string::npos; dash = inst_id.find('-', from)) {
                out.push_back(inst_id.substr(from, dash - from));
                from = dash + 1;
            }
            out.push_back(inst_id.substr(from));
            return out;
        }();
        const bool option = instrument_type(inst_id) == "OPTION";
        // An id quoted in "USD" is taken as coin-margined, so "BTC-USD-SWAP" starts from the
        // inverse record and "BTC-USDT-SWAP" from the linear one.
        const bool coin_margined = !option && parts.size() > 1 && parts[1] == "USD";
        const std::string file = option          ? option_fixture("BTC-USD")
                                 : coin_margined ? "okx/v5/public/instruments.swap-inverse.response.json"
                                                 : "okx/v5/public/instruments.swap.response.json";
        const json::Value recorded = fixture_json(file);
        // A copy of the fixture's first record; the fixture must have one. Fields not set below
        // keep that record's values, such as its tick size.
        json::Value record = (*recorded.find("data")->if_array())[0];
        auto& object = *record.if_object();
        // Needs an id of at least two parts, so "BTC-USDT" is the shortest form that can be
        // listed.
        const std::string family = parts[0] + "-" + parts[1];
        object["instId"] = json::Value(inst_id);
        object["uly"] = json::Value(family);
        object["instFamily"] = json::Value(family);
        // The six-character date part makes the two-character slices below possible; its
        // characters must be digits, since std::stoi throws on others.
        if (option && parts.size() == 5 && parts[2].size() == 6) {
            object["ctValCcy"] = json::Value(parts[0]);
            object["settleCcy"] = json::Value(parts[0]);
            // Its expiry (08:00 UTC of its day), strike and kind, as its name tells them.
            const std::chrono::year_month_day day{std::chrono::year(2000 + std::stoi(parts[2].substr(0, 2))),
                                                  std::chrono::month(std::stoul(parts[2].substr(2, 2))),
                                                  std::chrono::day(std::stoul(parts[2].substr(4, 2)))};
            // "240628" is 2024-06-28, which with the 8 hours added gives an "expTime" of
            // 1719561600000.
            const auto expiry = std::chrono::sys_days(day) + std::chrono::hours(8);
            const auto millis =
                std::chrono::duration_cast<std::chrono::milliseconds>(expiry.time_since_epoch()).count();
            object["expTime"] = json::Value(std::to_string(millis));
            object["stk"] = json::Value(parts[3]);
            object["optType"] = json::Value(parts[4]);
        } else if (coin_margined) {
            // An inverse contract is valued in the quote currency and settled in the base: USD and
            // BTC for BTC-USD-SWAP. A linear one is the other way round: BTC and USDT for
            // BTC-USDT-SWAP.
            object["ctValCcy"] = json::Value(parts[1]);
            object["settleCcy"] = json::Value(parts[0]);
        } else {
            object["ctValCcy"] = json::Value(parts[0]);
            object["settleCcy"] = json::Value(parts[1]);
        }
        return record;
    }

    // The family of an option id: its first two parts.
    static std::string family_of(const std::string& inst_id) {
        // With fewer than two dashes the second search finds nothing, and substr then returns the
        // whole id.
        const auto first = inst_id.find('-');
        return inst_id.substr(0, inst_id.find('-', first + 1));
    }

    // The recorded instruments of "instType": the OPTION ones per family; the SWAP ones (linear, then inverse) or
    // the SPOT ones narrowed to "instId" when one is asked for; then those listed since, of the type (and family).
    ScriptedResponse instruments_answer(const std::map<std::string, std::string>& query) const {
        const auto type = query.find("instType");
        if (type != query.end() && type->second == "OPTION") {
            const auto family = query.find("instFamily");
            auto answer = option_instruments(query);
            auto body = json::from_str<json::Value>(answer.body);
            // An answer that cannot be extended is passed on unchanged, such as the empty body
            // that stands for an unreadable fixture.
            if (!body || body->find("data") == nullptr) return answer;
            auto& data = *(*body->if_object())["data"].if_array();
            for (const auto& id : listed_since) {
                // Without "instFamily" nothing is added, so the list stays empty as
                // option_instruments() made it.
                if (instrument_type(id) == "OPTION" && family != query.end() && family_of(id) == family->second) {
                    data.push_back(listed_record(id));
                }
            }
            return json_answer(json::to_string(*body));
        }
        // A missing "instType" is an error just like an unknown one; OPTION has been dealt with
        // above.
        if (type == query.end() || (type->second != "SWAP" && type->second != "SPOT")) {
            return okx_envelope(51000, "Parameter instType error", json::Value::Array{});
        }
        std::vector<std::string> files = {"okx/v5/public/instruments.spot.response.json"};
        if (type->second == "SWAP") {
            files = {"okx/v5/public/instruments.swap.response.json",
                     "okx/v5/public/instruments.swap-inverse.response.json"};
        }
        const auto id = query.find("instId");
        json::Value::Array kept;
        for (const auto& file : files) {
            const json::Value recorded = fixture_json(file);
            const json::Value* items = recorded.find("data");
            if (items == nullptr || items->if_array() == nullptr) return json_answer(std::string());
            for (const auto& item : *items->if_array()) {
                if (id != query.end() && json_text(item, "instId") != id->second) continue;
                // The item is copied first and its "tickSz" changed in the copy, since the fixture
                // is read-only here.
                kept.push_back(item);
                const auto tick = ticks.find(json_text(item, "instId"));
                if (tick != ticks.end()) (*kept.back().if_object())["tickSz"] = json::Value(tick->second);
            }
        }
        for (const auto& listed : listed_since) {
            // Instruments listed since pass the same "instType" and "instId" filters as the
            // recorded ones. An "instId" that matches nothing gives code 0 and an empty list.
            if (instrument_type(listed) != type->second || (id != query.end() && listed != id->second)) continue;
            kept.push_back(listed_record(listed));
        }
        return okx_envelope(0, "", json::Value(std::move(kept)));
    }

    // The pending orders, in the shape of the recorded record.
    ScriptedResponse pending(const std::map<std::string, std::string>& query) {
        const json::Value recorded = fixture_json("okx/v5/trade/orders-pending.response.json");
        const json::Value* recorded_data = recorded.find("data");
        json::Value::Object shape;
        if (recorded_data != nullptr && recorded_data->if_array() != nullptr && !recorded_data->if_array()->empty()) {
            if (const auto* object = recorded_data->if_array()->front().if_object()) shape = *object;
        }
        // As OKX pages them: the newest first, those older than "after" (or newer than "before"), at most "limit"
        // (100 without one).
        // Texts as the query holds them, read as far as they are digits ("%2B05" as 0: no limit).
        const auto id_of = [](const std::string& id) { return std::strtoull(id.c_str(), nullptr, 10); };
        const std::size_t asked = query.count("limit") ? id_of(query.at("limit")) : 0;
        // 20 stays 20, while 0, an unreadable text and 101 all become 100.
        const std::size_t limit = asked > 0 && asked <= 100 ? asked : 100;
        json::Value::Array data;
        // Orders are appended with rising ids, so walking backwards gives the newest first. The
        // limit counts the orders kept, not those skipped by a filter.
        for (auto o = orders.rbegin(); o != orders.rend() && data.size() < limit; ++o) {
            if (query.count("instId") && query.at("instId") != o->inst_id) continue;
            // A spot instrument's order traded on margin (not "cash") is a MARGIN order.
            std::string inst_type = instrument_type(o->inst_id);
            if (inst_type == "SPOT" && o->td_mode != "cash") inst_type = "MARGIN";
            if (query.count("instType") && query.at("instType") != inst_type) continue;
            // An instrument's family: its id's first two parts (BTC-USD of BTC-USD-240628-60000-C).
            const auto second_dash = o->inst_id.find('-', o->inst_id.find('-') + 1);
            if (query.count("instFamily") && query.at("instFamily") != o->inst_id.substr(0, second_dash)) continue;
            // Strictly older, so a client can pass the last id it received: with orders 1001 to
            // 1003 and a limit of 2, the first page is 1003 and 1002, and "after=1002" then gives
            // 1001 without repeating 1002.
            if (query.count("after") && !(id_of(o->id) < id_of(query.at("after")))) continue;
            if (query.count("before") && !(id_of(o->id) > id_of(query.at("before")))) continue;
            json::Value::Object record = shape;
            record["instType"] = json::Value(inst_type);
            record["instId"] = json::Value(o->inst_id);
            record["ordId"] = json::Value(o->id);
            record["clOrdId"] = json::Value(o->link_id);
            record["side"] = json::Value(o->side);
            record["ordType"] = json::Value(o->type);
            record["px"] = json::Value(o->px);
            record["sz"] = json::Value(o->sz);
            record["tdMode"] = json::Value(o->td_mode);
            // Sent as text, even when the order was placed with a JSON true.
            record["reduceOnly"] = json::Value(o->reduce_only ? "true" : "false");
            data.emplace_back(std::move(record));
        }
        return okx_envelope(0, "", json::Value(std::move(data)));
    }

    // A recorded public answer about one instrument, naming the instrument asked for.
    static ScriptedResponse for_instrument(json::Value recorded, const std::map<std::string, std::string>& query) {
        json::Value::Object* body = recorded.if_object();
        // Without a body the iterator is only a placeholder; the test for a null body comes first
        // in the condition below, so it is not compared.
        const auto items = body != nullptr ? body->find("data") : json::Value::Object::iterator();
        // A request that names no instrument gets the recorded answer as it is, with the recorded
        // instrument's name.
        if (body == nullptr || items == body->end() || items->second.if_array() == nullptr || !query.count("instId")) {
            return json_answer(json::to_string(recorded));
        }
        for (auto& item : *items->second.if_array()) {
            if (auto* object = item.if_object()) (*object)["instId"] = json::Value(query.at("instId"));
        }
        return json_answer(json::to_string(recorded));
    }

    // The lock is held from the failure look-up to the finished answer, so a batch is applied as a
    // whole and a test's setter takes effect between two requests, not within one.
    ScriptedResponse answer(const RecordedRequest& request) {
        std::lock_guard lock(mutex);
        const std::string path = request.target.substr(0, request.target.find('?'));
        const auto for_this_target = [&request](const OkxFailure& f) {
            return request.target.find(f.when_target_has) != std::string::npos;
        };
        // Comes before authentication, so a scripted failure is served even to a request that
        // would have been refused, and such a request changes no orders.
        if (auto failure = failures.take(path, for_this_target)) {
            OkxFailure& f = *failure;
            // A raw body takes precedence over the code, message and data, which allows answers
            // that are not OKX envelopes or not JSON at all.
            ScriptedResponse response =
                f.raw_body ? json_answer(*f.raw_body) : okx_envelope(f.code, f.msg, json_of(f.data_json));
            response.status = f.status;
            // Only the head is held back, so a stalled request looks to the client like a server
            // that accepted it and went silent.
            if (f.stall) response.delay_before_head = std::chrono::seconds(60);
            return response;
        }
        // A public route called with a key is authenticated like a private one, so credentials
        // sent needlessly still have to be right.
        const bool is_public = path.rfind("/api/v5/public/", 0) == 0 && header_of(request, "OK-ACCESS-KEY").empty();
        if (!is_public) {
            if (auto refusal = authentication_refusal(request)) return std::move(*refusal);
        }
        const auto query = query_of(request.target);
        if (path == "/api/v5/public/instruments") return instruments_answer(query);
        if (path == "/api/v5/public/mark-price" || path == "/api/v5/public/funding-rate") {
            // The first 8 characters are "/api/v5/", so "/api/v5/public/mark-price" reads
            // "okx/v5/public/mark-price.response.json".
            return for_instrument(fixture_json("okx/v5/" + path.substr(8) + ".response.json"), query);
        }
        if (path == "/api/v5/account/balance") {
            const auto text = read_fixture("okx/v5/account/balance.response.json");
            return json_answer(text ? *text : std::string());
        }
        if (path == "/api/v5/account/config") {
            json::Value config = fixture_json("okx/v5/account/config.response.json");
            json::Value::Object* body = config.if_object();
            const auto data = body != nullptr ? body->find("data") : json::Value::Object::iterator();
            if (body != nullptr && data != body->end() && data->second.if_array() != nullptr) {
                for (auto& item : *data->second.if_array()) {
                    // The recorded mode is replaced in each account record, so the client sees
                    // what set_position_mode() chose last.
                    if (auto* object = item.if_object()) (*object)["posMode"] = json::Value(position_mode);
                }
            }
            return json_answer(json::to_string(config));
        }
        if (path == "/api/v5/trade/orders-pending") return pending(query);
        // The routes are told apart by path alone; the HTTP method counts only through the
        // signature.
        if (path == "/api/v5/trade/order" || path == "/api/v5/trade/batch-orders" ||
            path == "/api/v5/trade/amend-order" || path == "/api/v5/trade/amend-batch-orders" ||
            path == "/api/v5/trade/cancel-order" || path == "/api/v5/trade/cancel-batch-orders") {
            return orders_answer(path, json_of(request.body));
        }
        // An unknown path gets 404 with no OKX envelope, but only after authentication, so wrong
        // credentials show up as 401 first.
        ScriptedResponse missing;
        missing.status = 404;
        return missing;
    }
};

OkxStandIn::OkxStandIn(const TestCa& ca, std::string api_key, std::string api_secret, std::string passphrase,
                       std::string simulated)
    : ScriptedRestStandIn(ca), state_(std::make_shared<State>()) {
    state_->api_key = std::move(api_key);
    state_->api_secret = std::move(api_secret);
    state_->passphrase = std::move(passphrase);
    state_->simulated = std::move(simulated);
    // These fixed ids and the recorded options take orders from the start; others have to be added
    // with list_instrument().
    state_->instruments = {"BTC-USDT-SWAP", "ETH-USDT-SWAP", "BTC-USD-SWAP", "ETH-USD-SWAP", "BTC-USDT"};
    for (std::string_view family : option_families) {
        for (std::string& id : option_ids(family)) state_->instruments.push_back(std::move(id));
    }
    // Handed over last, once the credentials and instruments are filled in, because the answers
    // read both.
    answer_with(state_);
}

OkxStandIn::~OkxStandIn() = default;

// Goes into two lists: `instruments` lets the id take orders, and `listed_since` makes it appear
// in instrument answers. The first push copies and the second moves, so their order matters.
void OkxStandIn::list_instrument(std::string inst_id) {
    std::lock_guard lock(state_->mutex);
    state_->instruments.push_back(inst_id);
    state_->listed_since.push_back(std::move(inst_id));
}

// The instrument stays in the instrument answers, but placing an order on it fails with 51008.
// Orders already open remain and can still be cancelled.
void OkxStandIn::refuse_instrument(std::string inst_id) {
    std::lock_guard lock(state_->mutex);
    state_->refused_instruments.push_back(std::move(inst_id));
}

// Affects later SWAP and SPOT answers for recorded instruments. An empty `tick` drops the
// override, so the recorded size is served again.
void OkxStandIn::set_tick_size(std::string inst_id, std::string tick) {
    std::lock_guard lock(state_->mutex);
    if (tick.empty()) {
        state_->ticks.erase(inst_id);
    } else {
        state_->ticks.insert_or_assign(std::move(inst_id), std::move(tick));
    }
}

void OkxStandIn::add_open_orders(const std::string& inst_id, std::size_t count) {
    std::lock_guard lock(state_->mutex);
    for (std::size_t i = 0; i < count; ++i) {
        State::Order o;
        o.id = std::to_string(1000 + state_->next_id++);
        o.link_id = "listed" + o.id;
        o.inst_id = inst_id;
        o.side = "buy";
        o.type = "limit";
        o.px = "26000";
        o.sz = "1";
        o.td_mode = "cross";
        state_->orders.push_back(std::move(o));
    }
}

// Counts placed and added orders that have not been cancelled or cleared; amending does not change
// the number.
std::size_t OkxStandIn::open_order_count() const {
    std::lock_guard lock(state_->mutex);
    return state_->orders.size();
}

// Changes only what the account configuration reports; orders are handled the same way in every
// mode.
void OkxStandIn::set_position_mode(std::string pos_mode) {
    std::lock_guard lock(state_->mutex);
    state_->position_mode = std::move(pos_mode);
}

// The id counter goes on, so an order placed afterwards cannot be mistaken for a cleared one.
void OkxStandIn::clear_orders() {
    std::lock_guard lock(state_->mutex);
    state_->orders.clear();
}

}  // namespace support
