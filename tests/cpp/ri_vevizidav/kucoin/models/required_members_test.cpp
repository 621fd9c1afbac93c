// What KuCoin's records require, on KuCoin's documented answers: each member an operation reports (the payload, an
// order's id, the values returned) removed, or an id made empty, fails the reading, naming the member; the
// documented answers themselves read.

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "ri_vevizidav/kucoin/models/conversion.h"
#include "ri_vevizidav/kucoin/models/futures_conversion.h"
#include "ri_vevizidav/kucoin/models/ws_conversion.h"
#include "support/fixtures.h"
#include "support/json_edit.h"
#include "zq_core/domain/exchanges/kucoin.h"

namespace models_required_members_test {
namespace {

namespace json = platform::json;
namespace models = ri_vevizidav::kucoin::models;
namespace futures = ri_vevizidav::kucoin::models::futures;

// The reading's error text; empty when the text reads.
using Reading = std::function<std::string(const std::string&)>;

// T can't be deduced from the argument, so a use names it, and the address of one instance, such
// as error_of of a Response record, converts to a Reading. Success maps to the empty string, which
// the test compares against directly.
template <class T>
std::string error_of(const std::string& text) {
    auto read = json::from_str<T>(text);
    return read ? std::string() : read.error().display();
}

// A page of a list whose items are read one by one: its error, else that of its first item that did not read (set
// aside, the others kept).
template <class T>
std::string page_error_of(const std::string& text) {
    // The page itself reads even when one of its items doesn't, so plain error_of would report
    // success for an item without its id. The unread items are therefore looked at too, and the
    // first one's reason stands for the page.
    auto read = json::from_str<T>(text);
    if (!read) return read.error().display();
    return read->result.items.unread.empty() ? std::string() : read->result.items.unread.front().reason();
}

// The funding read: the contract, then its funding.
std::string funding_error(const std::string& text) {
    // Two stages can fail here. A text that isn't a contract record ends at this reading. A
    // contract that reads can still be refused by the conversion below, whose error is already
    // plain text and needs no display().
    auto read = json::from_str<models::Response<futures::SymbolInfoResult>>(text);
    if (!read) return read.error().display();
    // The pair and the exchange are fixed arguments the conversion asks for. The rate it makes
    // isn't looked at, only whether it was made.
    auto rate = futures::to_unified_funding_rate(read->result, zq_core::domain::CurrencyPair("BTC", "USDT"),
                                                 zq_core::domain::exchanges::KucoinLinear);
    return rate ? std::string() : rate.error();
}

using Path = std::vector<std::string>;

// `recorded` without the member at `path`, or with it made an empty text (support/json_edit.h).
std::string edited(const std::string& recorded, const Path& path, bool emptied) {
    // The steps are string views into the strings of `path`, which the caller keeps alive for the
    // whole call. R"("")" is JSON source, two quote characters, so the member becomes an empty
    // text and is not dropped or made null.
    const auto edit = [&](std::initializer_list<std::string_view> steps) {
        return emptied ? support::with_member(recorded, steps, R"("")") : support::without_member(recorded, steps);
    };
    // An initializer_list gets its length when compiled, so a vector can't be handed over as one
    // and each length is spelled out. Four steps is the longest path the table below uses: data,
    // items, 0 and the key. A deeper path needs a further case.
    switch (path.size()) {
        case 1: return edit({path[0]});
        case 2: return edit({path[0], path[1]});
        case 3: return edit({path[0], path[1], path[2]});
        case 4: return edit({path[0], path[1], path[2], path[3]});
        // ADD_FAILURE marks the test failed but doesn't leave the function, so a text must still
        // be returned. The unedited one then trips the removal loop's ASSERT_NE as well. An empty
        // path ends here too.
        default: ADD_FAILURE() << "no path of " << path.size() << " steps here"; return recorded;
    }
}

// One documented answer with the reader of its record type and the edits that reader must refuse.
// The rows below fill it by position, so the order of these four members matters.
struct Answer {
    // Path of the recorded body as the fixture loader takes it. The rows pass string literals, so
    // the bare pointer stays valid.
    const char* fixture;
    Reading reading;
    std::vector<Path> required;  // each removed in turn
    std::vector<Path> ids;       // each made empty in turn
};

TEST(KucoinRequiredMembers, EachReportedMemberOfEveryDocumentedAnswerIsRequired) {
    // Three builders for the places a key sits in: directly under data, in the first element of a
    // data list, and in the first item of a page. item("id") gives data, items, 0, id; the "0" is
    // a list index written as a text step.
    const auto data = [](std::string key) { return Path{"data", std::move(key)}; };
    const auto first = [](std::string key) { return Path{"data", "0", std::move(key)}; };
    const auto item = [](std::string key) { return Path{"data", "items", "0", std::move(key)}; };
    // A row pairs a fixture with the reader for its shape: error_of for a whole record,
    // page_error_of where items are read one by one, funding_error where the conversion does part
    // of the checking. The test knows only the members listed here, so a newly required member
    // needs its path added. An empty id list just skips the second loop.
    const std::vector<Answer> answers = {
        // Spot and spot margin.
        {"kucoin/spot/order/add.response.json",
         &error_of<models::Response<models::CreateOrderResult>>,
         {{"data"}, data("orderId")},
         {data("orderId")}},
        {"kucoin/margin/order/add.response.json",
         &error_of<models::Response<models::CreateOrderResult>>,
         {data("orderId")},
         {data("orderId")}},
        {"kucoin/classic/cancel-by-order-id.response.json",
         &error_of<models::Response<models::CancelledOrderIds>>,
         {{"data"}, data("cancelledOrderIds")},
         {}},
        {"kucoin/classic/cancel-by-client-oid.response.json",
         &error_of<models::Response<models::ClientOrderIdCancelOrderResult>>,
         {data("cancelledOrderId"), data("clientOid")},
         {data("cancelledOrderId"), data("clientOid")}},
        {"kucoin/classic/orders-page.response.json",
         &page_error_of<models::Response<models::GetOrderResultData>>,
         {{"data"},
          data("items"),
          data("currentPage"),
          data("totalPage"),
          item("id"),
          item("symbol"),
          item("side"),
          item("type"),
          item("price"),
          item("size"),
          item("timeInForce"),
          item("clientOid")},
         {item("id")}},
        {"kucoin/account/accounts-spot.response.json",
         &error_of<models::Resp<std::vector<models::GetBalanceResult>>>,
         {{"data"}, first("currency"), first("balance"), first("available")},
         {}},
        {"kucoin/classic/orderbook-level2.response.json",
         &error_of<models::Resp<models::OrderBookSnapshot>>,
         {{"data"}, data("sequence"), data("bids"), data("asks")},
         {}},
        {"kucoin/spot/market/symbols.response.json",
         &error_of<models::SymbolList>,
         {{"data"},
          first("symbol"),
          first("baseCurrency"),
          first("quoteCurrency"),
          first("baseIncrement"),
          first("priceIncrement"),
          first("baseMinSize"),
          first("baseMaxSize"),
          first("quoteMinSize"),
          first("quoteMaxSize")},
         {}},
        // Futures, both margins.
        {"kucoin/futures/order/add.response.json",
         &error_of<models::Response<futures::CreateOrderResult>>,
         {{"data"}, data("orderId")},
         {data("orderId")}},
        {"kucoin/futures/order/cancel-by-order-id.response.json",
         &error_of<models::Response<models::CancelledOrderIds>>,
         {data("cancelledOrderIds")},
         {}},
        {"kucoin/futures/order/cancel-by-client-oid.response.json",
         &error_of<models::Response<futures::ClientOidCancelResult>>,
         {data("clientOid")},
         {data("clientOid")}},
        // Cancel-all answers: KuCoin's envelope over what was cancelled, of the orders and of the stop orders.
        {"kucoin/futures/order/cancel-all.response.json", &error_of<models::Response<json::Value>>, {{"data"}}, {}},
        {"kucoin/classic/futures-stop-orders-cancel.response.json",
         &error_of<models::Response<json::Value>>,
         {{"data"}},
         {}},
        {"kucoin/futures/order/order-list.response.json",
         &page_error_of<models::Response<futures::GetOrderResultData>>,
         {data("items"), data("currentPage"), data("totalPage"), item("id"), item("symbol"), item("side"), item("type"),
          item("price"), item("size"), item("timeInForce"), item("clientOid"), item("reduceOnly"), item("dealSize"),
          item("dealValue")},
         {item("id")}},
        {"kucoin/classic/futures-stop-orders.response.json",
         &page_error_of<models::Response<futures::GetOrderResultData>>,
         {data("items"), item("id"), item("symbol"), item("size"), item("dealSize"), item("dealValue")},
         {item("id")}},
        {"kucoin/account/account-futures.response.json",
         &error_of<models::Response<futures::GetBalanceResult>>,
         {{"data"}, data("currency"), data("marginBalance"), data("availableBalance")},
         {}},
        {"kucoin/classic/futures-level2-snapshot.response.json",
         &error_of<models::Response<futures::OrderBookSnapshot>>,
         {data("sequence"), data("bids"), data("asks")},
         {}},
        {"kucoin/futures/market/contracts-active.response.json",
         &error_of<futures::SymbolInfoList>,
         {{"data"},
          first("symbol"),
          first("baseCurrency"),
          first("quoteCurrency"),
          first("settleCurrency"),
          first("multiplier"),
          first("lotSize"),
          first("tickSize"),
          first("maxOrderQty"),
          first("isInverse")},
         {}},
        {"kucoin/futures/market/contract.response.json",
         &funding_error,
         {{"data"}, data("fundingFeeRate"), data("nextFundingRateTime"), data("markPrice"), data("indexPrice")},
         {}},
        // Private streams.
        {"kucoin/futures/ws/private/position.push.json",
         &error_of<models::PositionPush>,
         {{"data"}, data("symbol"), data("currentQty")},  // what its update is made of
         {}},
        {"kucoin/spot/ws/private/account.push.json",
         &error_of<models::WalletPush>,
         {{"data"}, data("currency"), data("total"), data("available"), data("hold"), data("relationEvent")},
         {}},
    };
    for (const Answer& answer : answers) {
        // The rows share the same assertion lines, so the fixture name in the trace is what tells
        // which answer failed.
        SCOPED_TRACE(answer.fixture);
        KN_LOAD_FIXTURE(recorded, answer.fixture);
        // The unedited body is read first. If it failed already, the errors of the edited bodies
        // below would prove nothing about the removed member.
        EXPECT_EQ(answer.reading(*recorded), "");
        for (const Path& path : answer.required) {
            // The last step is the key the error has to name. For the path {"data"} that is the
            // payload itself.
            const std::string& key = path.back();
            const std::string removed = edited(*recorded, path, false);
            // A path that isn't in the fixture would leave nothing removed, and the checks after
            // it would then test the documented answer again. ASSERT ends the whole test here, the
            // remaining answers included.
            ASSERT_NE(removed, *recorded) << "no " << key << " to remove";
            const std::string error = answer.reading(removed);
            EXPECT_FALSE(error.empty()) << "without " << key;
            // The missing member is named: under KuCoin's key, or the record's own name for it (`order_id`).
            std::string snake;
            // Each ASCII capital becomes an underscore and its small letter, so fundingFeeRate
            // gives funding_fee_rate and orderId gives order_id. A key without capitals comes out
            // unchanged, and both searches below are then the same.
            for (const char c : key) {
                if (c >= 'A' && c <= 'Z') {
                    snake += '_';
                    // The letter's distance from 'A' is added to 'a': 'I' is 8 places on, which
                    // gives 'i'. The cast is needed because the sum is an int.
                    snake += static_cast<char>(c - 'A' + 'a');
                } else {
                    snake += c;
                }
            }
            // An error that speaks of some other member fails here, so a removal can't pass
            // because the body broke for an unrelated reason.
            EXPECT_TRUE(error.find(key) != std::string::npos || error.find(snake) != std::string::npos)
                << "without " << key << ": " << error;
        }
        // An empty id is present and is a text, so a check for presence alone would let it
        // through; it takes a refusal of its own. For orderId the error must contain "empty field
        // `orderId`", in KuCoin's spelling only. No check that the edit changed something is
        // needed: an unchanged body reads without error and fails the search.
        for (const Path& path : answer.ids) {
            const std::string error = answer.reading(edited(*recorded, path, true));
            EXPECT_NE(error.find("empty field `" + path.back() + "`"), std::string::npos)
                << "empty " << path.back() << ": " << error;
        }
    }
}

}  // namespace
}  // namespace models_required_members_test
