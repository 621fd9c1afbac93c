/*
 * Opens the private stream by preparing two forms of its address and passing control to the shared
 * open_client. The real address, with the key, goes only into the message builder, while the
 * masked form is what the framework receives directly.
 */
#include "ri_vevizidav/paradigm/ws/private/client.h"

#include <memory>

#include "ri_vevizidav/paradigm/ws/private/message_builder.h"

namespace ri_vevizidav::paradigm::ws::private_ {

namespace {

// The stream needs no symbol information.
Client::SymbolLoad no_symbols() { co_return Client::SymbolInfoMap{}; }

}  // namespace

boost::asio::awaitable<std::expected<Client, WsError>> Client::create(const PrivateMarket& market,
                                                                      StreamSettings settings, std::string api_key,
                                                                      std::optional<std::string> client_id,
                                                                      zq_core::domain::Environment environment) {
    auto address = stream_address(environment, api_key);
    // An environment without an address fails here, before open_client runs, so no connection is
    // attempted.
    if (!address) co_return std::unexpected(WsError(std::move(address.error())));
    auto shown = shown_address(environment);
    const auto builder_at = [&](const std::string&) {
        // The address is moved into the builder, so this factory can supply it only once.
        return std::make_shared<const MessageBuilderParadigm>(market, std::move(*address));
    };
    co_return co_await open_client<Client>(market, std::move(settings), std::move(shown), std::move(client_id),
                                           builder_at, std::nullopt, no_symbols);
}

}  // namespace ri_vevizidav::paradigm::ws::private_
