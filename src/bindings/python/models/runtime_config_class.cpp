// RuntimeConfig: the run configuration. Each setting has one gate, which the constructor and the attribute's setter
// both pass it through: the kind its value is read as (its Python type, a TypeError naming it) and the function
// that settles what was read (runtime_config.h: the constructor's refusals, and what None means). The constructor
// reads all its arguments first, in order, then settles them in the order of its checks.
#include <fmt/format.h>

#include "bindings/python/models/kinds.h"
#include "bindings/python/models/record_classes.h"
#include "bindings/python/models/records.h"
#include "bindings/python/models/runtime_config.h"
#include "bindings/python/support/call.h"
#include "bindings/python/support/classes.h"

namespace bindings::python::models {

using support::RecordClass;

namespace {

// The value of a setting or its refusal, raised as the constructor raises it.
template <class T>
T or_raise(std::expected<T, std::string> value) {
    if (!value) support::raise_exception(value.error());
    return std::move(*value);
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

// ---- the kinds the settings are read as ------------------------------------------------------------------------

struct ActiveOrderInterval {
    using type = std::uint64_t;
    static std::string python_type() { return "int"; }
    static std::uint64_t from(nb::handle value) {
        return in_range(value, U64::from, "active_order_interval", kestrelon::records::active_order_interval_range(),
                        kestrelon::records::kLongestActiveOrderInterval);
    }
};

// A list of topics. A plain str would be read as a sequence of one-letter topics: it is refused, saying what to give
// (a type checker flags it too: the stub's type is a list or tuple of str, of which a str is neither).
template <class Example>
struct TopicList {
    using type = std::vector<std::string>;
    static std::string python_type() { return "list[str] | tuple[str, ...]"; }
    static type from(nb::handle value) {
        if (PyUnicode_Check(value.ptr())) {
            support::raise_type_error(
                fmt::format("Can't extract `str` to `Vec`: give the topics as a list of str, e.g. "
                            "[\"{}\"], even for a single topic",
                            Example::text));
        }
        return TextList::from(value);
    }
};
struct CandleExample {
    static constexpr const char* text = "candles-1m-BTC/USDT-bybit_linear";
};
struct DataExample {
    static constexpr const char* text = "funding|BTCUSDT|bybit";
};
using CandleTopics = TopicList<CandleExample>;
using DataTopics = TopicList<DataExample>;

// A datetime and an int, their types checked as the arguments are read; their values (the zone, the range) are
// settled after every argument was read.
struct DatetimeObject {
    using type = nb::object;
    static std::string python_type() { return "datetime.datetime"; }
    static nb::object from(nb::handle value) { return nb::borrow(support::expect_datetime(value)); }
};
struct IntObject {
    using type = nb::object;
    static std::string python_type() { return "int"; }
    static nb::object from(nb::handle value) {
        if (!PyLong_Check(value.ptr())) support::raise_cannot_convert(value, "PyLong");
        return nb::borrow(value);
    }
};

// ---- the settling of what was read ---------------------------------------------------------------------------

template <const char* Name>
std::optional<UtcTime> settled_time(const std::optional<nb::object>& value) {
    if (!value) return std::nullopt;
    return support::to_utc_setting(*value, Name);
}
constexpr char kStartTime[] = "start_time";
constexpr char kEndTime[] = "end_time";

std::optional<std::uint16_t> settled_data_count(const std::optional<nb::object>& value) {
    if (!value) return std::nullopt;
    return in_range(*value, U16::from, "data_count", "from 0 to 65535 (candles of history per topic)");
}

using ConstructorCall = support::Call<Enum<RuntimeMode>, Enum<Exchange>, DataTopics, CandleTopics, Bool,
                                      ActiveOrderInterval, Optional<Text>, Optional<Text>, Optional<Text>,
                                      Optional<Text>, Optional<F64>, Optional<DatetimeObject>, Optional<DatetimeObject>,
                                      Optional<IntObject>, Optional<Text>, Optional<Text>>;

RuntimeConfig construct(RuntimeMode mode, Exchange exchange, std::vector<std::string> datasource_topics,
                        std::vector<std::string> candle_topics, bool hedge_mode, std::uint64_t active_order_interval,
                        std::optional<std::string> permutation_id, std::optional<std::string> api_key,
                        std::optional<std::string> api_secret, std::optional<std::string> exchange_keys,
                        std::optional<double> initial_capital, std::optional<nb::object> start_time,
                        std::optional<nb::object> end_time, std::optional<nb::object> data_count,
                        std::optional<std::string> secret_id, std::optional<std::string> access_token) {
    RuntimeConfigArguments in{mode,
                              exchange,
                              std::move(datasource_topics),
                              std::move(candle_topics),
                              hedge_mode,
                              active_order_interval,
                              std::move(permutation_id),
                              std::move(api_key),
                              std::move(api_secret),
                              std::move(exchange_keys),
                              initial_capital};
    // The values that need Python, in this order: the two times (UTC only), then the data count (0 to 65535).
    in.start_time = settled_time<kStartTime>(start_time);
    in.end_time = settled_time<kEndTime>(end_time);
    in.data_count = settled_data_count(data_count);
    in.secret_id = std::move(secret_id);
    in.access_token = std::move(access_token);
    return or_raise(validate_runtime_config(std::move(in)));
}

// A setting shown as `Shown`, set through its gate: read as `Read` (a TypeError says the setting's name, as the
// constructor's does) and settled by `settle`. Its setter is typed as what `Read` takes (`api_key` takes None, which
// settles as the default; the getter gives str).
template <class Shown, class Read = Shown, class M, class Settle>
void setting(RecordClass<RuntimeConfig>& type, const char* name, M RuntimeConfig::*member, Settle settle) {
    const std::string setting_name = name;
    type.field(
        name, [member](const RuntimeConfig& self) { return Shown::to(self.*member); },
        [member, settle, setting_name](RuntimeConfig& self, nb::handle value) {
            self.*member = settle(support::convert_named(setting_name, value, &Read::from));
        },
        nullptr, Shown::python_type(), Read::python_type());
}

// A setting stored as it is read.
template <class Shown, class Read = Shown, class M>
void setting(RecordClass<RuntimeConfig>& type, const char* name, M RuntimeConfig::*member) {
    setting<Shown, Read>(type, name, member, [](typename Read::type value) { return value; });
}

}  // namespace

void register_runtime_config(nb::module_& scope) {
    using T = RuntimeConfig;
    RecordClass<T> type(scope, "RuntimeConfig");
    setting<Enum<RuntimeMode>>(type, "mode", &T::mode, [](RuntimeMode mode) { return or_raise(settled_mode(mode)); });
    setting<Enum<Exchange>>(type, "exchange", &T::exchange);
    setting<TextList, DataTopics>(
        type, "datasource_topics", &T::datasource_topics,
        [](std::vector<std::string> topics) { return or_raise(stored_datasource_topics(std::move(topics))); });
    setting<Optional<F64>>(type, "initial_capital", &T::initial_capital,
                           [](std::optional<double> capital) -> std::optional<double> {
                               return or_raise(settled_initial_capital(capital));
                           });
    setting<TextList, CandleTopics>(type, "candle_topics", &T::candle_topics, [](std::vector<std::string> topics) {
        return or_raise(stored_candle_topics(std::move(topics)));
    });
    setting<U64, ActiveOrderInterval>(type, "active_order_interval", &T::active_order_interval);
    setting<Text, Optional<Text>>(type, "api_key", &T::api_key, &settled_service_credential);
    setting<Text, Optional<Text>>(type, "api_secret", &T::api_secret, &settled_service_credential);
    setting<Text, Optional<Text>>(type, "permutation_id", &T::permutation_id, &settled_permutation_id);
    setting<Bool>(type, "hedge_mode", &T::hedge_mode);
    setting<Optional<Text>>(type, "exchange_keys", &T::exchange_keys);
    setting<Optional<Time>, Optional<DatetimeObject>>(type, "start_time", &T::start_time, &settled_time<kStartTime>);
    setting<Optional<Time>, Optional<DatetimeObject>>(type, "end_time", &T::end_time, &settled_time<kEndTime>);
    setting<Optional<U16>, Optional<IntObject>>(type, "data_count", &T::data_count, &settled_data_count);
    setting<Optional<Text>>(type, "secret_id", &T::secret_id);
    setting<Optional<Text>>(type, "access_token", &T::access_token);
    type.constructor(
            ConstructorCall{"RuntimeConfig.__new__",
                            {"mode", "exchange", "datasource_topics", "candle_topics", "hedge_mode",
                             "active_order_interval", "permutation_id", "api_key", "api_secret", "exchange_keys",
                             "initial_capital", "start_time", "end_time", "data_count", "secret_id", "access_token"}},
            construct)
        .json_text(record_json<T>);
}

}  // namespace bindings::python::models
