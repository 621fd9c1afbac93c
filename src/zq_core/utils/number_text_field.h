#pragma once

// The fields every exchange's record descriptions write alike, for the record `T` being described (docs/json.md):
// a field named after its member and read and written under `key`, and the same field in the number-as-text forms
// of zq_core/utils/lenient_number.h (read from a number or its text, written as text). A field is required unless
// the description marks it `.defaulted()`.
//
//     using T = models::Market;
//     static constexpr auto description = json::record<T>(
//         "Market", KN_RECORD_FIELD(pair_name, "pair_name"), KN_NUMBER_TEXT_FIELD(tick_size, "tickSize"),
//         KN_UNSIGNED_TEXT_FIELD(pair_id, "pair_id").defaulted());

#include "platform/json/record.h"
#include "zq_core/utils/lenient_number.h"

#define KN_RECORD_FIELD(member, key) ::platform::json::field(&T::member, #member, key)
#define KN_NUMBER_TEXT_FIELD(member, key) KN_RECORD_FIELD(member, key).with<::zq_core::utils::NumberText>()
#define KN_UNSIGNED_TEXT_FIELD(member, key) KN_RECORD_FIELD(member, key).with<::zq_core::utils::UnsignedText>()
