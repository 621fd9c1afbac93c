/*
 * Builds client order ids out of UUID text, the clock and a random generator kept per thread.
 * Nothing is remembered between calls, so two ids differ only by those parts.
 */
#include "zq_core/domain/order_id.h"

#include <cstdint>
#include <random>
#include <string_view>

#include "zq_core/domain/exchanges/gateio.h"
#include "zq_core/utils/time.h"

namespace zq_core::domain {
namespace {

constexpr std::string_view kAlphanumeric = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kRandomLength = 7;

// Each thread seeds its own engine once, on first use, so drawing needs no lock; the reference
// must not be handed to another thread.
std::mt19937_64& thread_generator() {
    thread_local std::mt19937_64 generator = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    return generator;
}

}  // namespace

ClientOrderId ClientOrderId::generate(const platform::text::Uuid& bot_id, Exchange exchange) {
    std::string out;
    if (exchange == exchanges::GateIoSpot || exchange == exchanges::GateIoLinear ||
        exchange == exchanges::GateIoInverse) {
        out.append("t-");
    }
    const std::string uuid = bot_id.to_string();
    // The last 8 characters lie after the UUID text's final hyphen, so no hyphen gets in.
    out.append(std::string_view(uuid).substr(uuid.size() - 8));
    out.append(std::to_string(utils::now_millis()));
    // Both bounds are inclusive, hence the minus one: indexes 0 to 61.
    std::uniform_int_distribution<std::size_t> pick(0, kAlphanumeric.size() - 1);
    auto& generator = thread_generator();
    for (std::size_t i = 0; i < kRandomLength; ++i) out.push_back(kAlphanumeric[pick(generator)]);
    return ClientOrderId(std::move(out));
}

ClientOrderId make_up_client_order_id(MadeUpClientOrderId form, Exchange exchange) {
    if (form == MadeUpClientOrderId::Uuid) return ClientOrderId(platform::text::Uuid::new_v4().to_string());
    // The bot id is random too, so the first 8 digits of such an id identify no bot.
    return ClientOrderId::generate(platform::text::Uuid::new_v4(), exchange);
}

ClientOrderId client_order_id_or_made_up(const std::optional<ClientOrderId>& given, MadeUpClientOrderId form,
                                         Exchange exchange) {
    // An id that is present but empty counts as given and is returned as it is.
    return given ? *given : make_up_client_order_id(form, exchange);
}

}  // namespace zq_core::domain
