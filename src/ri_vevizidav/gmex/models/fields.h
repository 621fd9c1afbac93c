#pragma once

// The field forms of Gmex's records: numbers sent as a number or as text read by the lenient readers and written
// back as text. A field of an answer is required unless its record marks it `.defaulted()`: the payload and what the
// operation returns must be in the answer, and only what it does not return reads as absent when left out.

#include "platform/json/json.h"
#include "zq_core/utils/lenient_number.h"

#define KN_GMEX_FIELD(member, key) json::field(&T::member, #member, key)
#define KN_GMEX_NUMBER_TEXT(member, key)  \
    json::field(&T::member, #member, key) \
        .with<zq_core::utils::ReadWrite<zq_core::utils::StringOrFloat, zq_core::utils::AsString>>()
#define KN_GMEX_UNSIGNED_TEXT(member, key) \
    json::field(&T::member, #member, key)  \
        .with<zq_core::utils::ReadWrite<zq_core::utils::StringOrU64, zq_core::utils::AsString>>()
