#pragma once

// The field forms of Gmex's records: every field defaulted (a field the answer leaves out reads as absent), numbers
// sent as a number or as text read by the lenient readers and written back as text.

#include "platform/json/json.h"
#include "zq_core/utils/lenient_number.h"

#define KN_GMEX_FIELD(member, key) json::field(&T::member, #member, key).defaulted()
#define KN_GMEX_NUMBER_TEXT(member, key)                                                            \
    json::field(&T::member, #member, key)                                                           \
        .with<zq_core::utils::ReadWrite<zq_core::utils::StringOrFloat, zq_core::utils::AsString>>() \
        .defaulted()
#define KN_GMEX_UNSIGNED_TEXT(member, key)                                                        \
    json::field(&T::member, #member, key)                                                         \
        .with<zq_core::utils::ReadWrite<zq_core::utils::StringOrU64, zq_core::utils::AsString>>() \
        .defaulted()
