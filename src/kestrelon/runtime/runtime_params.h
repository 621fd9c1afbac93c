#pragma once

// The run parameters of one mode, from which the orchestrator builds its trader and strategy. Built from a
// run configuration when a runtime is connected; copies are deep except for the shared notification handle.

#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "kestrelon/records/strategy_params.h"
#include "zq_core/domain/exchange.h"

namespace kestrelon::strategy {
class Notification;  // strategy.h
using NotificationHandle = std::shared_ptr<const Notification>;
}  // namespace kestrelon::strategy

namespace kestrelon::runtime {

// Receives a strategy's notifications; may be empty (a configuration converted from Python never has one).
using NotificationHandle = strategy::NotificationHandle;

struct BacktestParams {
    NotificationHandle notification;
    records::BacktestStrategyParams params;
};

struct PaperParams {
    NotificationHandle notification;
    records::LiveStrategyParams params;
};

struct LiveParams {
    NotificationHandle notification;
    std::string secret_id;     // empty when the configuration had none
    std::string access_token;  // empty when the configuration had none
    records::LiveStrategyParams params;
};

struct LiveTestnetParams : LiveParams {};

// One alternative per run mode, in the order Backtest, Paper, Live, LiveTestnet.
using RuntimeParams = std::variant<BacktestParams, PaperParams, LiveParams, LiveTestnetParams>;

enum class RuntimeMode { Backtest, Paper, Live, LiveTestnet };

inline RuntimeMode mode_of(const RuntimeParams& params) { return static_cast<RuntimeMode>(params.index()); }

// "Backtest", "Paper", "Live" or "LiveTestnet".
inline std::string_view mode_name(RuntimeMode mode) {
    switch (mode) {
        case RuntimeMode::Backtest: return "Backtest";
        case RuntimeMode::Paper: return "Paper";
        case RuntimeMode::Live: return "Live";
        case RuntimeMode::LiveTestnet: return "LiveTestnet";
    }
    return "Backtest";
}
inline std::string_view mode_name(const RuntimeParams& params) { return mode_name(mode_of(params)); }

// The exchange the mode's parameters name.
inline zq_core::domain::Exchange exchange_of(const RuntimeParams& params) {
    return std::visit([](const auto& p) { return p.params.exchange; }, params);
}

// The run's position mode: hedge (true) or one-way.
inline bool hedge_mode_of(const RuntimeParams& params) {
    return std::visit([](const auto& p) { return p.params.hedge_mode; }, params);
}

}  // namespace kestrelon::runtime
