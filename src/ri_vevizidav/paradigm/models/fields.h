#pragma once

// The field forms of Paradigm's records: multi-word keys read in camel case or snake case, numbers read leniently or
// from text, ids as non-empty text. A field is required unless its record marks it `.defaulted()`: what the
// operation returns (ids, an order's side, type, price and amount, a strategy's sizes and legs) must be in the
// answer, and only what it does not return reads as absent when left out.

#include "platform/json/json.h"
#include "zq_core/utils/id_text.h"
#include "zq_core/utils/lenient_number.h"
#include "zq_core/utils/number_text_field.h"

// A field under its camel-case key, also read under its snake-case name.
#define KN_PARADIGM_FIELD(member, key) KN_RECORD_FIELD(member, key).alias(#member)
#define KN_PARADIGM_ONE_WORD(member) json::field(&T::member, #member)
#define KN_PARADIGM_SIZE(member, key) KN_NUMBER_TEXT_FIELD(member, key).alias(#member)
// A number the venue sends as text ("12.5"), written as a JSON number.
#define KN_PARADIGM_FROM_TEXT(member) json::field(&T::member, #member).with<zq_core::utils::FromStr>()
// An id: a non-empty text.
#define KN_PARADIGM_ID(member) json::field(&T::member, #member).with<zq_core::utils::IdText>()
