#pragma once

// Order identifiers: the id the exchange assigned, the id this system chose, and either of the two.

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "platform/json/read.h"
#include "platform/json/write.h"
#include "platform/text/debug.h"
#include "platform/text/display.h"
#include "platform/text/uuid.h"
#include "zq_core/domain/exchange.h"

namespace zq_core::domain {

// The order id as the exchange reported it; any text, unchecked.
struct ExchangeOrderId {
    std::string value;

    ExchangeOrderId() = default;
    explicit ExchangeOrderId(std::string text) : value(std::move(text)) {}

    const std::string& to_string() const { return value; }

    friend auto operator<=>(const ExchangeOrderId&, const ExchangeOrderId&) = default;
};

// The client order id; a caller's own id is kept unchanged.
struct ClientOrderId {
    std::string value;

    ClientOrderId() = default;
    explicit ClientOrderId(std::string text) : value(std::move(text)) {}

    const std::string& to_string() const { return value; }

    // The last 8 hex digits of `bot_id`, the current Unix time in milliseconds and 7 random letters or
    // digits (28 characters today); "t-" in front for Gate.io spot, linear and inverse.
    static ClientOrderId generate(const platform::text::Uuid& bot_id, Exchange exchange);

    friend auto operator<=>(const ClientOrderId&, const ClientOrderId&) = default;
};

// The form of the client order id a market client makes up for an order placed without one, where the exchange needs
// one: a random version-4 UUID in its 36-character text (KuCoin), or `ClientOrderId::generate` over a random bot id
// (Gmex). The unified client makes it up before sending, so that a placement whose fate is unknown is named by it.
enum class MadeUpClientOrderId : std::uint8_t { Uuid, Generated };

// A new client order id of `form` for a market of `exchange`.
ClientOrderId make_up_client_order_id(MadeUpClientOrderId form, Exchange exchange);

// The client order id an order is sent with: `given`, or a new one of `form`.
ClientOrderId client_order_id_or_made_up(const std::optional<ClientOrderId>& given, MadeUpClientOrderId form,
                                         Exchange exchange);

// Either identifier of an order.
class OrderId {
public:
    OrderId(ExchangeOrderId id) : id_(std::move(id)) {}  // NOLINT: either id converts implicitly
    OrderId(ClientOrderId id) : id_(std::move(id)) {}    // NOLINT

    bool is_exchange() const { return id_.index() == 0; }
    bool is_client() const { return id_.index() == 1; }
    const ExchangeOrderId* exchange_id() const { return std::get_if<ExchangeOrderId>(&id_); }
    const ClientOrderId* client_id() const { return std::get_if<ClientOrderId>(&id_); }

    // The bare text of whichever id it holds.
    const std::string& to_string() const {
        return std::visit([](const auto& id) -> const std::string& { return id.value; }, id_);
    }
    // A client order id carrying the text of whichever id it holds.
    ClientOrderId into_client_order_id() && {
        return ClientOrderId(std::visit([](auto& id) { return std::move(id.value); }, id_));
    }

    friend bool operator==(const OrderId&, const OrderId&) = default;

private:
    std::variant<ExchangeOrderId, ClientOrderId> id_;
};

}  // namespace zq_core::domain

template <>
struct std::hash<zq_core::domain::ExchangeOrderId> {
    std::size_t operator()(const zq_core::domain::ExchangeOrderId& id) const noexcept {
        return std::hash<std::string>{}(id.value);
    }
};

template <>
struct std::hash<zq_core::domain::ClientOrderId> {
    std::size_t operator()(const zq_core::domain::ClientOrderId& id) const noexcept {
        return std::hash<std::string>{}(id.value);
    }
};

// ExchangeOrderId("123"), ClientOrderId("abc"), Exchange(ExchangeOrderId("123")).
template <>
struct platform::text::Debug<zq_core::domain::ExchangeOrderId> {
    static void write(std::string& out, const zq_core::domain::ExchangeOrderId& id) {
        DebugTuple(out, "ExchangeOrderId").field(id.value).finish();
    }
};

template <>
struct platform::text::Debug<zq_core::domain::ClientOrderId> {
    static void write(std::string& out, const zq_core::domain::ClientOrderId& id) {
        DebugTuple(out, "ClientOrderId").field(id.value).finish();
    }
};

template <>
struct platform::text::Debug<zq_core::domain::OrderId> {
    static void write(std::string& out, const zq_core::domain::OrderId& id) {
        if (const auto* e = id.exchange_id()) {
            DebugTuple(out, "Exchange").field(*e).finish();
        } else {
            DebugTuple(out, "Client").field(*id.client_id()).finish();
        }
    }
};

template <>
struct platform::text::Display<zq_core::domain::ExchangeOrderId> {
    static void write(std::string& out, const zq_core::domain::ExchangeOrderId& id) { out.append(id.value); }
};

template <>
struct platform::text::Display<zq_core::domain::ClientOrderId> {
    static void write(std::string& out, const zq_core::domain::ClientOrderId& id) { out.append(id.value); }
};

template <>
struct platform::text::Display<zq_core::domain::OrderId> {
    static void write(std::string& out, const zq_core::domain::OrderId& id) { out.append(id.to_string()); }
};

// JSON: both ids are the bare string of their text, with no wrapping object.
template <>
struct platform::json::Reader<zq_core::domain::ExchangeOrderId> {
    static std::string_view expecting() { return "a string"; }
    static Result read(ValueRef value, zq_core::domain::ExchangeOrderId& out) {
        return Reader<std::string>::read(value, out.value);
    }
};

template <>
struct platform::json::Writer<zq_core::domain::ExchangeOrderId> {
    static void write(Output& out, const zq_core::domain::ExchangeOrderId& id) { out.string(id.value); }
};

template <>
struct platform::json::Reader<zq_core::domain::ClientOrderId> {
    static std::string_view expecting() { return "a string"; }
    static Result read(ValueRef value, zq_core::domain::ClientOrderId& out) {
        return Reader<std::string>::read(value, out.value);
    }
};

template <>
struct platform::json::Writer<zq_core::domain::ClientOrderId> {
    static void write(Output& out, const zq_core::domain::ClientOrderId& id) { out.string(id.value); }
};
