// The Bybit stand-ins of a live session as one process, for the Python end-to-end tests: the signed v5 REST API
// and the private stream on loopback TLS, under one test CA, joined so that every order placed or cancelled
// through the REST stand-in comes back on the private stream as order messages (a market order fills at once at
// the fill price, a limit order stays New until cancelled; an order placed with a take-profit or stop-loss makes its
// exits once it has filled, as Bybit does, each an order of its own that `trade` fills (support/bybit_stand_in.h);
// each fill is followed by the recorded position and wallet pushes on the connections subscribed to those topics). Each
// account (API key) has its own orders, and its pushes reach only the stream connections logged in with its key.
//
//     bybit_stand_ins --api-key KEY --api-secret SECRET [--account-key KEY2 --account-secret SECRET2 ...]
//                     [--fill-price 27000] [--subscription-delay-ms N] [--refuse-login] [--repeat-pushes]
//                     [--clock-offset-ms N]
//
// The stream's faults: every subscription answered N ms late, every login refused, every order message pushed twice.
// The REST stand-in's clock runs N ms ahead of the machine's (behind when negative): its answers', orders' and fills'
// times are on it.
//
// Prints one JSON line {"rest": "https://127.0.0.1:P", "stream": "wss://127.0.0.1:Q/v5/private", "ca": "<pem>"},
// then "order <api key> <message>" for each order message it publishes, and serves until its standard input
// closes. Each account's wallet holds 100 USDT and 1 BTC (what BTCUSD is settled in); a line "equity <api key> <amount>
// [<coin>]" on its standard input makes that account's equity of the coin (USDT when none is named; wallet and margin
// balance) the amount, its other coins as they were; "ok" answers it. A line "count <api key> <path>" is answered
// "count <n>": the requests that account has made on the path; a line "bodies <api key> <path>" is answered "bodies
// <JSON array>", the bodies of those requests, oldest first. A line "drop <api key>" drops that account's stream
// connections and refuses every new one (503) until a line "accept"; "ok" answers both. A line "refuse-next-login <api
// key>" drops that account's stream connections and refuses the login of the next connection made (of any account)
// once; "ok" answers it. A line "fault <path> <drop|late|slow|bad-gateway|truncated|not-json>" makes the next request
// on the path be served as usual and its answer go wrong on the way back (slow: three seconds late); "ok" answers it. A
// line "answer <path> <status> <body>" makes the next request on the path be served as usual and answered with that
// status and body (the rest of the line); "ok" answers it. A line "fills <api key> <n>" pushes n fills of BTCUSDT
// orders to that account, 2 ms apart, each with the wall-clock time of its push in nanoseconds since the epoch as its
// client order id (a receiver tells from it how long the push took to reach it); "ok" answers it. A line "push <api
// key> <message>" pushes the message (one line of JSON, sent as it is) on that account's order topic; "ok" answers it.
// A line "refuse <api key> <path> <retCode> <retMsg>" makes that account's next request on the path be refused with
// that return code and message (the rest of the line) without being served; "ok" answers it. A line "twice <path>
// <answer|pages>" makes the next answer on the list path name a record twice, in the answer itself or on two pages
// whose boundary moved; "ok" answers it. A line "forget recent" makes the orders ended so far no longer answered among
// the recent orders when asked by their id, "forget history" no longer in the order history either; a line "hold <api
// key>" holds that account's next placement back, never answered, until a line "land" places it (reported as any
// other); "ok" answers each. A line "place <api key> <body>" places an order on that account as another program would
// (the body a placement's JSON, the rest of the line; reported as any other) and is answered "placed <order id>"
// ("placed -" for a symbol the category does not list); a line "trade <api key> <order id or client order id>
// <quantity> <price>" fills that much of the account's open order at that price (listed among the executions and
// pushed; lost while the stream is dropped) and is answered "ok" ("unknown order" when it is not open). A refusal
// with Bybit's rate-limit code 10006 names the limit's reset, half a second on, as Bybit does
// ("X-Bapi-Limit-Reset-Timestamp"). A placement of a client order id ("orderLinkId") the account has placed before is
// refused as Bybit refuses it (110072), a held one as it lands too.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/json/json.h"
#include "support/bybit_stand_in.h"
#include "support/bybit_ws_stand_in.h"
#include "support/fixtures.h"
#include "support/request_parts.h"
#include "support/test_ca.h"

int main(int argc, char** argv) {
    std::string api_key = "stand-in-key";
    std::string api_secret = "stand-in-secret";
    std::string fill_price = "27000";
    support::BybitWsPlan stream_plan;
    bool repeat_pushes = false;
    std::vector<std::string> account_keys;
    std::vector<std::string> account_secrets;
    std::chrono::milliseconds clock_offset{0};  // the REST stand-in's clock ahead of the machine's (behind: negative)
    for (int i = 1; i < argc; i += 2) {
        const std::string_view name(argv[i]);
        if (name == "--refuse-login" || name == "--repeat-pushes") {
            (name == "--refuse-login" ? stream_plan.refuse_login : repeat_pushes) = true;
            --i;  // a flag: no value
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "%s needs a value\n", argv[i]);
            return 2;
        }
        if (name == "--api-key") {
            api_key = argv[i + 1];
        } else if (name == "--api-secret") {
            api_secret = argv[i + 1];
        } else if (name == "--account-key") {
            account_keys.emplace_back(argv[i + 1]);
        } else if (name == "--account-secret") {
            account_secrets.emplace_back(argv[i + 1]);
        } else if (name == "--fill-price") {
            fill_price = argv[i + 1];
        } else if (name == "--subscription-delay-ms") {
            stream_plan.subscription_reply_delay = std::chrono::milliseconds(std::stoll(argv[i + 1]));
        } else if (name == "--clock-offset-ms") {
            clock_offset = std::chrono::milliseconds(std::stoll(argv[i + 1]));
        } else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (account_keys.size() != account_secrets.size()) {
        std::fprintf(stderr, "each --account-key needs its --account-secret\n");
        return 2;
    }
    const auto position = support::read_fixture("bybit/v5/ws/private/position.push.json");
    const auto wallet = support::read_fixture("bybit/v5/ws/private/wallet.push.json");
    const auto execution = support::read_fixture("bybit/v5/ws/private/execution.push.json");
    auto fill = support::read_fixture("bybit/v5/ws/private/order.push.json");
    const auto replace = [](std::string& text, std::string_view from, const std::string& to) {
        const auto at = text.find(from);
        if (at == std::string::npos) return false;
        text.replace(at, from.size(), to);
        return true;
    };
    // The recorded fill of an option order, made a fill of a BTCUSDT order.
    if (!position || !wallet || !fill || !execution ||
        !replace(*fill, R"("symbol": "ETH-30DEC22-1400-C")", R"("symbol": "BTCUSDT")") ||
        !replace(*fill, R"("category": "option")", R"("category": "linear")")) {
        std::fprintf(stderr, "the order, position and wallet push fixtures are missing\n");
        return 2;
    }
    std::size_t fills_pushed = 0;
    support::TestCa ca;
    support::BybitPrivateStandIn stream(ca, api_key, api_secret);
    stream.default_plan(stream_plan);
    support::BybitStandIn rest(ca, api_key, api_secret);
    rest.set_clock_offset(clock_offset);
    rest.refuse_repeated_client_order_ids();  // as Bybit refuses a second order of one "orderLinkId"
    for (std::size_t i = 0; i < account_keys.size(); ++i) {
        stream.add_account(account_keys[i], account_secrets[i]);
        rest.add_account(account_keys[i], account_secrets[i]);
    }
    rest.report_account_orders(
        [&](const std::string& account, std::string message) {
            const bool fill = message.find(R"("orderStatus":"Filled")") != std::string::npos;
            std::printf("order %s %s\n", account.c_str(), message.c_str());
            std::fflush(stdout);
            stream.publish("order", message, account);
            if (repeat_pushes) stream.publish("order", message, account);
            if (!fill) return;
            stream.publish("position", *position, account);
            stream.publish("wallet", *wallet, account);
        },
        fill_price);
    rest.report_executions([&](const std::string& account, std::string message) {
        stream.publish("execution", message, account);
        if (repeat_pushes) stream.publish("execution", message, account);
    });
    std::printf("{\"rest\": \"%s\", \"stream\": \"%s\", \"ca\": \"%s\"}\n", rest.origin().c_str(), stream.url().c_str(),
                ca.ca_file().c_str());
    std::fflush(stdout);
    const auto answer_ok = [] {
        std::printf("ok\n");
        std::fflush(stdout);
    };
    std::string line;
    while (std::getline(std::cin, line)) {
        char key[256] = {};
        char amount[64] = {};
        if (std::sscanf(line.c_str(), "count %255s %63s", key, amount) == 2) {
            const auto made = rest.requests(amount);
            const auto count = std::count_if(made.begin(), made.end(), [&](const support::RecordedRequest& request) {
                return support::header_of(request, "X-BAPI-API-KEY") == key;
            });
            std::printf("count %zu\n", static_cast<std::size_t>(count));
            std::fflush(stdout);
            continue;
        }
        if (std::sscanf(line.c_str(), "bodies %255s %63s", key, amount) == 2) {
            platform::json::Value::Array bodies;
            for (const auto& request : rest.requests(amount)) {
                if (support::header_of(request, "X-BAPI-API-KEY") == key) bodies.emplace_back(request.body);
            }
            std::printf("bodies %s\n", platform::json::to_string(platform::json::Value(std::move(bodies))).c_str());
            std::fflush(stdout);
            continue;
        }
        if (std::sscanf(line.c_str(), "drop %255s", key) == 1) {
            stream.refuse_upgrades(503, "maintenance");
            stream.act_on(key, support::BybitWsAction::drop());
            answer_ok();
            continue;
        }
        if (std::sscanf(line.c_str(), "refuse-next-login %255s", key) == 1) {
            stream.plan(support::BybitWsPlan{.refuse_login = true});
            stream.act_on(key, support::BybitWsAction::drop());
            answer_ok();
            continue;
        }
        if (line == "accept") {
            stream.accept_upgrades();
            answer_ok();
            continue;
        }
        if (std::sscanf(line.c_str(), "fault %255s %63s", key, amount) == 2) {
            static const std::map<std::string, support::AnswerFault> faults{
                {"drop", support::AnswerFault::Drop},           {"late", support::AnswerFault::Late},
                {"slow", support::AnswerFault::Slow},           {"bad-gateway", support::AnswerFault::BadGateway},
                {"truncated", support::AnswerFault::Truncated}, {"not-json", support::AnswerFault::NotJson}};
            const auto fault = faults.find(amount);
            if (fault == faults.end()) continue;  // never answered: the caller's wait fails naming the fault
            rest.fault_next(key, fault->second);
            answer_ok();
            continue;
        }
        if (line.starts_with("answer ")) {
            // "answer <path> <status> <body>": the body is the rest of the line.
            int status = 0;
            int consumed = 0;
            if (std::sscanf(line.c_str(), "answer %255s %d %n", key, &status, &consumed) < 2 || consumed == 0) continue;
            rest.answer_next(key, support::ScriptedResponse{.status = static_cast<unsigned>(status),
                                                            .headers = {{"Content-Type", "application/json"}},
                                                            .body = line.substr(static_cast<std::size_t>(consumed))});
            answer_ok();
            continue;
        }
        if (line.starts_with("refuse ")) {
            char path[256] = {};
            long long code = 0;
            int consumed = 0;
            if (std::sscanf(line.c_str(), "refuse %255s %255s %lld %n", key, path, &code, &consumed) < 3 ||
                consumed == 0)
                continue;  // never answered: the caller's wait fails
            support::BybitFailure refusal{
                .ret_code = code, .ret_msg = line.substr(static_cast<std::size_t>(consumed)), .account = key};
            // The limit's reset half a second after the answer, on the stand-in's clock.
            if (code == 10006) refusal.limit_resets_in = std::chrono::milliseconds(500);
            rest.fail_next(path, std::move(refusal));
            answer_ok();
            continue;
        }
        if (char how[16] = {}; std::sscanf(line.c_str(), "twice %255s %15s", key, how) == 2) {
            rest.list_twice(key, std::string_view(how) == "pages" ? support::ListedTwice::AcrossPages
                                                                  : support::ListedTwice::InOneAnswer);
            answer_ok();
            continue;
        }
        if (line == "forget recent" || line == "forget history") {
            rest.forget_ended_orders(line == "forget history");
            answer_ok();
            continue;
        }
        if (std::sscanf(line.c_str(), "hold %255s", key) == 1) {
            rest.hold_next_placement(key);
            answer_ok();
            continue;
        }
        if (line == "land") {
            rest.land_held_placements();
            answer_ok();
            continue;
        }
        if (line.starts_with("place ")) {
            const auto space = line.find(' ', 6);
            if (space == std::string::npos) continue;  // never answered: the caller's wait fails
            const auto placed = rest.place_order_of(line.substr(6, space - 6), line.substr(space + 1));
            std::printf("placed %s\n", placed ? placed->c_str() : "-");
            std::fflush(stdout);
            continue;
        }
        char order[256] = {};
        char price[64] = {};
        if (std::sscanf(line.c_str(), "trade %255s %255s %63s %63s", key, order, amount, price) == 4) {
            if (rest.trade(key, order, amount, price)) {
                answer_ok();
            } else {
                std::printf("unknown order\n");
                std::fflush(stdout);
            }
            continue;
        }
        if (line.starts_with("push ")) {
            const auto space = line.find(' ', 5);
            if (space == std::string::npos) continue;  // never answered: the caller's wait fails
            stream.publish("order", line.substr(space + 1), line.substr(5, space - 5));
            answer_ok();
            continue;
        }
        if (std::sscanf(line.c_str(), "fills %255s %63s", key, amount) == 2) {
            for (int i = 0; i < std::atoi(amount); ++i) {
                std::string message = *fill;
                replace(message, R"("orderId": "5cf98598-39a7-459e-97bf-76ca765ee020")",
                        R"("orderId": "fill-)" + std::to_string(++fills_pushed) + "\"");
                const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                    std::chrono::system_clock::now().time_since_epoch());
                replace(message, R"("orderLinkId": "")", "\"orderLinkId\": \"" + std::to_string(now.count()) + "\"");
                // Changed and executed now, on the stand-in's clock: a live push, not a repeat of the documented one's.
                const std::string now_ms = std::to_string(rest.clock_millis());
                replace(message, R"("updatedTime": "1672364262457")", "\"updatedTime\": \"" + now_ms + "\"");
                // Its execution first, as Bybit pushes a fill: the same order, its one fill of 1 at 75.
                std::string executed = *execution;
                replace(executed, R"("orderId": "9aac161b-8ed6-450d-9cab-c5cc67c21784")",
                        R"("orderId": "fill-)" + std::to_string(fills_pushed) + "\"");
                replace(executed, R"("execId": "0ab1bdf7-4219-438b-b30a-32ec863018f7")",
                        R"("execId": "fill-exec-)" + std::to_string(fills_pushed) + "\"");
                replace(executed, R"("orderLinkId": "")", "\"orderLinkId\": \"" + std::to_string(now.count()) + "\"");
                replace(executed, R"("execTime": "1746270400353")", "\"execTime\": \"" + now_ms + "\"");
                for (const auto& [from, to] : {std::pair{R"("execPrice": "95900.1")", R"("execPrice": "75")"},
                                               std::pair{R"("execQty": "0.5")", R"("execQty": "1")"},
                                               std::pair{R"("execValue": "47950.05")", R"("execValue": "75")"},
                                               std::pair{R"("orderQty": "0.5")", R"("orderQty": "1")"}}) {
                    replace(executed, from, to);
                }
                stream.publish("execution", executed, key);
                stream.publish("order", message, key);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            answer_ok();
            continue;
        }
        char coin[16] = "USDT";
        if (std::sscanf(line.c_str(), "equity %255s %63s %15s", key, amount, coin) < 2) continue;
        rest.set_equity(key, coin, amount);
        answer_ok();
    }
    return 0;
}
