#pragma once

// A Zoomex market client against the local stand-in: the settings that point it there, its construction and a way
// to run its operations to the end.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "ri_vevizidav/zoomex/rest/market.h"
#include "support/run_coroutine.h"
#include "support/stand_in_settings.h"
#include "support/test_ca.h"
#include "support/zoomex_stand_in.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/exchange_error.h"

template <class Client>
class ZoomexClientTest : public ::testing::Test {
protected:
    support::TestCa ca;
    support::ZoomexStandIn zoomex{ca, "test-key", "planted-secret"};
    zq_core::domain::SharedCache cache = zq_core::domain::new_string_cache(100);

    void SetUp() override { ASSERT_TRUE(zoomex.serve_recorded_bodies()); }

    ri_vevizidav::zoomex::rest::ClientSettings settings() const {
        auto s = support::stand_in_settings(ca, zoomex.host());
        s.rest.body_timeout = std::chrono::seconds(5);
        return s;
    }

    ri_vevizidav::zoomex::rest::Result<Client> build(
        zq_core::domain::Environment environment = zq_core::domain::Environment::Mainnet,
        std::optional<std::string> client_id = std::nullopt, std::string secret = "planted-secret") {
        ri_vevizidav::zoomex::rest::Result<Client> out = std::unexpected(zq_core::domain::GeneralError("not run"));
        support::run_coroutine([&]() -> boost::asio::awaitable<void> {
            out = co_await Client::create("test-key", secret, environment, client_id, std::nullopt, cache, settings());
        });
        return out;
    }

    template <class F>
    static auto run(F&& f) {
        return support::run_to_result(std::forward<F>(f));
    }

    // The parameter names of a recorded request's query, in their order.
    static std::vector<std::string> query_names(const support::RecordedRequest& request) {
        std::vector<std::string> names;
        const auto mark = request.target.find('?');
        if (mark == std::string::npos) return names;
        std::string_view query = std::string_view(request.target).substr(mark + 1);
        while (!query.empty()) {
            const auto amp = query.find('&');
            const std::string_view pair = query.substr(0, amp);
            names.emplace_back(pair.substr(0, pair.find('=')));
            if (amp == std::string_view::npos) break;
            query.remove_prefix(amp + 1);
        }
        return names;
    }

    static const zq_core::domain::ExchangeError* exchange_error(const zq_core::domain::GeneralError& e) {
        return e.get_if<zq_core::domain::ExchangeError>();
    }
};
