#pragma once

// The field forms of Paradigm's records: every field defaulted (a field the answer leaves out reads as absent),
// multi-word keys read in camel case or snake case, numbers read leniently or from text.

#include "platform/json/json.h"
#include "zq_core/utils/lenient_number.h"

// A field under its camel-case key, also read under its snake-case name.
#define KN_PARADIGM_FIELD(member, key) json::field(&T::member, #member, key).alias(#member).defaulted()
#define KN_PARADIGM_ONE_WORD(member) json::field(&T::member, #member).defaulted()
#define KN_PARADIGM_SIZE(member, key)                                                               \
    json::field(&T::member, #member, key)                                                           \
        .alias(#member)                                                                             \
        .with<zq_core::utils::ReadWrite<zq_core::utils::StringOrFloat, zq_core::utils::AsString>>() \
        .defaulted()
// A number the venue sends as text ("12.5"), written as a JSON number.
#define KN_PARADIGM_FROM_TEXT(member) json::field(&T::member, #member).with<zq_core::utils::FromStr>().defaulted()
