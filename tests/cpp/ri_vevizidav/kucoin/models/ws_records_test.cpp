// KuCoin's private streams without a network: the token answer made into an address, the messages the builder
// writes and how it reads the answers, and the stream records with their unified forms, on the recorded bodies.

#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "platform/log/capture_sink.h"
#include "ri_vevizidav/kucoin/models/ws_conversion.h"
#include "ri_vevizidav/kucoin/ws/private/message_builder.h"
#include "support/fixtures.h"
#include "zq_core/domain/exchanges/kucoin.h"

namespace models_ws_records_test {
namespace {

namespace json = platform::json;
using namespace ri_vevizidav::kucoin;
using namespace ri_vevizidav::kucoin::models;
using platform::net::ws::Message;
using zq_core::client::ws::Confirmation;
using zq_core::domain::CurrencyPair;
using zq_core::domain::Exchange;
namespace exchanges = zq_core::domain::exchanges;
using zq_core::domain::PositionMargin;
using zq_core::domain::PositionSide;
using zq_core::domain::SubscriptionMessage;

// A fixed id in place of a generated one, so the finished address can be compared as a whole.
constexpr std::string_view connect_id = "0123456789abcdef0123456789abcdef";

// The recorded body with `edit` applied to its parsed form.
std::string edited(const std::string& recorded, const std::function<void(json::Value::Object&)>& edit) {
    // Parsed, changed in place and written out again. The layout may differ from the recording,
    // the content only by what `edit` did.
    auto body = json::from_str<json::Value>(recorded);
    EXPECT_TRUE(body);
    edit(*body->if_object());
    return json::to_string(*body);
}

// A reference into the body, so edits through it land in the text that `edited` writes. The body
// must have an object under data: if_object gives a pointer, dereferenced here without a check.
json::Value::Object& data_of(json::Value::Object& body) { return *body["data"].if_object(); }

// Feeds token answers as plain text to address_of_answer and checks either the complete address or
// the start of the refusal.
TEST(KucoinStreamAddress, TokenAnswersGiveTheInstanceAddressOrWhatIsWrong) {
    KN_LOAD_FIXTURE(spot, "kucoin/spot/ws/bullet-private.response.json");
    KN_LOAD_FIXTURE(futures, "kucoin/futures/ws/bullet-private.response.json");
    // The first instance server, the one an address is made from. The return type is spelled out
    // as a reference; a lambda returning by plain deduction would give a copy, and the edits below
    // would be lost. The list must not be empty.
    auto server = [](json::Value::Object& body) -> json::Value::Object& {
        return *(*data_of(body)["instanceServers"].if_array())[0].if_object();
    };
    // One token answer and what should come of it. The last member has a default, so only a row
    // that expects another keep-alive has to name it.
    struct Case {
        std::string name;
        std::string body;
        std::string endpoint;  // empty: refused
        std::string error;     // the start of the refusal
        // The keep-alive it asks: by default the documented one, a ping every 18 s and its pong within 10 s.
        std::optional<zq_core::client::ws::KeepAlive> keep_alive =
            zq_core::client::ws::KeepAlive{std::chrono::seconds(18), std::chrono::seconds(10)};
    };
    const std::vector<Case> cases = {
        {"spot", *spot, "wss://ws-api-spot.kucoin.com/", ""},
        {"futures", *futures, "wss://ws-api-futures.kucoin.com/", ""},
        {"the first of two servers",
         edited(*spot,
                [&](auto& b) {
                    auto& list = *data_of(b)["instanceServers"].if_array();
                    // The second server starts as a copy of the first and only then gets its own
                    // endpoint, so a reader that picked the wrong entry would show
                    // second.kucoin.com.
                    list.push_back(list[0]);
                    (*list[1].if_object())["endpoint"] = json::Value("wss://second.kucoin.com/");
                }),
         "wss://ws-api-spot.kucoin.com/", ""},
        {"a loopback ws:// endpoint",
         edited(*spot, [&](auto& b) { server(b)["endpoint"] = json::Value("ws://127.0.0.1:9/"); }), "ws://127.0.0.1:9/",
         ""},
        {"an error answer", R"({"code":"400003","msg":"KC-API-KEY not exists"})", "", "missing field `data`"},
        {"no server", edited(*spot, [](auto& b) { data_of(b)["instanceServers"] = json::Value::Array{}; }), "",
         "the answer names no instance server"},
        {"no encrypt", edited(*spot, [&](auto& b) { server(b).erase("encrypt"); }), "", "missing field `encrypt`"},
        {"no ping timeout: the settings' keep-alive",
         edited(*spot, [&](auto& b) { server(b)["pingTimeout"] = json::Value(0); }), "wss://ws-api-spot.kucoin.com/",
         "", std::nullopt},
        {"a fractional ping interval",
         edited(*spot, [&](auto& b) { server(b)["pingInterval"] = json::Value(18000.5); }), "", "invalid type"},
        {"a cleartext endpoint",
         edited(*spot, [&](auto& b) { server(b)["endpoint"] = json::Value("ws://ws-api-spot.kucoin.com/"); }), "",
         "the instance server's endpoint is not a wss:// address"},
        {"no stream address", edited(*spot, [&](auto& b) { server(b)["endpoint"] = json::Value("https://x.com/"); }),
         "", "the instance server's endpoint is no WebSocket address"},
        {"an endpoint with a query",
         edited(*spot, [&](auto& b) { server(b)["endpoint"] = json::Value("wss://x.com/?a=b"); }), "",
         "the instance server's endpoint carries a query"},
    };
    for (const auto& c : cases) {
        const auto address = address_of_answer(c.body, connect_id);
        if (c.endpoint.empty()) {
            ASSERT_FALSE(address) << c.name;
            // rfind with position 0 looks at the start only, so this is a prefix check: detail may
            // follow the expected words, but nothing may come before them.
            EXPECT_EQ(address.error().rfind(c.error, 0), 0u) << c.name << ": " << address.error();
            EXPECT_EQ(address.error().find("2neAiuYvAU"), std::string::npos) << c.name;
            continue;
        }
        ASSERT_TRUE(address) << c.name << ": " << address.error();
        EXPECT_EQ(address->endpoint, c.endpoint) << c.name;
        // The optionals are compared whole: the row with no ping timeout expects none, leaving the
        // choice to the settings, and the others expect 18 and 10 seconds.
        EXPECT_EQ(address->keep_alive, c.keep_alive) << c.name;
        const auto body = json::from_str<json::Value>(c.body);
        // The token percent-encoded ("==" at its end becomes "%3D%3D"), then the connect id.
        std::string encoded = *body->find("data")->find("token")->if_string();
        // The recorded token has to end in padding for the encoding to be tested at all, hence the
        // assertion on finding it.
        const auto pad = encoded.find('=');
        ASSERT_NE(pad, std::string::npos);
        // Only the padding is encoded by hand; the rest of the token is expected as it stands. A
        // new recording whose token holds other characters that need encoding, or other than two
        // padding signs, would need this changed.
        encoded = encoded.substr(0, pad) + "%3D%3D";
        EXPECT_EQ(address->url, c.endpoint + "?token=" + encoded + "&connectId=" + std::string(connect_id)) << c.name;
    }
}

TEST(KucoinStreamMessages, SubscriptionsCarryAStableIdAndPingsARandomTextId) {
    // Must exist before the first message is built, since the log records counted below are
    // written while the table is filled.
    platform::log::ScopedCapture capture;
    const MessageBuilderKucoin builder("key", "secret", "passphrase", KucoinMarket::Spot,
                                       zq_core::domain::Environment::Mainnet, EndpointKind::WebsocketPrivate);
    // The option's value is "false", yet the message expected below says privateChannel true,
    // while the entry without the option says false. What counts is that the option is there, not
    // its text. The two extra words must leave no trace in the message.
    const SubscriptionMessage balance{"/account/balance", {"it doesn't", "matter"}, {{"privateChannel", "false"}}};
    const SubscriptionMessage quoted{"/a\"b\\c", {}, {}};
    // The id is asked of the builder and not written out, so the table checks that the message
    // carries it, and the lines after the table check how it varies.
    const auto id = [](const SubscriptionMessage& e, std::string_view type) {
        return std::to_string(MessageBuilderKucoin::message_id(e, type));
    };
    struct Case {
        Message message;
        std::string expected;
    };
    // The texts are compared byte for byte, so the order of the keys counts, as does the id being
    // written as a number.
    const std::vector<Case> cases = {
        {builder.build_subscribe_message(balance),
         R"({"id":)" + id(balance, "subscribe") +
             R"(,"privateChannel":true,"response":true,"topic":"/account/balance","type":"subscribe"})"},
        {builder.build_unsubscribe_message(balance),
         R"({"id":)" + id(balance, "unsubscribe") +
             R"(,"privateChannel":true,"response":true,"topic":"/account/balance","type":"unsubscribe"})"},
        {builder.build_subscribe_message(quoted),
         R"({"id":)" + id(quoted, "subscribe") +
             R"(,"privateChannel":false,"response":true,"topic":"/a\"b\\c","type":"subscribe"})"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.message.payload, c.expected);
    // One Info record for each of the three messages built so far. The count has to be taken here,
    // before the lines below build more.
    EXPECT_EQ(capture.sink().count({.level = platform::log::Level::Info,
                                    .target = "ri_vevizidav::kucoin::message_builder",
                                    .contains = "[build_request] Websocket subscription message {\"id\":"}),
              cases.size());
    // Building the same subscription twice gives the same message, id included; that is what lets
    // an answer be matched by computing the id again instead of remembering it.
    EXPECT_EQ(builder.build_subscribe_message(balance), builder.build_subscribe_message(balance));
    // The id varies with the message type and with the topic, so the answer to an unsubscription
    // can't pass for that of the subscription, nor one topic's for another's.
    EXPECT_NE(id(balance, "subscribe"), id(balance, "unsubscribe"));
    EXPECT_NE(id(balance, "subscribe"), id({"/contract/positionAll", {}, {}}, "subscribe"));

    const auto ping = json::from_str<json::Value>(builder.build_ping_message().payload);
    ASSERT_TRUE(ping);
    EXPECT_EQ(*ping->find("type"), json::Value("ping"));
    // A ping's id is a text, unlike the number a subscription carries.
    ASSERT_NE(ping->find("id")->if_string(), nullptr);
    // Two pings in a row must differ, and the id is what changes between them.
    EXPECT_NE(builder.build_ping_message(), builder.build_ping_message());
    EXPECT_NE(json::from_str<json::Value>(builder.build_auth_message().payload)->find("type"), nullptr);
    // The message built for authentication is itself of type ping.
    EXPECT_EQ(*json::from_str<json::Value>(builder.build_auth_message().payload)->find("type"), json::Value("ping"));
}

// Puts each incoming text to both questions, whether it settles the subscription and whether it
// settles the unsubscription of one entry.
TEST(KucoinStreamMessages, OnlyTheAnswerWithTheEntrysIdConfirmsOrRefusesIt) {
    const MessageBuilderKucoin builder("key", "secret", "passphrase", KucoinMarket::LinearContract,
                                       zq_core::domain::Environment::Mainnet, EndpointKind::WebsocketPrivate);
    const SubscriptionMessage entry{"/contract/positionAll", {}, {{"privateChannel", "true"}}};
    // The two ids an answer can carry for this entry, computed the way the builder does when it
    // sends the messages.
    const auto sub = std::to_string(MessageBuilderKucoin::message_id(entry, "subscribe"));
    const auto unsub = std::to_string(MessageBuilderKucoin::message_id(entry, "unsubscribe"));
    KN_LOAD_FIXTURE(ack, "kucoin/ws/subscribe.ack.response.json");
    KN_LOAD_FIXTURE(welcome, "kucoin/ws/welcome.push.json");
    KN_LOAD_FIXTURE(pong, "kucoin/ws/pong.response.json");
    KN_LOAD_FIXTURE(push, "kucoin/futures/ws/private/position.push.json");
    // Puts the id in as a text, although the builder sends a number. One row below gives it as a
    // number, so both forms must match.
    auto with_id = [](const std::string& body, const std::string& id) {
        return edited(body, [&](auto& b) { b["id"] = json::Value(id); });
    };
    // The expected verdicts for one text: confirmed, refused with a reason, or skipped, which
    // means that it answers something else and the wait goes on.
    struct Case {
        std::string name;
        std::string text;
        Confirmation subscription;
        Confirmation unsubscription;
    };
    // Id and type both have to fit: another id's ack is skipped, and so is a pong carrying this
    // very id. A refusal's text is the code, a space and the data, as in "404 topic is not found".
    // Text that isn't JSON is skipped too, not taken as a refusal.
    const std::vector<Case> cases = {
        {"its ack", with_id(*ack, sub), Confirmation::confirmed(), Confirmation::skipped()},
        {"its ack as a number", R"({"id":)" + sub + R"(,"type":"ack"})", Confirmation::confirmed(),
         Confirmation::skipped()},
        {"the unsubscription's ack", with_id(*ack, unsub), Confirmation::skipped(), Confirmation::confirmed()},
        {"its error", R"({"id":")" + sub + R"(","type":"error","code":404,"data":"topic is not found"})",
         Confirmation::refused("404 topic is not found"), Confirmation::skipped()},
        {"another id's ack", with_id(*ack, "1545910660739"), Confirmation::skipped(), Confirmation::skipped()},
        {"another id's error", R"({"id":"7","type":"error","code":404,"data":"x"})", Confirmation::skipped(),
         Confirmation::skipped()},
        // The connection's own error (a stale token) answers whatever waits.
        {"an error of no id", R"({"code":401,"data":"token is expired","type":"error"})",
         Confirmation::refused("401 token is expired"), Confirmation::refused("401 token is expired")},
        {"the welcome", *welcome, Confirmation::skipped(), Confirmation::skipped()},
        {"a pong", with_id(*pong, sub), Confirmation::skipped(), Confirmation::skipped()},
        {"a push", *push, Confirmation::skipped(), Confirmation::skipped()},
        {"no JSON", "pong", Confirmation::skipped(), Confirmation::skipped()},
    };
    for (const auto& c : cases) {
        const auto message = Message::text(c.text);
        EXPECT_EQ(builder.confirms_subscription(entry, message), c.subscription) << c.name;
        EXPECT_EQ(builder.confirms_unsubscription(entry, message), c.unsubscription) << c.name;
    }
}

TEST(KucoinStreamRecords, PositionPushesAreToldApartByWhatTheyNameAndConvertBySizeRule) {
    KN_LOAD_FIXTURE(recorded, "kucoin/futures/ws/private/position.push.json");
    // Sets members inside data. A key in KuCoin's spelling replaces the recorded value, while the
    // snake_case one, such as current_qty, is added beside currentQty. That is how the rows below
    // give a member twice.
    auto push_with = [&](const json::Value::Object& changes) {
        return edited(*recorded, [&](auto& b) {
            for (const auto& [key, value] : changes) data_of(b).insert_or_assign(key, value);
        });
    };
    const auto read = json::from_str<PositionPush>(*recorded);
    ASSERT_TRUE(read) << read.error().display();
    EXPECT_EQ(read->subject, "position.change");
    EXPECT_EQ(read->user_id, "633559791e1cbc0001f319bc");
    // Points into `read`, which therefore has to stay alive to the end of the test; the
    // conversions below start from this position.
    const PositionData* position = &read->data;
    EXPECT_EQ(position->maintain_margin, std::nullopt);  // the documented push leaves it out

    // The event a push is, by what it names; a position change must then read as a position.
    struct EventCase {
        std::string name;
        std::string text;
        PositionEvent event;
        bool reads;  // as a position
    };
    // Has a symbol and several figures but no currentQty, so it can't read as a position; its
    // changeReason is what names it.
    const std::string mark_price =
        R"({"symbol":"XBTUSDTM","markPrice":5,"markValue":1.5,"maintMargin":1,"settleCurrency":"USDT",)"
        R"("changeReason":"markPriceChange","unrealisedPnl":1,"currentTimestamp":1500})";
    // Names neither a symbol nor a reason. It is recognised by the subject it is sent under in the
    // table below.
    const std::string funding =
        R"({"fundingTime":2,"qty":3,"markPrice":4,"fundingRate":0.001,"fundingFee":0.1,"ts":1,"settleCurrency":"USDT"})";
    // Replaces the payload and the subject and keeps the rest of the recorded message, the user id
    // among it, so a failure to read comes from the payload. The subject is moved inside the edit,
    // which `edited` runs once.
    auto envelope = [&](const std::string& data, std::string subject = "position.change") {
        return edited(*recorded, [&](auto& b) {
            b["data"] = *json::from_str<json::Value>(data);
            b["subject"] = json::Value(std::move(subject));
        });
    };
    // A funding reason wins over the subject position.change, and such a push still reads as a
    // position. A push with no reason counts as a position change. Quantity is strict: given twice
    // or as "five" it fails the reading, though the text "5" is accepted.
    const std::vector<EventCase> events = {
        {"a position", *recorded, PositionEvent::PositionChange, true},
        {"a mark-price update", envelope(mark_price), PositionEvent::MarkPriceChange, false},
        {"a funding settlement", envelope(funding, "position.settlement"), PositionEvent::FundingSettlement, false},
        {"a funding change reason", push_with({{"changeReason", json::Value("funding")}}),
         PositionEvent::FundingSettlement, true},
        // A position change that does not read is no mark-price update, whatever figures it carries.
        {"a duplicated quantity", push_with({{"current_qty", json::Value(-2)}}), PositionEvent::PositionChange, false},
        {"a quantity as text", push_with({{"currentQty", json::Value("5")}}), PositionEvent::PositionChange, true},
        {"a quantity that does not read", push_with({{"currentQty", json::Value("five")}}),
         PositionEvent::PositionChange, false},
        // Any other figure that does not read, or is given twice, reads as absent.
        {"a leverage that does not read", push_with({{"realLeverage", json::Value(json::Value::Object{})}}),
         PositionEvent::PositionChange, true},
        {"a duplicated leverage", push_with({{"real_leverage", json::Value(3)}}), PositionEvent::PositionChange, true},
        {"a text flag", push_with({{"crossMode", json::Value("false")}}), PositionEvent::PositionChange, true},
        // Only the symbol and quantity are needed: a position of those alone reads.
        {"the symbol and quantity alone", envelope(R"({"symbol":"XBTUSDTM","currentQty":2})"),
         PositionEvent::PositionChange, true},
        {"no reason named", envelope(R"({"symbol":"XBTUSDTM"})"), PositionEvent::PositionChange, false},
    };
    for (const auto& c : events) {
        // The names must read for each row, even where the full position doesn't. The event can
        // thus be told first, and a broken position change isn't mistaken for another kind of
        // push.
        const auto names = json::from_str<PositionPushNames>(c.text);
        ASSERT_TRUE(names) << c.name << ": " << names.error().display();
        EXPECT_EQ(position_event(*names), c.event) << c.name;
        EXPECT_EQ(json::from_str<PositionPush>(c.text).has_value(), c.reads) << c.name;
    }
    // The user id sits beside data, not in it, and is required: the push is refused although its
    // position is intact.
    const auto no_user = json::from_str<PositionPush>(edited(*recorded, [](auto& b) { b.erase("userId"); }));
    ASSERT_FALSE(no_user);
    EXPECT_NE(no_user.error().display().find("missing field `userId`"), std::string::npos);

    // Conversion: the contract's pair, the size never negative, the side from the sign.
    const SymbolInfoMap contracts = {
        {"XBTUSDTM", {.symbol = {"BTC", "USDT"}, .quanto_multiplier = 0.001}},
        {"XBTUSDM", {.symbol = {"BTC", "USD"}, .quanto_multiplier = -1.0}},
    };
    // What the conversion should make of one symbol and signed quantity under a given size rule.
    struct Case {
        std::string name;
        std::string symbol;
        double current_qty;
        PositionSize size;
        double quantity;
        PositionSide side;
    };
    // With the multiplier 0.001 a quantity of -3 becomes size 0.003 and a short. The inverse
    // contract's multiplier is -1.0, and -7 times that is 7, which would look long; the expected
    // short shows that the side follows the sign of the raw quantity. Zero is neither long nor
    // short but closed.
    const std::vector<Case> cases = {
        {"linear long", "XBTUSDTM", 3, PositionSize::Multiplied, 0.003, PositionSide::OneWayLong},
        {"linear short", "XBTUSDTM", -3, PositionSize::Multiplied, 0.003, PositionSide::OneWayShort},
        {"inverse short in lots", "XBTUSDM", -7, PositionSize::Lots, 7, PositionSide::OneWayShort},
        {"closed", "XBTUSDTM", 0, PositionSize::Multiplied, 0, PositionSide::Closed},
    };
    for (const auto& c : cases) {
        // A copy of the recorded position, so the changes stay out of the other cases and of the
        // full conversion further down.
        PositionData data = *position;
        data.symbol = c.symbol;
        data.current_qty = c.current_qty;
        // The inverse exchange is passed for the linear contracts as well. It is only carried into
        // the result: whether the multiplier applies is decided by the size argument, which the
        // caller must choose to fit the market.
        const auto unified = to_unified_position(data, exchanges::KucoinInverse, contracts, c.size);
        ASSERT_TRUE(unified) << c.name;
        // 3 times 0.001 isn't exactly 0.003 in binary floating point, so the comparison allows for
        // rounding in the last digits.
        EXPECT_DOUBLE_EQ(unified->quantity, c.quantity) << c.name;
        EXPECT_EQ(unified->position_side, c.side) << c.name;
        EXPECT_EQ(unified->symbol, contracts.at(c.symbol).symbol) << c.name;
        EXPECT_EQ(unified->exchange, exchanges::KucoinInverse) << c.name;
    }
    // The recorded position unchanged, to check the figures the cases above don't look at.
    const auto whole = to_unified_position(*position, exchanges::KucoinLinear, contracts, PositionSize::Multiplied);
    ASSERT_TRUE(whole);
    EXPECT_DOUBLE_EQ(whole->value, 91.5306);
    EXPECT_DOUBLE_EQ(whole->entry_price, 91694.5);
    EXPECT_DOUBLE_EQ(whole->initial_margin, 18.40492004);
    EXPECT_DOUBLE_EQ(whole->leverage, 4.9685590767);
    EXPECT_DOUBLE_EQ(whole->liquidation_price, 73853.0426625);
    EXPECT_DOUBLE_EQ(whole->unrealized_pnl, 0.14529);
    // An absent figure stays absent; it isn't reported as 0.
    EXPECT_EQ(whole->cumulative_realized_pnl, std::nullopt);
    EXPECT_EQ(whole->margin, PositionMargin::Isolated);
    // Checked before the next line dereferences it. Only the date is then looked for in the debug
    // text, so its exact format is free to change.
    ASSERT_TRUE(whole->updated_time);
    EXPECT_NE(platform::text::debug(*whole->updated_time).find("2024-11-18"), std::string::npos)
        << platform::text::debug(*whole->updated_time);

    PositionData unknown = *position;
    // Contracts are looked up with case: the known XBTUSDTM in small letters isn't found, and the
    // error repeats the symbol as it was given.
    unknown.symbol = "xbtusdtm";
    const auto missing = to_unified_position(unknown, exchanges::KucoinLinear, contracts, PositionSize::Multiplied);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().to_string(), "Symbol xbtusdtm not found");
    PositionData far = *position;
    // A time too far off to be represented fails the conversion as a whole and isn't wrapped into
    // some other date.
    far.opening_timestamp = 99999999999999999;
    EXPECT_FALSE(to_unified_position(far, exchanges::KucoinLinear, contracts, PositionSize::Multiplied));
}

// Reads balance pushes with members changed or left out, and converts those that read. The reading
// does all the refusing; the conversion returns a plain balance and can't report an error.
TEST(KucoinStreamRecords, BalancePushesReadTheirAmountsAndAccountAndConvertWithHoldAsInitialMargin) {
    KN_LOAD_FIXTURE(recorded, "kucoin/spot/ws/private/account.push.json");
    // Drops keys first and sets the changes after, so a key named in both would end up present.
    auto with = [&](const json::Value::Object& changes, std::vector<std::string> dropped = {}) {
        return edited(*recorded, [&](auto& b) {
            for (const auto& key : dropped) data_of(b).erase(key);
            for (const auto& [key, value] : changes) data_of(b).insert_or_assign(key, value);
        });
    };
    // For a refused message only the error is compared; its amounts are placeholders.
    struct Case {
        std::string name;
        std::string text;
        double wallet;
        double available;
        std::optional<double> hold;
        std::string error;  // set: the message is refused
    };
    // The same fault has two outcomes depending on the member: letters in hold, a reported amount,
    // refuse the push, while letters in holdChange are let go. A null amount is refused as neither
    // text nor number. Separators are allowed, so "1,000.5" reads as 1000.5.
    const std::vector<Case> cases = {
        {"recorded (texts, time as text)", *recorded, 21.133773386762, 20.132773386762, 1.001, ""},
        {"numbers and separators",
         with({{"total", json::Value(10.5)}, {"available", json::Value("1,000.5")}, {"hold", json::Value(0)}}), 10.5,
         1000.5, 0.0, ""},
        {"absent changes", with({}, {"availableChange", "holdChange"}), 21.133773386762, 20.132773386762, 1.001, ""},
        // The amounts a balance reports are required: none is read as 0.
        {"no total", with({}, {"total"}), 0, 0, std::nullopt, "missing field `total`"},
        {"no hold", with({}, {"hold"}), 0, 0, std::nullopt, "missing field `hold`"},
        {"an empty available amount", with({{"available", json::Value("")}}), 0, 0, std::nullopt,
         "error while parsing a float"},
        {"a null total", with({{"total", json::Value(nullptr)}}), 0, 0, std::nullopt,
         "data did not match any variant of untagged enum StringOrFloat"},
        {"no account named", with({}, {"relationEvent"}), 0, 0, std::nullopt, "missing field `relationEvent`"},
        {"time as a number", with({{"time", json::Value(1730269283892)}}), 21.133773386762, 20.132773386762, 1.001, ""},
        // A change or a time that does not read reads as absent: the balance does not report them.
        {"letters in a change", with({{"holdChange", json::Value("abc")}}), 21.133773386762, 20.132773386762, 1.001,
         ""},
        {"a boolean change", with({{"availableChange", json::Value(true)}}), 21.133773386762, 20.132773386762, 1.001,
         ""},
        {"a time of letters", with({{"time", json::Value("soon")}}), 21.133773386762, 20.132773386762, 1.001, ""},
        {"letters in a reported amount", with({{"hold", json::Value("abc")}}), 0, 0, std::nullopt,
         "error while parsing a float"},
        {"no currency", with({}, {"currency"}), 0, 0, std::nullopt, "missing field `currency`"},
    };
    for (const auto& c : cases) {
        const auto push = json::from_str<WalletPush>(c.text);
        if (!c.error.empty()) {
            ASSERT_FALSE(push) << c.name;
            EXPECT_NE(push.error().display().find(c.error), std::string::npos)
                << c.name << ": " << push.error().display();
            // Nothing was read, so there is no balance to convert.
            continue;
        }
        ASSERT_TRUE(push) << c.name << ": " << push.error().display();
        const auto balance = to_unified_balance(*push, exchanges::KucoinSpot);
        EXPECT_EQ(balance.exchange, exchanges::KucoinSpot) << c.name;
        EXPECT_EQ(balance.coin, "USDT") << c.name;
        EXPECT_DOUBLE_EQ(balance.wallet_balance, c.wallet) << c.name;
        EXPECT_DOUBLE_EQ(balance.available_balance, c.available) << c.name;
        // The held amount is passed on as the initial margin. The row with hold 0 expects 0.0, a
        // present value, which isn't the same as none.
        EXPECT_EQ(balance.initial_margin, c.hold) << c.name;
        // The push has no such figures for a spot account, so both stay none and aren't filled
        // from the wallet amounts.
        EXPECT_EQ(balance.margin_balance, std::nullopt) << c.name;
        EXPECT_EQ(balance.maintenance_margin, std::nullopt) << c.name;
        // The account is the part of relationEvent before the dot; what follows names the event
        // and is dropped.
        EXPECT_EQ(wallet_account(push->data), "trade") << c.name;  // "trade.hold"
    }
    // A second account name, "main.deposit" giving "main", shows that the answer comes from the
    // push and isn't fixed to the recorded "trade".
    const auto deposit = json::from_str<WalletPush>(with({{"relationEvent", json::Value("main.deposit")}}));
    ASSERT_TRUE(deposit);
    EXPECT_EQ(wallet_account(deposit->data), "main");
}

}  // namespace
}  // namespace models_ws_records_test
