#pragma once

// The private-stream client of one exchange market whose stream is a logged-in connection with topics (Bybit,
// OKX): a running connection of the generic client (exchange_client.h), the client's id and address, the market's
// entry and its symbol information. It subscribes nothing itself; the exchange's listeners hold topics on its
// connection (topic_listener.h). Each exchange derives its `Client` from it and builds it in its own `create`: the
// address, the message builder, and how the symbol information is loaded are the exchange's; the id is the caller's,
// else the market's default (private_client_id).
//
//     auto opened = co_await PrivateClient<PrivateMarket>::open(market, std::move(config), load_symbols(...));
//
// `open` connects first and then loads the symbol information, or takes the caller's when it holds them (the
// order stream's consumer may); a failed load closes the connection again, so no reconnecting stream is left
// behind. Copies share the connection, which closes once no copy and no listener holds it. `open_client` is the
// whole opening of an exchange's `create` whose address is known before it connects; the exchange gives its
// address, builder and load, and the kit the rest:
//
//     auto address = private_stream_address(market.api_type, environment);
//     const auto builder_at = [&](const std::string& endpoint) { return make_builder(key, endpoint); };
//     const auto load = [&] { return market.load_symbols(std::move(key), ...); };
//     co_return co_await open_client<Client>(market, std::move(settings), std::move(address), std::move(client_id),
//                                            builder_at, std::move(held_symbols), load);
//
// The exchange's `Client` is made of the opened one, `Client(opened)` (a constructor the exchange lets the kit call:
// `friend PrivateClient;`), or by the exchange's `make(opened)` when it keeps more beside it.
//
// An instrument listed since the stream opened: a push names an instrument its table lacks. Its reader asks
// `symbols_listing()` for the table of that name, which asks the market's client the load kept (the kit's loaders,
// rest/account_client.h: its list asked again once, at most once a minute, rest/market_client_base.h) and answers
// the table that lists it, or the stream's own when the list still lacks it: the record then fails naming it. A load
// that keeps no client (a table alone) leaves the stream's own table as it is.

#include <concepts>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <variant>

#include "platform/async/executor.h"
#include "platform/text/debug.h"
#include "zq_core/client/rest/endpoint_table.h"
#include "zq_core/client/rest/symbols_listing.h"
#include "zq_core/client/ws/client_config.h"
#include "zq_core/client/ws/exchange_client.h"
#include "zq_core/client/ws/ws_error.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/symbol_info.h"

namespace zq_core::client::ws {

// `client_id`, else the default id of the market's private stream, from its `api_type`
// ("bybit-linear_v5-websocket-private").
template <class Market>
std::string private_client_id(const Market& market, std::optional<std::string> client_id) {
    if (client_id) return std::move(*client_id);
    return rest::default_ws_client_id(market.api_type, rest::EndpointKind::WebsocketPrivate);
}

// `Market`: the exchange's entry of one market's private stream; it names the market's `exchange`.
template <class Market>
class PrivateClient {
public:
    using MarketEntry = Market;
    // The exchange's own instrument name to its unified symbol information.
    using SymbolInfoMap = std::unordered_map<std::string, domain::UnifiedSymbolInfo>;
    using SymbolLoad = platform::async::Awaitable<std::expected<SymbolInfoMap, domain::GeneralError>>;
    // A load that keeps the market's client, to ask its list again for an instrument listed since.
    using ListedLoad = platform::async::Awaitable<std::expected<rest::ListedTable, domain::GeneralError>>;

    // Connects with `config` (its url and client id become the client's), then awaits `load_symbols`, which has
    // not started before. Fails with `WebsocketClient` when the first connection fails, `Unknown` when the load
    // does.
    static platform::async::Awaitable<std::expected<PrivateClient, WsError>> open(const Market& market,
                                                                                  WsClientConfig config,
                                                                                  SymbolLoad load_symbols) {
        return opened(market, std::move(config), std::move(load_symbols));
    }
    static platform::async::Awaitable<std::expected<PrivateClient, WsError>> open(const Market& market,
                                                                                  WsClientConfig config,
                                                                                  ListedLoad load_symbols) {
        return opened(market, std::move(config), std::move(load_symbols));
    }
    // Connects with `config` over symbol information the caller holds already: nothing is loaded, and no list asked
    // again.
    static platform::async::Awaitable<std::expected<PrivateClient, WsError>> open(const Market& market,
                                                                                  WsClientConfig config,
                                                                                  SymbolInfoMap held) {
        return opened(market, std::move(config), std::move(held));
    }

    // The opening of an exchange's `create`, in its order: the address (the exchange's own: its error fails the
    // opening before anything connects), the message builder `builder_at(address)` makes, the connection under
    // `client_id` with the caller's settings, then the symbol information the caller holds (`held`), else the
    // load `load()` starts (called only then, after the builder is made). A load that keeps the market's client
    // (ListedLoad) is started over held symbols too, for its listing alone: the held table is the one read. Fails as
    // `open` does, and with `Unknown` for an address that did not form.
    template <class BuilderAt, class Load>
    static platform::async::Awaitable<std::expected<PrivateClient, WsError>> open_at(
        const Market& market, StreamSettings settings, std::expected<std::string, domain::GeneralError> address,
        std::string client_id, BuilderAt builder_at, std::optional<SymbolInfoMap> held, Load load) {
        if (!address) co_return std::unexpected(WsError(std::move(address.error())));
        std::shared_ptr<const WsMessageBuilder> builder = builder_at(*address);
        auto config = std::move(settings).config(std::move(*address), std::move(client_id), std::move(builder));
        using Loading = decltype(load());
        if constexpr (std::is_same_v<Loading, ListedLoad>) {
            ListedLoad loading = load();  // named: g++ 12 destroys a temporary argument of a coroutine call twice
            co_return co_await opened(market, std::move(config), std::move(loading), std::move(held));
        } else {
            if (held) co_return co_await open(market, std::move(config), std::move(*held));
            SymbolLoad loading = load();  // named: as above
            co_return co_await open(market, std::move(config), std::move(loading));
        }
    }

    // open_at under `client_id`, else the market's default id (private_client_id), and the exchange's client made
    // of the opened one: `make(opened)`. Fails as open_at does.
    template <class Derived, class BuilderAt, class Load, class Make>
    static platform::async::Awaitable<std::expected<Derived, WsError>> open_client(
        const Market& market, StreamSettings settings, std::expected<std::string, domain::GeneralError> address,
        std::optional<std::string> client_id, BuilderAt builder_at, std::optional<SymbolInfoMap> held, Load load,
        Make make) {
        auto opened = co_await open_at(market, std::move(settings), std::move(address),
                                       private_client_id(market, std::move(client_id)), std::move(builder_at),
                                       std::move(held), std::move(load));
        if (!opened) co_return std::unexpected(std::move(opened.error()));
        co_return make(std::move(*opened));
    }
    // The same, the exchange's client being `Derived(opened)`.
    template <class Derived, class BuilderAt, class Load>
    static platform::async::Awaitable<std::expected<Derived, WsError>> open_client(
        const Market& market, StreamSettings settings, std::expected<std::string, domain::GeneralError> address,
        std::optional<std::string> client_id, BuilderAt builder_at, std::optional<SymbolInfoMap> held, Load load) {
        return open_client<Derived>(market, std::move(settings), std::move(address), std::move(client_id),
                                    std::move(builder_at), std::move(held), std::move(load),
                                    [](PrivateClient opened) { return Derived(std::move(opened)); });
    }

    const Market& market() const { return *market_; }
    domain::Exchange exchange() const { return market_->exchange; }
    const std::string& client_id() const { return client_id_; }
    // The address the client was built with (before endpoint overrides).
    const std::string& endpoint() const { return endpoint_; }
    const std::shared_ptr<WsExchangeClient>& ws_client() const { return ws_client_; }
    // Taken once, when the client was built.
    const std::shared_ptr<const SymbolInfoMap>& unified_symbol_info() const { return symbols_; }
    // The table a record of a name reads with: the client's own when it lists the name, else that of the market's
    // list asked again (see above). Callable from any task, for as long as the listing is held.
    rest::SymbolsListing symbols_listing() const {
        return [symbols = symbols_, listing = listing_](std::string name) {
            return listed_in(symbols, listing, std::move(name));
        };
    }

private:
    static platform::async::Awaitable<rest::ListedSymbols> listed_in(std::shared_ptr<const SymbolInfoMap> symbols,
                                                                     rest::SymbolsListing listing, std::string name) {
        if (symbols->contains(name) || !listing) co_return rest::ListedSymbols(*symbols, symbols);
        co_return co_await listing(std::move(name));
    }

    // `held`: the table read, where the load is asked for its listing alone.
    static platform::async::Awaitable<std::expected<PrivateClient, WsError>> opened(
        const Market& market, WsClientConfig config, std::variant<SymbolLoad, ListedLoad, SymbolInfoMap> symbols,
        std::optional<SymbolInfoMap> held = std::nullopt) {
        std::string id = config.client_id;
        std::string endpoint = config.url;
        auto connected = co_await WsExchangeClient::connect(std::move(config));
        if (!connected) co_return std::unexpected(WsError(std::move(connected.error())));

        std::shared_ptr<WsExchangeClient> ws_client = std::move(*connected);
        rest::SymbolsListing listing;
        if (auto* load = std::get_if<SymbolLoad>(&symbols)) {
            auto loaded = co_await std::move(*load);
            if (!loaded) {
                ws_client->close();
                co_return std::unexpected(WsError(std::move(loaded.error())));
            }
            symbols = std::move(*loaded);
        } else if (auto* listed_load = std::get_if<ListedLoad>(&symbols)) {
            auto loaded = co_await std::move(*listed_load);
            if (!loaded) {
                ws_client->close();
                co_return std::unexpected(WsError(std::move(loaded.error())));
            }
            listing = std::move(loaded->listing);
            SymbolInfoMap table = held ? std::move(*held) : std::move(loaded->table);
            symbols = std::move(table);
        }
        co_return PrivateClient(market, std::move(id), std::move(ws_client), std::move(endpoint),
                                std::make_shared<const SymbolInfoMap>(std::move(std::get<SymbolInfoMap>(symbols))),
                                std::move(listing));
    }

    PrivateClient(const Market& market, std::string client_id, std::shared_ptr<WsExchangeClient> ws,
                  std::string endpoint, std::shared_ptr<const SymbolInfoMap> symbols, rest::SymbolsListing listing)
        : market_(&market),
          client_id_(std::move(client_id)),
          ws_client_(std::move(ws)),
          endpoint_(std::move(endpoint)),
          symbols_(std::move(symbols)),
          listing_(std::move(listing)) {}

    const Market* market_;
    std::string client_id_;
    std::shared_ptr<WsExchangeClient> ws_client_;
    std::string endpoint_;
    std::shared_ptr<const SymbolInfoMap> symbols_;
    rest::SymbolsListing listing_;  // empty: the load kept no client
};

// An exchange's client: a PrivateClient of its own market entry, or a class derived from one.
template <class T>
concept PrivateClientOfMarket = std::derived_from<T, PrivateClient<typename T::MarketEntry>>;

}  // namespace zq_core::client::ws

// Client { endpoint: "wss://stream.bybit.com/v5/private" }: the address alone.
template <zq_core::client::ws::PrivateClientOfMarket T>
struct platform::text::Debug<T> {
    static void write(std::string& out, const T& c) {
        platform::text::DebugStruct(out, "Client").field("endpoint", c.endpoint()).finish();
    }
};
