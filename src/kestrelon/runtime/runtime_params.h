#pragma once

// The run parameters of one mode, from which the orchestrator builds its trader and strategy. Built from a
// run configuration when a runtime is connected; copies are deep except for the shared notifier.

#include <memory>
#include <string>
#include <variant>

#include "kestrelon/strategy/params.h"

namespace kestrelon::runtime {

// Receives a strategy's notifications; what it notifies is settled with the strategies that use it.
class Notifier {
public:
    virtual ~Notifier() = default;
};

using NotificationHandle = std::shared_ptr<Notifier>;  // may be empty

struct BacktestParams {
    NotificationHandle notification;
    strategy::BacktestStrategyParams params;
};

struct PaperParams {
    NotificationHandle notification;
    strategy::LiveStrategyParams params;
};

struct LiveParams {
    NotificationHandle notification;
    std::string secret_id;     // empty when the configuration had none
    std::string access_token;  // empty when the configuration had none
    strategy::LiveStrategyParams params;
};

struct LiveTestnetParams : LiveParams {};

// One alternative per run mode, in the order Backtest, Paper, Live, LiveTestnet.
using RuntimeParams = std::variant<BacktestParams, PaperParams, LiveParams, LiveTestnetParams>;

}  // namespace kestrelon::runtime
