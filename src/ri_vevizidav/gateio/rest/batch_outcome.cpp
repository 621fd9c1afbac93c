#include "ri_vevizidav/gateio/rest/batch_outcome.h"

namespace ri_vevizidav::gateio {

std::string entry_id(platform::json::ValueRef entry) {
    if (!entry.is_object()) return {};
    const platform::json::ValueRef id = entry.find("id");
    if (!id) return {};
    if (id.is_string()) return std::string(id.as_string());
    if (id.kind() == platform::json::Kind::uint64) return std::to_string(id.as_uint64());
    if (id.kind() == platform::json::Kind::int64) return std::to_string(id.as_int64());
    return {};
}

std::string entry_id_note(platform::json::ValueRef entry) {
    const std::string id = entry_id(entry);
    return id.empty() ? std::string() : " (order id " + id + ")";
}

}  // namespace ri_vevizidav::gateio
