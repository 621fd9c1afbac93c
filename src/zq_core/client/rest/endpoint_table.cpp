/*
 * Builds endpoint names in layers: the kind's text ends an endpoint client id, which can in turn
 * open a cache key. The functions keep no state; the header's templates pass in the entries of the
 * exchange's table.
 */
#include "zq_core/client/rest/endpoint_table.h"

namespace zq_core::client::rest {

// Goes into client ids and, through them, into cache keys, so a changed text also changes those
// keys.
std::string_view endpoint_kind_text(EndpointKind kind) {
    switch (kind) {
        case EndpointKind::WebsocketPublic: return "websocket-public";
        case EndpointKind::WebsocketPrivate: return "websocket-private";
        case EndpointKind::Rest: break;
    }
    // Reached by Rest and by a value outside the enum.
    return "rest";
}

std::string_view endpoint_kind_name(EndpointKind kind) {
    switch (kind) {
        case EndpointKind::WebsocketPublic: return "WebsocketPublic";
        case EndpointKind::WebsocketPrivate: return "WebsocketPrivate";
        case EndpointKind::Rest: break;
    }
    return "Rest";
}

namespace detail {

std::string client_id_text(std::string_view exchange, std::string_view api_text) {
    std::string out(exchange);
    out.push_back('-');
    out.append(api_text);
    return out;
}

std::string endpoint_client_id_text(std::string_view exchange, std::string_view api_text, EndpointKind kind) {
    std::string out = client_id_text(exchange, api_text);
    out.push_back('-');
    out.append(endpoint_kind_text(kind));
    return out;
}

std::expected<std::string, domain::GeneralError> cache_key_text(std::span<const CacheKeyPart> form,
                                                                std::string_view exchange, std::string_view api_text,
                                                                EndpointKind kind, const HostLookup& host,
                                                                std::string_view suffix) {
    // A refused host fails the key even when the form has no Host part.
    if (!host) return std::unexpected(host.error());
    std::string key;
    for (const CacheKeyPart part : form) {
        switch (part) {
            case CacheKeyPart::EndpointClientId: key.append(endpoint_client_id_text(exchange, api_text, kind)); break;
            case CacheKeyPart::Host: key.append(*host); break;
            case CacheKeyPart::ApiText: key.append(api_text); break;
        }
        // Follows the last part too, so the suffix brings no separator: {Host, ApiText} grows as
        // "host_", "host_api_", "host_api_suffix". An empty form gives the suffix alone.
        key.push_back('_');
    }
    key.append(suffix);
    return key;
}

}  // namespace detail

}  // namespace zq_core::client::rest
