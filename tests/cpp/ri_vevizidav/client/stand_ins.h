#pragma once

// The stand-ins of the factory tests, one set for the whole binary: the process reads KESTRELON_ENDPOINT_OVERRIDES
// once, so it is set before any client is built, and the clients reach the stand-ins only through it. The set is
// built by the first test that needs it and ends with the test program, before the statics are destroyed.

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "support/binance_stand_in.h"
#include "support/binance_ws_stand_in.h"
#include "support/bitmart_stand_in.h"
#include "support/bybit_stand_in.h"
#include "support/bybit_ws_stand_in.h"
#include "support/mexc_stand_in.h"
#include "support/gmex_stand_in.h"
#include "support/gateio_stand_in.h"
#include "support/gateio_ws_stand_in.h"
#include "support/kucoin_stand_in.h"
#include "support/kucoin_ws_stand_in.h"
#include "support/okx_stand_in.h"
#include "support/okx_ws_stand_in.h"
#include "support/paradigm_stand_in.h"
#include "support/paradigm_ws_stand_in.h"
#include "support/test_ca.h"
#include "support/test_main.h"
#include "support/zoomex_stand_in.h"

struct Shared {
    support::TestCa ca;
    support::BybitStandIn bybit{ca, "factory-key", "factory-secret"};
    support::BybitPrivateStandIn bybit_stream{ca, "factory-key", "factory-secret"};
    support::BinanceStandIn binance{ca, "factory-key", "factory-secret"};
    support::BinanceUserStreamStandIn binance_stream{ca};
    support::OkxStandIn okx{ca, "okx-key", "okx-secret", "okx-passphrase"};
    support::OkxPrivateStandIn okx_stream{ca, "okx-key", "okx-secret", "okx-passphrase"};
    support::MexcStandIn mexc{ca, "mexc-key", "mexc-secret"};
    support::BitmartStandIn bitmart{ca, "bitmart-key", "bitmart-secret"};
    support::GmexStandIn gmex{ca, "gmex-key"};
    support::ParadigmStandIn paradigm{ca, "paradigm-key", "cGFyYWRpZ20tc2VjcmV0"};  // "paradigm-secret"
    support::ParadigmPrivateStandIn paradigm_stream{ca, "paradigm-key"};
    support::GateIoStandIn gateio{ca, "gateio-key", "gateio-secret"};
    support::GateIoPrivateStandIn gateio_stream{ca, "gateio-key", "gateio-secret"};
    support::KucoinPrivateStandIn kucoin_stream{ca, "wss://ws-api-spot.kucoin.com/"};
    support::KucoinStandIn kucoin{ca, "kucoin-key", "kucoin-secret", "kucoin-passphrase"};
    support::ZoomexStandIn zoomex{ca, "zoomex-key", "zoomex-secret"};
    Shared() {
        ::setenv("SSL_CERT_FILE", ca.ca_file().c_str(), 1);
        kucoin.serve_tokens([this] { return kucoin_stream.token_answer(); });
        const std::string stream = bybit_stream.url();  // wss://127.0.0.1:<port>/v5/private
        // One address per line, each exchange's block beside the others.
        const std::pair<std::string, std::string> redirects[] = {
            {"https://api.bybit.com", bybit.origin()},
            {"wss://stream.bybit.com", stream.substr(0, stream.size() - std::string("/v5/private").size())},
            {"https://fapi.binance.com", binance.origin()},
            {"https://dapi.binance.com", binance.origin()},
            {"https://api.binance.com", binance.origin()},
            {"https://eapi.binance.com", binance.origin()},
            {"wss://fstream.binance.com", binance_stream.origin()},
            {"wss://dstream.binance.com", binance_stream.origin()},
            {"wss://nbstream.binance.com", binance_stream.origin()},
            {"https://aws.okx.com", okx.origin()},
            {"wss://wsaws.okx.com:8443", okx_stream.origin()},
            {"https://api.mexc.com", mexc.origin()},
            {"https://contract.mexc.com", mexc.origin()},
            {"https://api-cloud.bitmart.com", bitmart.origin()},
            {"https://api.gmex.io", gmex.origin()},
            {"https://api.fs.prod.paradigm.trade", paradigm.origin()},
            {"wss://ws.api.fs.prod.paradigm.trade", paradigm_stream.origin()},
            {"https://fx-api.gateio.ws", gateio.origin()},
            {"https://api.gateio.ws", gateio.origin()},
            {"wss://fx-ws.gateio.ws", gateio_stream.origin()},
            {"wss://op-ws.gateio.live", gateio_stream.origin()},
            {"https://api.kucoin.com", kucoin.origin()},
            {"https://api-futures.kucoin.com", kucoin.futures_origin()},
            {"wss://ws-api-spot.kucoin.com", kucoin_stream.origin()},
            {"https://openapi.zoomex.com", zoomex.origin()},
        };
        std::string overrides;
        for (const auto& [from, to] : redirects) overrides += (overrides.empty() ? "" : ",") + from + "=" + to;
        ::setenv("KESTRELON_ENDPOINT_OVERRIDES", overrides.c_str(), 1);
    }
};

// The text frames the client sent on one connection of the Bybit private-stream stand-in, in order.
inline std::vector<std::string> client_texts(const support::BybitPrivateStandIn& stream, std::size_t connection) {
    std::vector<std::string> texts;
    for (const auto& frame : stream.journal(connection)) {
        if (frame.from_client && frame.message.kind == platform::net::ws::MessageKind::text)
            texts.push_back(frame.message.payload);
    }
    return texts;
}

inline Shared& shared() {
    static Shared* const instance = new Shared();
    [[maybe_unused]] static const bool ended = support::at_test_program_end([] { delete instance; });
    return *instance;
}
