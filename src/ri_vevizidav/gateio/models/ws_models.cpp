/*
 * Picks the envelope by the market's form, reads the text into it and wraps it in a PositionPush;
 * when the envelope does not read, the reader's error is handed on unchanged.
 */
#include "ri_vevizidav/gateio/models/ws_models.h"

namespace ri_vevizidav::gateio::ws_models {

platform::json::Expected<PositionPush> read_position_push(PushForm form, std::string_view text) {
    if (form == PushForm::Option) {
        auto response = platform::json::from_str<OptionResponse>(text);
        if (!response) return std::unexpected(std::move(response.error()));
        return PositionPush{std::move(*response)};
    }
    auto response = platform::json::from_str<FuturesResponse>(text);
    if (!response) return std::unexpected(std::move(response.error()));
    return PositionPush{std::move(*response)};
}

}  // namespace ri_vevizidav::gateio::ws_models
