#include "kestrelon/datasource/history.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "kestrelon/datasource/history_rows.h"
#include "kestrelon/datasource/log_target.h"
#include "kestrelon/datasource/topic.h"
#include "platform/async/race.h"
#include "platform/async/stop.h"
#include "platform/async/time.h"
#include "platform/log/log.h"
#include "platform/net/http/http_client.h"
#include "platform/text/debug.h"
#include "platform/text/duration.h"
#include "platform/text/excerpt.h"

namespace kestrelon::datasource {

namespace {

namespace http = platform::net::http;
using zq_core::domain::GeneralError;

bool form_unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
           c == '.' || c == '_';
}

void append_form_encoded(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (form_unreserved(c)) {
            out.push_back(ch);
        } else if (c == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0x0F]);
        }
    }
}

// What to do about a refused scheme, for the setting that leads there. (An untrusted certificate's cause says what the
// roots were, as on every road to a server: platform/net/tls/trusted_roots.h.)
std::string remedy(const http::HttpError& error) {
    if (error.source() == "invalid URL, scheme is not https") {
        return ": the market-data credentials travel only over TLS, and plain http:// reaches loopback addresses "
               "only (127.0.0.0/8, [::1], localhost): give DATASOURCE_RESTFUL_HOST as https://<host>";
    }
    return {};
}

// The transport's short text and its cause, so that an untrusted certificate, a refused connection and an
// unknown host read apart: "error sending request for url (...): <cause>"; then what to do, where it is known. The
// cause is the transport's own (libcurl's text and what the transport adds), a few hundred bytes at most.
constexpr std::size_t kCauseLimit = 1024;
std::string with_cause(const http::HttpError& error) {
    std::string text = error.display();
    if (!error.source().empty()) text += ": " + platform::text::excerpt(error.source(), kCauseLimit);
    return text + remedy(error);
}

// A header of the answer's head (names are lower case there); none when absent.
std::optional<std::string_view> header_value(const http::Response& response, std::string_view name) {
    for (const auto& header : response.headers()) {
        if (header.name == name) return std::string_view(header.value);
    }
    return std::nullopt;
}

// The compression of an answer this client never asks for (it sends no Accept-Encoding): its Content-Encoding, or
// gzip's first bytes; none for an answer that is not compressed.
std::optional<std::string> compression(const http::Response& response, std::string_view first_bytes) {
    if (auto encoding = header_value(response, "content-encoding");
        encoding && !encoding->empty() && *encoding != "identity") {
        return platform::text::excerpt(*encoding);
    }
    if (first_bytes.starts_with("\x1f\x8b")) return "gzip";
    return std::nullopt;
}

std::string duration_text(std::chrono::milliseconds value) {
    std::string out;
    platform::text::write_duration_debug(out, value);
    return out;
}

// What the reader names as the answer's fault (a row member whose value is not text, a topic or a row member named
// twice): its words, after the answer's address.
std::string fault_text(const std::string& url, std::string_view fault) {
    return fmt::format("error decoding response body for url ({}): {}", url, fault);
}

// What an answer the general reader has read names twice, said as the fast reader says it: a topic, or a member of
// a row. None when it names each once.
std::optional<std::string> named_twice(platform::json::ValueRef root) {
    if (!root.is_object()) return std::nullopt;
    std::vector<std::string_view> topics;
    for (platform::json::ValueRef topic : root) {
        if (std::ranges::find(topics, topic.key()) != topics.end()) return topic_named_twice(topic.key());
        topics.push_back(topic.key());
        if (!topic.is_array()) continue;
        std::size_t place = 0;
        for (platform::json::ValueRef row : topic) {
            ++place;
            if (!row.is_object()) continue;
            std::vector<std::string_view> keys;
            std::string_view start;
            std::optional<std::string_view> repeated;
            for (platform::json::ValueRef member : row) {
                if (!repeated && std::ranges::find(keys, member.key()) != keys.end()) repeated = member.key();
                keys.push_back(member.key());
                if (member.key() == "start" && member.is_string()) start = member.as_string();
            }
            if (repeated) return member_named_twice(topic.key(), history_row_name(start, place), *repeated);
        }
    }
    return std::nullopt;
}

// A row check that is handed each topic under the run's name for it (ServiceTopics).
class RunNamedCheck final : public HistoryRowCheck {
public:
    RunNamedCheck(std::shared_ptr<HistoryRowCheck> inner, std::shared_ptr<const ServiceTopics> names)
        : inner_(std::move(inner)), names_(std::move(names)) {}
    bool begin(std::string_view topic) override { return inner_->begin(names_->run_name(topic)); }
    bool keep(const utils::DataRow& row) override { return inner_->keep(row); }
    void forget() override { inner_->forget(); }

private:
    std::shared_ptr<HistoryRowCheck> inner_;
    std::shared_ptr<const ServiceTopics> names_;
};

platform::async::Awaitable<HistoryResult> fetch_asked(http::HttpClient& client, std::string_view path,
                                                      std::vector<std::string> topics,
                                                      std::vector<std::pair<std::string, std::string>> extra_query,
                                                      std::string api_key, std::string api_secret,
                                                      DataSourceOptions options,
                                                      std::shared_ptr<HistoryRowCheck> check) {
    const std::string address = restful_address(path);
    std::string topics_text = topics_json(topics);
    KN_LOG_DEBUG(log_target, "[Runtime] this is {} & {}", topics_text, address);

    std::vector<std::pair<std::string, std::string>> query;
    query.emplace_back("topics", std::move(topics_text));
    for (auto& pair : extra_query) query.push_back(std::move(pair));

    http::Request request;
    request.method = http::Method::Get;
    request.url = with_form_query(address, query);
    request.headers.push_back(http::Header{"x-kestrelon-api-key", std::move(api_key)});
    request.headers.push_back(http::Header{"x-kestrelon-api-secret", std::move(api_secret)});
    const std::string url = request.url;

    auto sending = client.send(std::move(request));
    auto answered = co_await platform::async::timeout(options.stall_timeout, std::move(sending));
    if (!answered) {
        co_return std::unexpected(GeneralError(fmt::format("error sending request for url ({}): no answer within {}",
                                                           url, duration_text(options.stall_timeout))));
    }
    if (!*answered) {
        http::HttpError error = std::move(answered->error());
        std::string text = with_cause(error);
        co_return std::unexpected(GeneralError::wrap(std::move(error), std::move(text)));
    }
    http::Response response = std::move(**answered);
    const std::uint16_t status = response.status();
    if (status >= 300 && status < 400) {
        // Not followed: its body is of no use, and the connection goes with the response.
        HistoryStatusError error{status, url, std::nullopt};
        if (auto location = header_value(response, "location")) error.location = platform::text::excerpt(*location);
        std::string text = error.display();
        co_return std::unexpected(GeneralError::wrap(std::move(error), std::move(text)));
    }
    // A usual answer is read into rows while it arrives. The download stops at the first byte that cannot
    // belong to an answer (beyond what an error body needs), and an answer with another status is kept only as
    // far as an error body can reach: a misbehaving service cannot fill the memory.
    const bool rows_expected = status >= 200 && status < 300;
    HistoryRowsReader reader(check.get());
    std::string other_body;
    platform::async::StopSource stop_reading;
    bool stopped = false;
    const std::function<void(std::string&)> on_bytes = [&](std::string& bytes) {
        if (stopped) return;
        if (rows_expected) {
            reader.add(std::move(bytes));
            stopped = reader.failed() && (!reader.may_be_refusal() || !reader.holds_body());
        } else {
            const std::size_t room = HistoryRowsReader::kKeptBody - other_body.size();
            other_body.append(bytes, 0, std::min(room, bytes.size()));
            stopped = bytes.size() >= room;
        }
        if (stopped) stop_reading.fire();
    };
    auto reading = response.read_body(options.body_timeout, on_bytes);
    const platform::async::StopToken stop_token = stop_reading.token();  // outlives the wait that refers to it
    auto stop_wait = stop_token.wait();
    auto raced =
        co_await platform::async::race(platform::async::RaceStart::InOrder, std::move(stop_wait), std::move(reading));
    if (stopped) {
        if (!rows_expected) {
            HistoryStatusError error{status, url};
            std::string text = error.display();
            co_return std::unexpected(GeneralError::wrap(std::move(error), std::move(text)));
        }
        std::string text;
        if (!reader.fault().empty()) {
            text = fault_text(url, reader.fault());
        } else if (!reader.failure_limit().empty()) {
            text = fmt::format("error decoding response body for url ({}): {} at byte {}", url, reader.failure_limit(),
                               reader.failed_at());
        } else {
            text = fmt::format("error decoding response body for url ({}): not a history answer at byte {}: ", url,
                               reader.failed_at());
            platform::text::write_bytes_debug(text, reader.failure_bytes());
            if (const auto compressed =
                    reader.failed_at() == 0 ? compression(response, reader.failure_bytes()) : std::nullopt) {
                text += fmt::format(
                    ": the answer is compressed ({}), though this client asks for no compression (it "
                    "sends no Accept-Encoding): have the service, or a proxy before it, answer "
                    "uncompressed",
                    *compressed);
            }
        }
        co_return std::unexpected(GeneralError(std::move(text)));
    }
    auto& read = std::get<1>(raced);
    if (!read) {
        http::HttpError error = std::move(read.error());
        std::string text = with_cause(error);
        if (error.is_body_stall()) {
            text = fmt::format("error decoding response body for url ({}): no bytes for {}", url,
                               duration_text(options.stall_timeout));
        } else if (error.is_timeout()) {
            text = fmt::format("error decoding response body for url ({}): not complete within {}", url,
                               duration_text(options.body_timeout));
        }
        co_return std::unexpected(GeneralError::wrap(std::move(error), std::move(text)));
    }
    if (!rows_expected) co_return read_history_answer(status, url, other_body);
    HistoricalData rows;
    if (reader.finish(rows)) co_return rows;
    // A fault in the body's last step: said as in the middle of the body.
    if (!reader.fault().empty()) co_return std::unexpected(GeneralError(fault_text(url, reader.fault())));
    if (check) check->forget();
    co_return read_general_history_answer(status, url, reader.body());
}

// The request of the run's topics, each asked for in a text the service reads and answered under the run's name.
platform::async::Awaitable<HistoryResult> fetch(http::HttpClient& client, std::string_view path,
                                                std::vector<std::string> topics,
                                                std::vector<std::pair<std::string, std::string>> extra_query,
                                                std::string api_key, std::string api_secret, DataSourceOptions options,
                                                std::shared_ptr<HistoryRowCheck> check) {
    const auto names = std::make_shared<const ServiceTopics>(topics);
    if (check && names->renames()) check = std::make_shared<RunNamedCheck>(std::move(check), names);
    auto fetching = fetch_asked(client, path, names->asked(), std::move(extra_query), std::move(api_key),
                                std::move(api_secret), std::move(options), std::move(check));
    auto fetched = co_await std::move(fetching);
    if (!fetched || !names->renames()) co_return fetched;
    HistoricalData named;
    for (auto& [topic, rows] : *fetched) named.emplace(std::string(names->run_name(topic)), std::move(rows));
    co_return named;
}

}  // namespace

std::string topics_json(const std::vector<std::string>& topics) {
    std::string out = "[";
    for (std::size_t i = 0; i < topics.size(); ++i) {
        if (i != 0) out.push_back(',');
        platform::json::write_escaped_string(out, topics[i]);
    }
    out.push_back(']');
    return out;
}

std::string with_form_query(std::string address, const std::vector<std::pair<std::string, std::string>>& query) {
    bool first = true;
    for (const auto& [key, value] : query) {
        if (first) {
            address.push_back(address.find('?') == std::string::npos ? '?' : '&');
            first = false;
        } else {
            address.push_back('&');
        }
        append_form_encoded(address, key);
        address.push_back('=');
        append_form_encoded(address, value);
    }
    return address;
}

std::int64_t epoch_millis(zq_core::utils::DateTime time) {
    return std::chrono::floor<std::chrono::milliseconds>(time).time_since_epoch().count();
}

HistoryResult read_history_answer(std::uint16_t status, const std::string& url, std::string_view body,
                                  HistoryRowCheck* check) {
    // The usual answer, rows of text values, is read straight into rows; anything else (an error body, a
    // failing status, a fault) is read through the value tree, which names what is wrong.
    if (status >= 200 && status < 300) {
        HistoricalData rows;
        if (read_history_rows(body, rows, check)) return rows;
        if (check) check->forget();
    }
    return read_general_history_answer(status, url, body);
}

HistoryResult read_general_history_answer(std::uint16_t status, const std::string& url, std::string_view body) {
    auto document = platform::json::parse(body);
    if (!document) {
        // Not JSON at all: a failing status says more than the syntax error does.
        if (status < 200 || status >= 300) {
            HistoryStatusError error{status, url};
            std::string text = error.display();
            return std::unexpected(GeneralError::wrap(std::move(error), std::move(text)));
        }
        platform::json::Error error = std::move(document.error());
        std::string text = platform::text::excerpt(error.display());
        return std::unexpected(GeneralError::wrap(std::move(error), std::move(text)));
    }
    // Only an object with "_error" or a one-element array can be an error body; checking that first spares a
    // large answer the error report of a failed read.
    const platform::json::ValueRef root = document->root();
    if ((root.is_object() && root.find("_error")) || (root.is_array() && root.size() == 1)) {
        if (auto refusal = platform::json::from_document<DatasourceError>(*document)) {
            std::string text = platform::text::excerpt(platform::text::debug(*refusal));
            return std::unexpected(GeneralError::wrap(std::move(*refusal), std::move(text)));
        }
    }
    if (status < 200 || status >= 300) {
        HistoryStatusError error{status, url};
        std::string text = error.display();
        return std::unexpected(GeneralError::wrap(std::move(error), std::move(text)));
    }
    auto data = platform::json::from_document<HistoricalData>(*document);
    if (!data) {
        platform::json::Error error = std::move(data.error());
        std::string text = platform::text::excerpt(error.display());  // it may quote a value of the body
        return std::unexpected(GeneralError::wrap(std::move(error), std::move(text)));
    }
    if (auto twice = named_twice(root)) return std::unexpected(GeneralError(fault_text(url, *twice)));
    return std::move(*data);
}

HistoryClient::HistoryClient(DataSourceOptions options) : options_(std::move(options)) {
    http::ClientOptions client_options;
    client_options.ca_file = options_.ca_file;
    // Plain http only ever reaches loopback (the transport refuses it for any other host).
    client_options.allow_plain_http_to_loopback = true;
    client_options.connect_timeout = options_.connect_timeout;
    // A body that stops arriving fails after the same silence as a missing head; the whole-body deadline
    // stays as a generous outer bound against a body that trickles forever.
    client_options.body_stall_limit = options_.stall_timeout;
    http_ = std::make_shared<http::HttpClient>(std::move(client_options));
}

platform::async::Awaitable<void> HistoryClient::close() const { co_await http_->close(); }

platform::async::Awaitable<HistoryResult> HistoryClient::fetch_historical_data(
    std::vector<std::string> topics, std::string api_key, std::string api_secret,
    std::shared_ptr<HistoryRowCheck> check) const {
    // The pool and the settings are held for the whole request, whatever becomes of this client meanwhile.
    const std::shared_ptr<http::HttpClient> http = http_;
    std::vector<std::pair<std::string, std::string>> extra;
    auto fetching = fetch(*http, historical_data_path, std::move(topics), std::move(extra), std::move(api_key),
                          std::move(api_secret), options_, std::move(check));
    co_return co_await std::move(fetching);
}

platform::async::Awaitable<HistoryResult> HistoryClient::fetch_historical_candles(
    std::vector<std::string> topics, std::uint64_t count, std::optional<zq_core::utils::DateTime> start,
    std::string api_key, std::string api_secret, std::shared_ptr<HistoryRowCheck> check) const {
    const std::shared_ptr<http::HttpClient> http = http_;
    std::vector<std::pair<std::string, std::string>> extra;
    extra.emplace_back("count", std::to_string(count));
    if (start) extra.emplace_back("start", std::to_string(epoch_millis(*start)));
    auto fetching = fetch(*http, historical_candles_path, std::move(topics), std::move(extra), std::move(api_key),
                          std::move(api_secret), options_, std::move(check));
    co_return co_await std::move(fetching);
}

platform::async::Awaitable<HistoryResult> fetch_historical_data(std::vector<std::string> topics, std::string api_key,
                                                                std::string api_secret, DataSourceOptions options) {
    const HistoryClient client(std::move(options));
    auto fetching = client.fetch_historical_data(std::move(topics), std::move(api_key), std::move(api_secret));
    co_return co_await std::move(fetching);
}

platform::async::Awaitable<HistoryResult> fetch_historical_candles(std::vector<std::string> topics, std::uint64_t count,
                                                                   std::optional<zq_core::utils::DateTime> start,
                                                                   std::string api_key, std::string api_secret,
                                                                   DataSourceOptions options) {
    const HistoryClient client(std::move(options));
    auto fetching =
        client.fetch_historical_candles(std::move(topics), count, start, std::move(api_key), std::move(api_secret));
    co_return co_await std::move(fetching);
}

}  // namespace kestrelon::datasource
