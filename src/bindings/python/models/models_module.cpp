#include "bindings/python/models/models_module.h"

#include <array>
#include <string_view>

#include "bindings/python/models/enum_classes.h"
#include "bindings/python/models/record_classes.h"

namespace bindings::python::models {

namespace {

using Register = void (*)(nb::module_&);

struct Entry {
    std::string_view name;
    Register add;  // null: created with the enumerations
};

constexpr std::array<Entry, 33> kClasses{{
    {"Exchange", nullptr},
    {"Environment", nullptr},
    {"OrderSide", nullptr},
    {"OrderType", nullptr},
    {"OrderStatus", nullptr},
    {"TimeInForce", nullptr},
    {"PositionSide", nullptr},
    {"PositionMargin", nullptr},
    {"Interval", nullptr},
    {"Direction", nullptr},
    {"RuntimeMode", nullptr},
    {"OrderSizeUnit", nullptr},
    {"ExchangeConfig", register_exchange_config},
    {"OrderBookSubscriptionParams", register_order_book_subscription_params},
    {"Symbol", register_symbol},
    {"Candle", register_candle},
    {"Trade", register_trade},
    {"OrderResponse", register_order_response},
    {"OrderUpdate", register_order_update},
    {"Position", register_position},
    {"PositionData", register_position_data},
    {"ExchangePosition", register_exchange_position},
    {"Balance", register_balance},
    {"Order", register_order},
    {"Level", register_level},
    {"LocalOrderBookUpdate", register_local_order_book_update},
    {"OrderSize", register_order_size},
    {"RuntimeConfig", register_runtime_config},
    {"StopParams", register_stop_params},
    {"OrderParams", register_order_params},
    {"OpenedTrade", register_opened_trade},
    {"FloatWithTime", register_float_with_time},
    {"CopyTradeUpdate", register_copy_trade_update},
}};

}  // namespace

void init_models_module(nb::module_& module) {
    // The enumeration constants live on their classes (each refers to its class), so the classes stay alive
    // until the interpreter's final teardown; nanobind would report that as a leak at exit.
    nb::set_leak_warnings(false);
    register_enum_classes(module);
    for (const Entry& entry : kClasses) {
        if (entry.add != nullptr) entry.add(module);
    }
    register_active_order_classes(module);
    nb::list all;
    for (const Entry& entry : kClasses) all.append(nb::str(entry.name.data(), entry.name.size()));
    module.attr("__all__") = all;
}

}  // namespace bindings::python::models
