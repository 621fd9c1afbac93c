#pragma once

// The JSON layer in one include: parsing, reading, writing, described records, enumerations and variants,
// free values, and the debug/display forms derived from descriptions.

#include "platform/json/debug.h"
#include "platform/json/describe.h"
#include "platform/json/enumeration.h"
#include "platform/json/error.h"
#include "platform/json/free_value.h"
#include "platform/json/partial_list.h"
#include "platform/json/read.h"
#include "platform/json/record.h"
#include "platform/json/value.h"
#include "platform/json/variant.h"
#include "platform/json/wide_integer.h"
#include "platform/json/write.h"
