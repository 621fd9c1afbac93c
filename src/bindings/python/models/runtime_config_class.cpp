// RuntimeConfig: the run configuration, checked when constructed and a plain record afterwards.
#include <fmt/format.h>

#include "bindings/python/models/kinds.h"
#include "bindings/python/models/record_classes.h"
#include "bindings/python/models/records.h"
#include "bindings/python/models/runtime_config.h"
#include "bindings/python/support/classes.h"

namespace bindings::python::models {

using support::BoundArguments;
using support::convert_argument;
using support::RecordClass;

namespace {

const support::Signature kSignature{
    "RuntimeConfig.__new__",
    {"mode", "exchange", "datasource_topics", "candle_topics", "hedge_mode", "active_order_interval", "permutation_id",
     "api_key", "api_secret", "exchange_keys", "initial_capital", "start_time", "end_time", "data_count", "secret_id",
     "access_token"},
    6,
    {"kestrelon.models.RuntimeMode", "kestrelon.models.Exchange", "list[str] | tuple[str, ...]",
     "list[str] | tuple[str, ...]", "bool", "int", "str | None", "str | None", "str | None", "str | None",
     "float | None", "datetime.datetime | None", "datetime.datetime | None", "int | None", "str | None", "str | None"}};

// Type checks of the optional arguments; their values are converted after all types were checked.
nb::handle expect_int(nb::handle value) {
    if (!PyLong_Check(value.ptr())) support::raise_cannot_convert(value, "PyLong");
    return value;
}

// An integer setting that its field cannot hold, or above `most`, is refused (OverflowError) naming the setting and
// its range.
[[noreturn]] void refuse_out_of_range(nb::handle value, std::string_view setting, const std::string& range) {
    support::raise_overflow_error("`" + std::string(setting) + "` must be " + range + ", got " +
                                  nb::str(value).c_str());
}

template <class Convert>
auto in_range(nb::handle value, Convert convert, std::string_view setting, const std::string& range,
              std::optional<std::uint64_t> most = std::nullopt) {
    std::optional<decltype(convert(value))> converted;
    try {
        converted = convert(value);
    } catch (nb::python_error& error) {
        if (!error.matches(PyExc_OverflowError)) throw;
        refuse_out_of_range(value, setting, range);
    }
    if (most && static_cast<std::uint64_t>(*converted) > *most) refuse_out_of_range(value, setting, range);
    return *converted;
}

std::uint64_t active_order_interval(nb::handle value) {
    return in_range(value, U64::from, "active_order_interval", kestrelon::records::active_order_interval_range(),
                    kestrelon::records::kLongestActiveOrderInterval);
}

std::uint16_t data_count(nb::handle value) {
    return in_range(value, U16::from, "data_count", "from 0 to 65535 (candles of history per topic)");
}

constexpr const char* kCandleExample = "candles-1m-BTC/USDT-bybit_linear";
constexpr const char* kDataExample = "funding|BTCUSDT|bybit";

// A list of topics. A plain str would be read as a sequence of one-letter topics: it is refused, saying what to give
// (a type checker flags it too: the stub's type is a list or tuple of str, of which a str is neither).
std::vector<std::string> topic_list(nb::handle value, std::string_view example) {
    if (PyUnicode_Check(value.ptr())) {
        support::raise_type_error(
            fmt::format("Can't extract `str` to `Vec`: give the topics as a list of str, e.g. "
                        "[\"{}\"], even for a single topic",
                        example));
    }
    return TextList::from(value);
}

std::optional<std::string> optional_text(const BoundArguments& a, std::size_t index) {
    if (a.absent(index)) return std::nullopt;
    return convert_argument(a, index, Text::from);
}

RuntimeConfig construct(const BoundArguments& a) {
    RuntimeConfigArguments in;
    in.mode = convert_argument(a, 0, Enum<RuntimeMode>::from);
    in.exchange = convert_argument(a, 1, Enum<Exchange>::from);
    in.datasource_topics = convert_argument(a, 2, [](nb::handle value) { return topic_list(value, kDataExample); });
    in.candle_topics = convert_argument(a, 3, [](nb::handle value) { return topic_list(value, kCandleExample); });
    in.hedge_mode = convert_argument(a, 4, Bool::from);
    in.active_order_interval = convert_argument(a, 5, active_order_interval);
    in.permutation_id = optional_text(a, 6);
    in.api_key = optional_text(a, 7);
    in.api_secret = optional_text(a, 8);
    in.exchange_keys = optional_text(a, 9);
    if (!a.absent(10)) in.initial_capital = convert_argument(a, 10, F64::from);
    nb::handle start = a.absent(11) ? nb::handle() : convert_argument(a, 11, support::expect_datetime);
    nb::handle end = a.absent(12) ? nb::handle() : convert_argument(a, 12, support::expect_datetime);
    nb::handle count = a.absent(13) ? nb::handle() : convert_argument(a, 13, expect_int);
    in.secret_id = optional_text(a, 14);
    in.access_token = optional_text(a, 15);
    // Value conversions, in this order: the two times (UTC only), then the data count (0 to 65535).
    if (start.is_valid()) in.start_time = support::to_utc_setting(start, "start_time");
    if (end.is_valid()) in.end_time = support::to_utc_setting(end, "end_time");
    if (count.is_valid()) in.data_count = data_count(count);
    auto config = validate_runtime_config(std::move(in));
    if (!config) support::raise_exception(config.error());
    return std::move(*config);
}

// The value of a setting or its refusal, raised as the constructor raises it.
template <class T>
T or_raise(std::expected<T, std::string> value) {
    if (!value) support::raise_exception(value.error());
    return std::move(*value);
}

// The setters of the attributes the constructor checks: the same checks, with the same texts.
void set_candle_topics(RuntimeConfig& self, nb::handle value) {
    self.candle_topics = or_raise(stored_candle_topics(topic_list(value, kCandleExample)));
}
void set_datasource_topics(RuntimeConfig& self, nb::handle value) {
    self.datasource_topics = or_raise(stored_datasource_topics(topic_list(value, kDataExample)));
}
void set_initial_capital(RuntimeConfig& self, nb::handle value) {
    const auto capital = Optional<F64>::from(value);
    if (auto failure = check_initial_capital(capital)) support::raise_exception(*failure);
    self.initial_capital = capital;
}
void set_active_order_interval(RuntimeConfig& self, nb::handle value) {
    self.active_order_interval = active_order_interval(value);
}
void set_data_count(RuntimeConfig& self, nb::handle value) {
    self.data_count = value.is_none() ? std::nullopt : std::optional(data_count(expect_int(value)));
}

// A field read as its kind reads it and set through `set`.
template <class Kind, class M>
void checked_field(RecordClass<RuntimeConfig>& type, const char* name, M RuntimeConfig::*member,
                   void (*set)(RuntimeConfig&, nb::handle)) {
    type.field(
        name, [member](const RuntimeConfig& self) { return Kind::to(self.*member); }, set, nullptr,
        Kind::python_type());
}

}  // namespace

void register_runtime_config(nb::module_& scope) {
    using T = RuntimeConfig;
    RecordClass<T> type(scope, "RuntimeConfig");
    type.field<Enum<RuntimeMode>>("mode", &T::mode).field<Enum<Exchange>>("exchange", &T::exchange);
    checked_field<TextList>(type, "datasource_topics", &T::datasource_topics, &set_datasource_topics);
    checked_field<Optional<F64>>(type, "initial_capital", &T::initial_capital, &set_initial_capital);
    checked_field<TextList>(type, "candle_topics", &T::candle_topics, &set_candle_topics);
    checked_field<U64>(type, "active_order_interval", &T::active_order_interval, &set_active_order_interval);
    type.field<Text>("api_key", &T::api_key)
        .field<Text>("api_secret", &T::api_secret)
        .field<Text>("permutation_id", &T::permutation_id)
        .field<Bool>("hedge_mode", &T::hedge_mode)
        .field<Optional<Text>>("exchange_keys", &T::exchange_keys)
        .field<Optional<Time>>("start_time", &T::start_time)
        .field<Optional<Time>>("end_time", &T::end_time);
    checked_field<Optional<U16>>(type, "data_count", &T::data_count, &set_data_count);
    type.field<Optional<Text>>("secret_id", &T::secret_id)
        .field<Optional<Text>>("access_token", &T::access_token)
        .constructor(kSignature, construct)
        .json_text(record_json<T>);
}

}  // namespace bindings::python::models
