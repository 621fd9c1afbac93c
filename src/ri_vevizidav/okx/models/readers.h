/*
 * Keeps one list of record types and applies to it whichever macro is passed in as `declare`. This
 * header passes the macro that declares the readers, and readers.cpp passes the one that
 * instantiates them, so the two sets cannot drift apart. A new record needs its header included
 * here and a line in the list, plus a line for its envelope if it is read as a whole answer. Each
 * type must be a single macro argument: angle brackets do not shield a comma, so a template with
 * two arguments needs an alias, as PartialResponse provides for the open orders.
 */
#pragma once

// The readers of the OKX records every market reads (its answers' envelopes with them), compiled once in
// readers.cpp rather than in each unit that reads them (platform/json/extern_reader.h).

#include "platform/json/extern_reader.h"
#include "ri_vevizidav/okx/models/account.h"
#include "ri_vevizidav/okx/models/funding_rate.h"
#include "ri_vevizidav/okx/models/instrument.h"
#include "ri_vevizidav/okx/models/order.h"
#include "ri_vevizidav/okx/models/order_result.h"
#include "ri_vevizidav/okx/models/response.h"
#include "ri_vevizidav/okx/models/spot_instrument.h"

// The records and their envelopes, one line each in readers.cpp.
#define KN_OKX_READ_RECORDS(declare)                                                                  \
    declare(ri_vevizidav::okx::models::SymbolInfoResult);                                             \
    declare(ri_vevizidav::okx::models::spot::SymbolInfoResult);                                       \
    declare(ri_vevizidav::okx::models::CreateOrderResult);                                            \
    declare(ri_vevizidav::okx::models::CreateBatchOrderResult);                                       \
    declare(ri_vevizidav::okx::models::ReplaceOrderResult);                                           \
    declare(ri_vevizidav::okx::models::ReplaceBatchOrderResult);                                      \
    declare(ri_vevizidav::okx::models::CancelOrderResult);                                            \
    declare(ri_vevizidav::okx::models::CancelBatchOrderResult);                                       \
    declare(ri_vevizidav::okx::models::GetOrderResult);                                               \
    declare(ri_vevizidav::okx::models::GetBalanceResult);                                             \
    declare(ri_vevizidav::okx::models::BalanceDetailsResult);                                         \
    declare(ri_vevizidav::okx::models::FundingRateData);                                              \
    declare(ri_vevizidav::okx::models::Response<ri_vevizidav::okx::models::SymbolInfoResult>);        \
    declare(ri_vevizidav::okx::models::Response<ri_vevizidav::okx::models::spot::SymbolInfoResult>);  \
    declare(ri_vevizidav::okx::models::Response<ri_vevizidav::okx::models::CreateOrderResult>);       \
    declare(ri_vevizidav::okx::models::Response<ri_vevizidav::okx::models::CreateBatchOrderResult>);  \
    declare(ri_vevizidav::okx::models::Response<ri_vevizidav::okx::models::ReplaceOrderResult>);      \
    declare(ri_vevizidav::okx::models::Response<ri_vevizidav::okx::models::ReplaceBatchOrderResult>); \
    declare(ri_vevizidav::okx::models::Response<ri_vevizidav::okx::models::CancelOrderResult>);       \
    declare(ri_vevizidav::okx::models::Response<ri_vevizidav::okx::models::CancelBatchOrderResult>);  \
    declare(ri_vevizidav::okx::models::PartialResponse<ri_vevizidav::okx::models::GetOrderResult>);   \
    declare(ri_vevizidav::okx::models::Response<ri_vevizidav::okx::models::GetBalanceResult>);        \
    declare(ri_vevizidav::okx::models::Response<ri_vevizidav::okx::models::FundingRateData>)

// Expands to one declaration for each type in the list. The last entry of the list has no
// semicolon, so the one here ends it, just as in readers.cpp. The expansion is at global scope,
// which is why the list spells out every type with its full namespace. Every description must be
// complete by this point, so the line stays below the includes. An entry added to the list reaches
// both places without further edits, but every unit that includes this header is then rebuilt.
KN_OKX_READ_RECORDS(KN_JSON_EXTERN_READER);
