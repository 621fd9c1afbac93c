// TEST-ONLY: `kestrelon._testing`, a hidden submodule through which tests build the records that only the
// system constructs (each with default values, to be filled through its attributes) and reach the
// conversions that only the runtime and trader bindings call. Nothing in the system uses it; the stub generator
// (scripts/generate_stubs.py) takes from it the types of the two records that no module holds.
#include "bindings/python/models/testing_module.h"

#include <string>
#include <string_view>

#include <nanobind/stl/string.h>
#include <nanobind/stl/tuple.h>

#include "bindings/python/models/enum_classes.h"
#include "bindings/python/models/enum_conversions.h"
#include "bindings/python/models/records.h"
#include "bindings/python/models/runtime_config.h"
#include "bindings/python/runtime/conversions.h"
#include "bindings/python/support/convert.h"
#include "platform/text/debug.h"

namespace bindings::python::models {

namespace {

nb::object new_record(std::string_view name) {
    if (name == "Candle") return nb::cast(Candle{});
    if (name == "Trade") return nb::cast(Trade{});
    if (name == "OrderResponse") return nb::cast(OrderResponse{});
    if (name == "OrderUpdate") return nb::cast(OrderUpdate{});
    if (name == "Position") return nb::cast(Position{});
    if (name == "PositionData") return nb::cast(PositionData{});
    if (name == "ExchangePosition") return nb::cast(ExchangePosition{});
    if (name == "Balance") return nb::cast(Balance{});
    if (name == "Order") return nb::cast(Order{});
    if (name == "Level") return nb::cast(Level{});
    if (name == "LocalOrderBookUpdate") return nb::cast(LocalOrderBookUpdate{});
    if (name == "FloatWithTime") return nb::cast(FloatWithTime{});
    if (name == "CopyTradeUpdate") return nb::cast(CopyTradeUpdate{});
    if (name == "ActiveOrder") return nb::cast(ActiveOrder{});
    if (name == "ActiveOrderParams") return nb::cast(ActiveOrderParams{});
    support::raise_value_error("no test constructor for " + std::string(name));
}

template <class E>
nb::object converted(const std::expected<E, ConversionError>& value) {
    if (!value) support::raise_value_error(value.error());
    return enum_to_python(*value);
}

// The Python constant for a core value named as the core names it ("StopMarket", "UselessStatus").
nb::object from_core_name(std::string_view kind, std::string_view name) {
    if (kind == "Exchange") {
        if (auto v = core::exchange_from_text(name)) return converted(from_core(*v));
    } else if (kind == "OrderType") {
        if (auto v = core::order_type_kind_from_text(name)) return converted(from_core(core::OrderType(*v)));
        if (name == "StopMarket") return converted(from_core(core::OrderType::stop_market(core::Direction::Up, 1.0)));
        if (name == "StopLimit") return converted(from_core(core::OrderType::stop_limit(core::Direction::Down, 1.0)));
    } else if (kind == "OrderSide") {
        if (auto v = core::order_side_from_text(name)) return converted(from_core(*v));
    } else if (kind == "OrderStatus") {
        if (auto v = core::order_status_from_text(name)) return converted(from_core(*v));
    } else if (kind == "TimeInForce") {
        if (auto v = core::time_in_force_from_text(name)) return converted(from_core(*v));
    }
    support::raise_value_error("unknown core value " + std::string(kind) + " " + std::string(name));
}

// The core name a Python constant converts to.
std::string to_core_name(nb::handle value) {
    EnumBox<Exchange>* exchange = nullptr;
    if (nb::try_cast(value, exchange)) return std::string(core::exchange_name(to_core(exchange->value)));
    EnumBox<Environment>* environment = nullptr;
    if (nb::try_cast(value, environment)) return std::string(core::environment_name(to_core(environment->value)));
    EnumBox<OrderType>* type = nullptr;
    if (nb::try_cast(value, type)) return std::string(core::name(to_core(type->value).kind));
    EnumBox<OrderSide>* side = nullptr;
    if (nb::try_cast(value, side)) return std::string(core::name(to_core(side->value)));
    EnumBox<TimeInForce>* tif = nullptr;
    if (nb::try_cast(value, tif)) return std::string(core::name(to_core(tif->value)));
    support::raise_type_error("not a convertible enumeration");
}

// The Python `Order` of an open order whose time in force and order type are the core values named so ("" for
// none), as the trader's get_open_orders converts it.
nb::object open_order(std::string_view time_in_force, std::string_view order_type) {
    core::UnifiedGetOrder order;
    order.exchange_order_id = core::ExchangeOrderId("listed");
    order.exchange = core::exchange_from_text("BybitLinear").value();
    if (!time_in_force.empty()) order.time_in_force = core::time_in_force_from_text(time_in_force);
    if (!order_type.empty()) {
        if (auto kind = core::order_type_kind_from_text(order_type)) order.order_type = core::OrderType(*kind);
    }
    auto converted = runtime::to_order(order);
    if (!converted) support::raise_value_error(converted.error());
    return nb::cast(std::move(*converted));
}

// The Python `OrderUpdate` of an order update whose time in force is the core value named so, as a stream's update
// is converted.
nb::object order_update(std::string_view time_in_force) {
    core::UnifiedOrderUpdate update;
    update.exchange = core::exchange_from_text("BybitLinear").value();
    update.time_in_force = core::time_in_force_from_text(time_in_force).value();
    auto converted = runtime::to_order_update(update);
    if (!converted) support::raise_value_error(converted.error());
    return nb::cast(std::move(*converted));
}

// (mode, debug text of the strategy parameters, secret id, access token), or Exception with the message.
std::tuple<std::string, std::string, std::string, std::string> runtime_params(nb::handle config) {
    auto params = to_runtime_params(support::to_instance<RuntimeConfig>(config, "RuntimeConfig"));
    if (!params) support::raise_exception("Failed to parse config: " + params.error());
    using namespace kestrelon::runtime;
    if (auto* p = std::get_if<BacktestParams>(&*params)) return {"Backtest", platform::text::debug(p->params), "", ""};
    if (auto* p = std::get_if<PaperParams>(&*params)) return {"Paper", platform::text::debug(p->params), "", ""};
    if (auto* p = std::get_if<LiveParams>(&*params)) {
        return {"Live", platform::text::debug(p->params), p->secret_id, p->access_token};
    }
    const auto& p = std::get<LiveTestnetParams>(*params);
    return {"LiveTestnet", platform::text::debug(p.params), p.secret_id, p.access_token};
}

}  // namespace

void add_testing_module(nb::module_& package) {
    nb::module_ testing = package.def_submodule("_testing", "Test-only constructors; not part of the interface");
    testing.def("new", [](const std::string& name) { return new_record(name); });
    testing.def("from_core",
                [](const std::string& kind, const std::string& name) { return from_core_name(kind, name); });
    testing.def("to_core", [](nb::handle value) { return to_core_name(value); });
    testing.def("open_order", [](const std::string& time_in_force, const std::string& order_type) {
        return open_order(time_in_force, order_type);
    });
    testing.def("order_update", [](const std::string& time_in_force) { return order_update(time_in_force); });
    testing.def("runtime_params", [](nb::handle config) { return runtime_params(config); });
}

}  // namespace bindings::python::models
