#include "kestrelon/trader/order.h"

namespace kestrelon::trader {

std::string_view name(OrderPoolStage stage) {
    switch (stage) {
        case OrderPoolStage::OpenCreated: return "OpenCreated";
        case OrderPoolStage::OpenPartiallyFilled: return "OpenPartiallyFilled";
        case OrderPoolStage::OpenFilled: return "OpenFilled";
        case OrderPoolStage::CloseCreated: return "CloseCreated";
        case OrderPoolStage::ClosePartiallyFilled: return "ClosePartiallyFilled";
        case OrderPoolStage::CloseFilled: return "CloseFilled";
    }
    return "OpenCreated";
}

}  // namespace kestrelon::trader
