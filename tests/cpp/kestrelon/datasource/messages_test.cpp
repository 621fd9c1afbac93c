// The texts the market-data client writes and reads: topics, subscription, query, answers, stream messages,
// error forms and the environment addresses.

#include <cstdlib>

#include <gtest/gtest.h>

#include "kestrelon/datasource/client.h"
#include "kestrelon/datasource/test_env.h"
#include "kestrelon/datasource/history.h"
#include "kestrelon/datasource/history_rows.h"
#include "platform/log/capture_sink.h"
#include "platform/text/datetime.h"

namespace kestrelon::datasource {
namespace datasource_messages_test {
namespace {

using zq_core::domain::GeneralError;

using testing::ScopedEnv;

// A topic is cut at its dashes: the second field is the interval and the third the pair. The
// interval's case matters, since 1m is a minute and 1M a month, and a bare 15 counts as minutes.
TEST(DatasourceTopic, IntervalAndPairFromTopic) {
    EXPECT_EQ(interval_from_topic("candles-1m-BTC/USDT-x").value(), zq_core::domain::Interval::OneMinute);
    EXPECT_EQ(interval_from_topic("candles-15-BTC/USDT-x").value(), zq_core::domain::Interval::FifteenMinute);
    EXPECT_EQ(interval_from_topic("candles-1M-BTC/USDT-x").value(), zq_core::domain::Interval::OneMonth);
    // Three ways to have no interval: no dash at all, a second field that names no known interval,
    // and two dashes in a row, which leave the second field empty although 1m follows.
    for (const char* bad : {"candles", "candles-2x-BTC/USDT-x", "candles--1m-BTC/USDT"}) {
        EXPECT_EQ(interval_from_topic(bad).error().message(), "Invalid interval from topic.") << bad;
    }
    // Only the first two parts between slashes make the pair, so EXTRA is dropped without an
    // error, as is everything after the next dash.
    const auto pair = currency_pair_from_topic("candles-1m-BTC/USDT/EXTRA-x|Normalized").value();
    EXPECT_EQ(pair, zq_core::domain::CurrencyPair("BTC", "USDT"));
    // Without a slash there is nothing to split into base and quote. The message repeats the whole
    // topic, not just the field that failed.
    EXPECT_EQ(currency_pair_from_topic("candles-1m-BTCUSDT-x").error().message(),
              "Invalid topic passed in for candle topic: candles-1m-BTCUSDT-x");
    // A topic that ends after its interval has no third field; that is an error too, not an empty
    // pair.
    EXPECT_FALSE(currency_pair_from_topic("candles-1m").has_value());
}

// The texts are compared byte for byte, so a changed member order or an added space fails here
// even though the JSON would mean the same.
TEST(DatasourceRequest, SubscriptionAndTopicsAreCompactJsonInFixedOrder) {
    EXPECT_EQ(build_datasource_subscription({"a", "b"}, "key", "se\"cret"),
              R"({"api_key":"key","api_secret":"se\"cret","topics":["a","b"]})");
    // With no topics the list is still written, as an empty array; the member is not left out.
    EXPECT_EQ(build_datasource_subscription({}, "k", "s"), R"({"api_key":"k","api_secret":"s","topics":[]})");
    // Only what JSON requires is escaped: the slash and the bar stay as they are, while the tab
    // byte becomes a backslash and a t.
    EXPECT_EQ(topics_json({"candles-1m-BTC/USDT-x|Normalized", "tab\t"}),
              "[\"candles-1m-BTC/USDT-x|Normalized\",\"tab\\t\"]");
}

// The topics go into the query as JSON text, which is then form-encoded: brackets, quotes and the
// comma all become percent codes.
TEST(DatasourceRequest, QueryIsFormEncoded) {
    EXPECT_EQ(with_form_query("http://h/p", {{"topics", topics_json({"a", "b"})}}),
              "http://h/p?topics=%5B%22a%22%2C%22b%22%5D");
    // An address that already has a query is continued with an ampersand instead of a second
    // question mark. Form rules differ from path encoding: a space becomes a plus, the star stays,
    // the tilde becomes %7E, and é is encoded as its two UTF-8 bytes.
    EXPECT_EQ(with_form_query("http://h/p?x=1", {{"topics", "a b*~é"}, {"count", "500"}}),
              "http://h/p?x=1&topics=a+b*%7E%C3%A9&count=500");
    // A value cannot add parameters of its own.
    EXPECT_EQ(with_form_query("http://h/p", {{"topics", "a&start=1"}}), "http://h/p?topics=a%26start%3D1");
}

TEST(DatasourceRequest, StartIsCutToWholeMilliseconds) {
    using namespace std::chrono;
    const auto new_year = sys_days(year(2024) / January / 1);
    EXPECT_EQ(epoch_millis(new_year), 1704067200000);
    // 999.9 ms past the second gives 999, not 1000: the rest is cut off, so a start never moves
    // into the next second.
    EXPECT_EQ(epoch_millis(new_year + nanoseconds(999'900'000)), 1704067200999);
    // Before 1970: whole seconds (towards the past) plus the millisecond part of the fraction.
    EXPECT_EQ(epoch_millis(sys_days(year(1970) / January / 1) - nanoseconds(500'000)), -1);
}

// The cases run in one process with different values, so an address kept from the first call would
// fail the later ones. Each setting has a scope of its own so that it does not reach into the next
// case.
TEST(DatasourceAddress, EnvironmentIsReadAtEveryCall) {
    {
        // A null value stands for a variable that is not set, which is when the loopback default
        // applies.
        ScopedEnv unset("DATASOURCE_RESTFUL_HOST", nullptr);
        EXPECT_EQ(restful_address(historical_candles_path), "http://127.0.0.1:18080/historical_candles_normalized");
    }
    // With or without a trailing slash (or a path prefix), the same address.
    for (const char* base : {"https://md.example", "https://md.example/", "https://md.example//"}) {
        // All trailing slashes are dropped before the path is joined, so two of them do not leave
        // an empty path segment.
        ScopedEnv set("DATASOURCE_RESTFUL_HOST", base);
        EXPECT_EQ(restful_address(historical_data_path), "https://md.example/historical_data_normalized") << base;
    }
    {
        ScopedEnv set("DATASOURCE_RESTFUL_HOST", "https://md.example/market-data/");
        EXPECT_EQ(restful_address(historical_data_path), "https://md.example/market-data/historical_data_normalized");
    }
    {
        // Set but empty is not the same as unset: the default is not used, the base is empty and
        // only the path is left.
        ScopedEnv empty("DATASOURCE_RESTFUL_HOST", "");
        EXPECT_EQ(restful_address(historical_data_path), "/historical_data_normalized");
    }
    {
        // The byte 0xff cannot occur in UTF-8. Such a value is passed over as a whole and the
        // default address is used, with no attempt to repair it.
        ScopedEnv not_utf8("DATASOURCE_WS_URL", "wss://\xff");
        EXPECT_EQ(ws_address(), "ws://127.0.0.1:18080/ws");
    }
    // The stream address is taken exactly as given; unlike the history's base address, it gets no
    // path added.
    ScopedEnv set("DATASOURCE_WS_URL", "wss://md.example/live");
    EXPECT_EQ(ws_address(), "wss://md.example/live");
}

TEST(DatasourceErrorBody, ReadsObjectOrSingleElementArray) {
    // Members beside _error are ignored, and an array counts only if it holds exactly one text.
    // Both forms give the same DatasourceError, so callers need not know which one came.
    EXPECT_EQ(read_datasource_error(R"({"_error":"Unauthorized"})"), DatasourceError{"Unauthorized"});
    EXPECT_EQ(read_datasource_error(R"({"code":5,"_error":"x"})"), DatasourceError{"x"});
    EXPECT_EQ(read_datasource_error(R"(["x"])"), DatasourceError{"x"});
    // A number as the error, the key given twice, no key, two elements, or no JSON at all: each
    // yields no error value, which leaves the caller free to judge the body by other rules.
    for (const char* not_error :
         {R"({"_error":5})", R"({"_error":"a","_error":"b"})", R"({})", R"(["a","b"])", "not json"}) {
        EXPECT_FALSE(read_datasource_error(not_error).has_value()) << not_error;
    }
    // The debug form escapes the quotes and the newline. The expected text is a raw string, so its
    // \n is a backslash and an n, not a line break.
    EXPECT_EQ(platform::text::debug(DatasourceError{"say \"no\"\n"}), R"(DatasourceError { _error: "say \"no\"\n" })");
}

// The order decides which message a user sees. An error body wins even with status 200, a bad
// status wins even over a body of readable form such as the 404 case, and only then is the body
// parsed as rows.
TEST(DatasourceHistoryAnswer, ErrorBodyFirstThenStatusThenData) {
    // Nothing is requested from this address; it is only passed in to be quoted in the status
    // messages.
    const std::string url = "http://127.0.0.1:1/historical_data_normalized?topics=%5B%5D";
    struct Case {
        std::uint16_t status;
        const char* body;
        const char* error;  // nullptr: success
    };
    // Columns count from 1 and point at the value: in the body with open, the 1 is the 15th
    // character. An _error of 5 is not an error body, so the key is read as a topic, and the
    // complaint is that its value is no list. An empty object is a valid answer without topics.
    const Case cases[] = {
        {200, R"({"_error":"Unauthorized"})", R"(DatasourceError { _error: "Unauthorized" })"},
        {401, R"({"_error":"Unauthorized"})", R"(DatasourceError { _error: "Unauthorized" })"},
        {502, "<html>bad gateway</html>",
         "HTTP status 502 Bad Gateway for url (http://127.0.0.1:1/historical_data_normalized?topics=%5B%5D)"},
        {404, R"({"a":[]})",
         "HTTP status 404 Not Found for url (http://127.0.0.1:1/historical_data_normalized?topics=%5B%5D)"},
        {200, "[]", "invalid type: sequence, expected a map at line 1 column 0"},
        {200, R"({"a":[{"open":1}]})", "invalid type: integer `1`, expected a string at line 1 column 15"},
        {200, R"({"_error":5})", "invalid type: integer `5`, expected a sequence at line 1 column 11"},
        {200, "", "EOF while parsing a value at line 1 column 0"},
        {200, "{}", nullptr},
    };
    for (const auto& c : cases) {
        auto result = read_history_answer(c.status, url, c.body);
        if (c.error == nullptr) {
            EXPECT_TRUE(result.has_value()) << c.body;
        } else {
            // Stops the test here when the answer was accepted, because a result that holds a
            // value has no error to read on the next line.
            ASSERT_FALSE(result.has_value()) << c.body;
            EXPECT_EQ(result.error().message(), c.error) << c.body;
        }
    }
    auto refused = read_history_answer(403, url, R"({"_error":"no"})");
    // The general error keeps the typed cause inside it, so callers can tell a refusal by the
    // service from a bad status without comparing message texts.
    ASSERT_NE(refused.error().get_if<DatasourceError>(), nullptr);
    auto failed = read_history_answer(503, url, "busy");
    ASSERT_NE(failed.error().get_if<HistoryStatusError>(), nullptr);
    EXPECT_EQ(failed.error().get_if<HistoryStatusError>()->status, 503);
}

TEST(DatasourceHistoryAnswer, KeepsRowOrder) {
    // The rows are deliberately out of time order, start 2 before start 1: the reader keeps the
    // order of the answer and does not sort.
    auto result =
        read_history_answer(200, "u", R"({"t":[{"start":"2","close":"9"},{"start":"1"}],"empty":[],"t2":[{"a":"b"}]})");
    ASSERT_TRUE(result.has_value());
    const auto& rows = result->at("t");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("start"), "2");
    EXPECT_EQ(rows[0].at("close"), "9");
    EXPECT_EQ(rows[1].at("start"), "1");
    // A topic with no rows keeps its entry, so an empty history can be told from a topic the
    // answer did not name.
    EXPECT_TRUE(result->at("empty").empty());
    EXPECT_EQ(result->at("t2")[0].at("a"), "b");
}

// An answer that names a topic twice (the second list interleaving more rows of it), or a row that names a member
// twice, can be read more than one way: it is refused naming what it names twice, whether read whole, while it
// arrives or by the general reader, and whatever the rest of the answer holds.
TEST(DatasourceHistoryAnswer, ATopicOrAMemberNamedTwiceIsRefused) {
    // In the first two-topic case u repeats as well, but t is named, because its second mention
    // comes first in the text.
    const std::string topic_twice =
        "error decoding response body for url (u): not a history answer: it names the topic t twice: a history "
        "answer holds each topic once, with all its rows";
    // A row is named by its start where it has one: 60000 ms is 00:01:00 on 1 January 1970. If
    // start itself is repeated, the last value is used, hence 2 ms. Without a start the row's
    // place is given, counted from 1. In the row b, a, b, a the fault names b, the first member to
    // come round again.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"t":[{"start":"1"}],"u":[{"start":"1"}],"t":[{"start":"2"}],"u":[{"start":"2"}]})", topic_twice},
        {" {\"t\" : [ {\"k\":\"v\"} ] ,\n \"t\":[{\"k\":\"w\"},{}], \"u\":[]}\r\n", topic_twice},
        {R"({"t":[],"t":[]})", topic_twice},
        {R"({"t":[{"start":"60000","close":"1","close":"9"}]})",
         R"(error decoding response body for url (u): the history of t row 1970-01-01T00:01:00Z: "close" is named )"
         R"(twice in the row: a history row names each member once)"},
        // Of rows of one shape, each is refused; a row without a start is named by its place.
        {R"({"t":[{"a":"1"},{"b":"1","a":"2","b":"3","a":"4"}]})",
         R"(error decoding response body for url (u): the history of t row 2: "b" is named twice in the row: a )"
         R"(history row names each member once)"},
        {R"({"t":[{"start":"1","start":"2"}]})",
         R"(error decoding response body for url (u): the history of t row 1970-01-01T00:00:00.002Z: "start" is )"
         R"(named twice in the row: a history row names each member once)"},
    };
    for (const auto& [body, error] : cases) {
        auto whole = read_history_answer(200, "u", body);
        ASSERT_FALSE(whole.has_value()) << body;
        EXPECT_EQ(whole.error().message(), error) << body;
        auto general = read_general_history_answer(200, "u", body);
        ASSERT_FALSE(general.has_value()) << body;
        EXPECT_EQ(general.error().message(), error) << body;
        // Pieces of one byte split every key, escape and number; pieces of seven end at shifting
        // places within them.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}}) {
            HistoryRowsReader reader;
            // For the last piece substr gives whatever is left, so the body's length need not be a
            // multiple of the piece.
            for (std::size_t at = 0; at < body.size(); at += piece)
                reader.add(std::string_view(body).substr(at, piece));
            HistoricalData rows;
            EXPECT_FALSE(reader.finish(rows)) << body;
            // The reader's fault is only the part after the address; the prefix is put in front
            // here to compare it with the other two readers' messages.
            EXPECT_EQ("error decoding response body for url (u): " + reader.fault(), error) << body;
        }
    }
}

// The answer is read straight into rows; whatever it holds, the outcome must be the one the general JSON
// readers give for a map of topics to lists of maps of text: the same rows, or the same error text.
TEST(DatasourceHistoryAnswer, ReadsAsTheGeneralReadersDo) {
    using Reference = std::map<std::string, std::vector<std::map<std::string, std::string>>>;
    // Repeated topics and members are left to the test above: a std::map holds each key once, so
    // the reference could not show them.
    std::vector<std::string> bodies = {
        // read
        R"({"t":[{"a":"x\"y\\z\/\u00e9\ud83d\ude00\n","b":""}],"\u0074\t":[{"\u006b":"v"}]})",
        " {\"t\" : [ {\"k\":\"v\"} ] ,\n \"u\":[{\"k\":\"w\"},{}], \"v\":[]}\r\n",
        R"({"t":[{"b":"1","a":"2","c":"3","d":"4"}]})",
        "{\"\xc3\xa9\":[{\"k\":\"\xe2\x82\xac " + std::string(5000, 'x') + "\"}]}",
        [] {  // long escaped texts, which the parser hands over in parts
            std::string text;
            // Each round adds ten characters that decode to four: a, b, a newline and A. After
            // 3000 rounds the topic, the key and the value each carry 30,000 characters of source
            // for 12,000 decoded.
            for (int i = 0; i < 3000; ++i) text += "ab\\n\\u0041";
            return "{\"t" + text + "\":[{\"k" + text + "\":\"" + text + "\"}]}";
        }(),
        // refused, each with the general reader's error text
        R"({"t":[{"a":null}]})",
        R"({"t":[{"a":{"b":"c"}}]})",
        R"({"t":[{"a":["x"]}]})",
        R"({"t":[{"a":true}]})",
        R"({"t":[{"a":-1.5}]})",
        R"({"t":[{"a":1e999}]})",
        R"({"t":{}})",
        R"({"t":["row"]})",
        R"({"t":[[]]})",
        R"({"t":null})",
        R"({"t":[{"a":"b"}],"u":5})",
        R"({"t":[{"a":"b"},]})",
        R"({"t":[{"a":"b"}]} x)",
        R"({"t":[{"a":"b"})",
        R"({"t":[{"a":"\q"}]})",
        "{\"t\":[{\"a\":\"\xff\"}]}",
        "{\"t\":[{\"a\":\"tab\there\"}]}",
        R"("text")",
        "7",
        R"({"t":[{"a":"b"}]}{})",
        std::string(200, '[') + std::string(200, ']'),
        // texts the plain scan leaves to the JSON layer, and ends of the text
        "{\"t\xc3\xa9\":[{\"\xe2\x82\xac\":\"x\"}]}",
        "{\"t\":[{\"a\":\"\xed\xa0\x80\"}]}",
        "{\"t\":[{\"a\":\"\xc0\xaf\"}]}",
        "{\"t\":[{\"a\":\"\xe2\x82\"}]}",
        R"({"t":[{"a":"\ud800"}]})",
        R"({"t":[{"a\"b":"c\\"}]})",
        R"({"t":[{"a":"b\"})",
        R"({"t":[{"a":"b\)",
        R"({"t":[{"a":"\u00"}]})",
        "{\"t\":[{\"a\":\"b\"}]}\f",
        "\xef\xbb\xbf{}",
        "{ }",
        " { \"t\" : [ ] } ",
        R"({"t":[{ }]})",
        "{\"t\":[{\"a\x01\":\"b\"}]}",
        R"({"t":[{"a" "b"}]})",
        R"({"t":[{"a":"b" "c":"d"}]})",
        R"({"t":[{"a"}]})",
        R"({"t":[{"a":}]})",
        R"({"t"[]})",
        R"({"t":[]]})",
        R"({"t":[{"a":"b"}})",
        R"({,"t":[]})",
        R"({"t":[,]})",
    };
    // A byte the plain scan stops at (or one it takes: DEL, a last ASCII letter) at each place of a longer text and
    // of its key, the scan reading several bytes at a time.
    for (const std::string_view odd : {"\\\"", "\\n", "\x01", "\x1f", "\x7f", "\x80", "\xc3\xa9", "\xff", "\"", "~"}) {
        // The odd bytes visit each of 18 positions, so they fall at the start, middle and end of
        // any block of up to 16 bytes. The filler is 7 before and 5 after them, so a shifted or
        // lost byte changes the text. With ten odd texts, used as value and as key, this adds 360
        // bodies.
        for (std::size_t place = 0; place <= 17; ++place) {
            const std::string text = std::string(place, '7') + std::string(odd) + std::string(17 - place, '5');
            bodies.push_back(R"({"t":[{"a":")" + text + R"(","b":"1"}]})");
            bodies.push_back(R"({"t":[{")" + text + R"(":"1"}]})");
        }
    }
    for (const std::string& body : bodies) {
        auto result = read_history_answer(200, "u", body);
        auto reference = platform::json::from_str<Reference>(body);
        ASSERT_EQ(result.has_value(), reference.has_value()) << body;
        // The direct reader is also called by itself, so a good body it turned down would show
        // here even if read_history_answer still returned the right rows.
        std::map<std::string, std::vector<DataRow>> fast;
        EXPECT_EQ(read_history_rows(body, fast), reference.has_value()) << body;  // the fast path took it
        // Read while it arrives, in pieces of any size: the same outcome.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{64}}) {
            // A reader gathers one body, so each piece size starts with a new one.
            HistoryRowsReader reader;
            for (std::size_t at = 0; at < body.size(); at += piece)
                reader.add(std::string_view(body).substr(at, piece));
            std::map<std::string, std::vector<DataRow>> streamed;
            ASSERT_EQ(reader.finish(streamed), reference.has_value()) << body << " in pieces of " << piece;
            // The reader gives back the full text it was fed, after a refusal as well, which is
            // why this check stands outside the condition below.
            EXPECT_EQ(reader.body(), body);
            if (reference) {
                EXPECT_EQ(streamed, fast) << body;
            }
        }
        if (!reference) {
            // The wording and position must match the general reader's exactly, not merely the
            // fact of refusal.
            EXPECT_EQ(result.error().message(), reference.error().display()) << body;
            continue;
        }
        // Equal sizes plus finding each reference topic below rule out extra topics as well as
        // missing ones; the row counts work the same way.
        ASSERT_EQ(result->size(), reference->size()) << body;
        for (const auto& [topic, rows] : *reference) {
            ASSERT_TRUE(result->contains(topic)) << body;
            const auto& read = result->at(topic);
            ASSERT_EQ(read.size(), rows.size()) << body;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                // The row is copied into a sorted map, so members written as b, a, c, d compare
                // equal to the reference whatever order the row keeps them in.
                std::map<std::string, std::string> row;
                for (const auto& [key, value] : read[i]) row.emplace(key, value);
                EXPECT_EQ(row, rows[i]) << body;
            }
        }
    }
    // An error body among topics is the service's refusal, whatever the status and however the key is written.
    for (const char* body : {R"({"t":[{"a":"b"}],"_error":"Unauthorized"})", R"({"\u005ferror":"Unauthorized"})"}) {
        auto refusal = read_history_answer(200, "u", body);
        ASSERT_FALSE(refusal.has_value()) << body;
        EXPECT_EQ(refusal.error().message(), R"(DatasourceError { _error: "Unauthorized" })") << body;
    }
}

// A stream message is read by the rules a history answer's rows are: every value a JSON string, each key once. What
// holds no row is handed on unread, naming its topic and start where it gives them, and what is wrong.
TEST(DatasourceStreamMessage, ReadsRowsByTheHistorysRulesAndSaysWhatHoldsNone) {
    // The capture has to exist before the first message is decoded, since the log checks at the
    // end look for lines written along the way.
    platform::log::ScopedCapture capture;
    const auto row = [](std::string topic, DataRow row) { return StreamItem(StreamRow(std::move(topic), row)); };
    // The arguments are topic, start, fault and the message as received. Topic and start are empty
    // where the message did not give them as text.
    const auto unread = [](std::string topic, std::string start, std::string fault, std::string message) {
        return StreamItem(UnreadMessage{std::move(topic), std::move(start), std::move(fault), std::move(message)});
    };
    const std::string shape = R"(not a stream message of a topic and a row ["<topic>", {...}]: )";
    const std::string not_text = ", not a JSON string: every value of a row must be a JSON string";
    // A start of 60000 written as a number is itself the fault, so the start stays empty; written
    // as text it is kept even though a later member is bad. Error bodies are not unread: they
    // become rows under the topic invalid_topic, with the service's text under _error.
    const std::pair<std::string, StreamItem> cases[] = {
        {R"(["candles-1m-BTC/USDT-x",{"close":"1.5","confirm":"true"}])",
         row("candles-1m-BTC/USDT-x", {{"close", "1.5"}, {"confirm", "true"}})},
        {" [ \"t\\u00e9\" , { \"a\" : \"x\\ny\" } ] \n", row("t\xc3\xa9", {{"a", "x\ny"}})},
        {R"(["t",{}])", row("t", {})},
        // The service's message is kept: a run can say which topic it refused.
        {R"({"_error":"Invalid topic: x"})", row("invalid_topic", {{"_error", "Invalid topic: x"}})},
        {R"(["Unauthorized"])", row("invalid_topic", {{"_error", "Unauthorized"}})},
        // Rows of odd form, as the history's reader finds them.
        {R"(["t",{"start":60000,"close":"1"}])",
         unread("t", "", R"("start" is 60000)" + not_text, R"(["t",{"start":60000,"close":"1"}])")},
        {R"(["t",{"start":"60000","confirm":true}])",
         unread("t", "60000", R"("confirm" is true)" + not_text, R"(["t",{"start":"60000","confirm":true}])")},
        {R"(["t",{"start":"60000","close":"1","close":"2"}])",
         unread("t", "60000", R"("close" is named twice in the row: a row names each member once)",
                R"(["t",{"start":"60000","close":"1","close":"2"}])")},
        // Messages of another shape.
        {R"(["t",{"a":"b"},1])",
         unread("t", "", shape + "it holds more than a topic and a row", R"(["t",{"a":"b"},1])")},
        {R"(["t","row"])", unread("t", "", shape + "its second element is no row (a JSON object)", R"(["t","row"])")},
        {R"(["t",{"a":"b"}] x)", unread("t", "", shape + "more follows the message", R"(["t",{"a":"b"}] x)")},
        {R"(["t",{"a":"b")", unread("t", "", shape + "its row is no JSON object of texts", R"(["t",{"a":"b")")},
        {R"([5,{"a":"b"}])",
         unread("", "", shape + "its first element is no topic (a JSON string)", R"([5,{"a":"b"}])")},
        {R"({"t":{}})", unread("", "", shape + "it is no JSON array", R"({"t":{}})")},
        {"hello", unread("", "", shape + "it is no JSON array", "hello")},
        {R"({"_error":1})", unread("", "", shape + "it is no JSON array", R"({"_error":1})")},
    };
    for (const auto& [message, item] : cases) {
        EXPECT_EQ(decode_text_message(message), item) << message;
    }
    // Binary messages follow the same rules for rows, but an error object in one is reported as
    // unread, not turned into an invalid_topic row.
    EXPECT_EQ(decode_binary_message(R"(["t",{"a":"b"}])"), row("t", {{"a", "b"}}));
    // Error bodies count only as text messages.
    EXPECT_EQ(decode_binary_message(R"({"_error":"Invalid topic: x"})"),
              unread("", "", shape + "it is no JSON array", R"({"_error":"Invalid topic: x"})"));
    // Text and binary messages are logged with different words, so the two checks together show
    // that both ways in report what they could not read.
    EXPECT_TRUE(capture->logged({.level = platform::log::Level::Debug,
                                 .target = "kestrelon::datasource::client",
                                 .contains = "Failed to deserialize msg: "}));
    EXPECT_TRUE(capture->logged({.level = platform::log::Level::Debug, .contains = "Failed to deserialize bin: "}));
}

TEST(DatasourceClientErrorForms, DisplayAndDebug) {
    using platform::net::ws::WsError;
    using platform::net::ws::WsErrorKind;
    // The status is shown with its standard phrase, and the body is quoted as it came; only the
    // debug form escapes it.
    const auto rejected = DataSourceClientError::connect_rejected(403, "{\"_error\":\"Unauthorized\"}");
    EXPECT_EQ(rejected.display(), R"(Connection rejected: [Code: 403 Forbidden] {"_error":"Unauthorized"})");
    EXPECT_EQ(rejected.debug(), R"(ConnectRejected { status: 403, reason: "{\"_error\":\"Unauthorized\"}" })");
    // A refusal by the server has no underlying error, while the failed connection below wraps a
    // WsError and offers its text as the source.
    EXPECT_FALSE(rejected.source_text().has_value());
    // 599 has no standard phrase, so a placeholder takes its place and the number is still shown.
    EXPECT_EQ(DataSourceClientError::connect_rejected(599, "Unknown reason").display(),
              "Connection rejected: [Code: 599 <unknown status code>] Unknown reason");

    const auto failed = DataSourceClientError::connect_failed(WsError(WsErrorKind::io, "Connection refused"));
    // The expected text is built from the wrapped error's own forms, so this checks only the
    // wrapping and does not fix the wording of WsError.
    EXPECT_EQ(failed.display(), "Failed to connect: " + WsError(WsErrorKind::io, "Connection refused").display());
    EXPECT_EQ(failed.debug(), "ConnectFailed(" + WsError(WsErrorKind::io, "Connection refused").debug() + ")");
    ASSERT_NE(failed.ws_error(), nullptr);
    EXPECT_TRUE(failed.source_text().has_value());

    EXPECT_EQ(DataSourceClientError::send_ws_message("channel closed").display(),
              "Failed to send websocket message: channel closed");
    EXPECT_EQ(DataSourceClientError::connection_closed("bye").display(), "Connection closed: bye");
    EXPECT_EQ(DataSourceClientError::connection_closed("bye").debug(), R"(ConnectionClosed { reason: "bye" })");
    // The position given here appears as words in the display form and as separate fields in the
    // debug form.
    const auto bad =
        DataSourceClientError::deserialization(platform::json::Error("expected value").with_position(1, 1));
    EXPECT_EQ(bad.display(), "Failed to deserialize message from server: expected value at line 1 column 1");
    EXPECT_EQ(bad.debug(), R"(Deserialization(Error("expected value", line: 1, column: 1)))");
}

}  // namespace
}  // namespace datasource_messages_test
}  // namespace kestrelon::datasource
