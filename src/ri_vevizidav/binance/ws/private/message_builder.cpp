/*
 * Turns a market's listen-key POST into the address a user-data stream connects to. The
 * constructor builds a REST client from the market's exchange values and the API key. Each call of
 * build_url asks that client for a key and appends it to the endpoint; nothing is cached between
 * calls. A failed host lookup, request or parse goes through one local helper, which logs it and
 * returns its text as the error.
 */
#include "ri_vevizidav/binance/ws/private/message_builder.h"

#include "platform/json/read.h"
#include "platform/log/log.h"
#include "ri_vevizidav/binance/error_handler.h"
#include "ri_vevizidav/binance/headers_builder.h"

namespace ri_vevizidav::binance::ws::private_ {

namespace {

// The answer of the listen-key POST. Never shown: the key is a secret.
struct ListenKeyAnswer {
    std::string listen_key;
};

}  // namespace

}  // namespace ri_vevizidav::binance::ws::private_

template <>
struct platform::json::Describe<ri_vevizidav::binance::ws::private_::ListenKeyAnswer> {
    using T = ri_vevizidav::binance::ws::private_::ListenKeyAnswer;
    static constexpr auto description =
        json::record<T>("ListenKeyAnswer", json::field(&T::listen_key, "listenKey").skip_debug());
};

namespace ri_vevizidav::binance::ws::private_ {

ListenKeyBuilder::ListenKeyBuilder(const PrivateMarket& market, std::string api_key,
                                   zq_core::domain::Environment environment, std::string endpoint,
                                   zq_core::client::rest::ExchangeClientSettings rest)
    : market_(&market), endpoint_(std::move(endpoint)), environment_(environment) {
    ExchangeErrorHandler handler(false, default_ws_client_id(market.api_type, EndpointKind::WebsocketPrivate),
                                 market.exchange);
    // The API key moves into the headers here; the builder has no member of its own for it.
    HeadersBuilderBinance headers(market.api_type, std::move(api_key), HeadersBuilderBinance::stream_recv_window);
    rest_ = std::make_shared<const RestClient>(std::move(handler), std::move(headers), std::move(rest));
}

platform::async::Awaitable<std::expected<std::string, std::string>> ListenKeyBuilder::build_url() const {
    const auto target = market_->message_builder_target;
    // Logs before moving the text out, because the error value takes over the string that the log
    // line reads.
    auto fail = [target](std::string text) -> std::expected<std::string, std::string> {
        KN_LOG_ERROR(target, "Error while getting listen key: {}", text);
        return std::unexpected(std::move(text));
    };
    // A failed host lookup ends the call here, before a request is sent.
    auto host = get_url(market_->api_type, environment_, EndpointKind::Rest);
    if (!host) co_return fail(host.error().to_string());
    std::string uri = "https://" + std::string(*host) + std::string(market_->listen_key_path);
    zq_core::client::rest::CallOptions options;
    options.redaction.response_content = true;  // the answer is the key
    auto answer = co_await rest_->post(std::move(uri), std::nullopt, std::nullopt, "login", "", options);
    if (!answer) co_return fail(answer.error().to_string());
    auto read = platform::json::from_str<ListenKeyAnswer>(answer->content);
    if (!read) co_return fail(read.error().display());
    // The slash is added here, so the endpoint must come without one at its end: "E/ws" with the
    // key "abc" gives "E/ws/abc".
    co_return endpoint_ + "/" + read->listen_key;
}

}  // namespace ri_vevizidav::binance::ws::private_
