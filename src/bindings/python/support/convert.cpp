/*
 * Converts between Python objects and the C++ values of the data model, in both directions.
 * Readers check the Python type first and refuse a wrong one with a TypeError, which
 * `convert_argument` can then prefix with the argument's name; errors that a Python C API call has
 * already set are passed on through `raise_current`. Datetimes are accepted as UTC only and travel
 * as whole seconds plus nanoseconds, with Python's fold flag carrying the leap second both ways.
 */
#include "bindings/python/support/convert.h"

#include <chrono>

#include <Python.h>
#include <datetime.h>

namespace bindings::python::support {

namespace {

// The datetime macros read through the pointer `PyDateTimeAPI`, which is null in this source file
// until the import fills it. Code here must call this before the first PyDateTime macro; a failed
// import leaves the pointer null and a Python error pending.
void ensure_datetime_api() {
    if (PyDateTimeAPI == nullptr) {
        PyDateTime_IMPORT;
        if (PyDateTimeAPI == nullptr) raise_current();
    }
}

nb::object utc() {
    ensure_datetime_api();
    return nb::borrow(PyDateTime_TimeZone_UTC);
}

// Whether the aware datetime `value` is in a zone that is UTC: datetime.timezone.utc, or another zone object for UTC
// (zoneinfo.ZoneInfo("UTC") or "Etc/UTC", pytz.utc, dateutil's tzutc()): no offset from UTC at that moment and the
// name "UTC". A zone that is at UTC's offset for part of the year only (Europe/London, "GMT" then) is not.
bool in_utc_zone(nb::handle value, nb::handle zone) {
    if (zone.is_none()) return false;
    // Equality with `timezone.utc` settles the common case without calling methods of the zone.
    // The comparison may run Python code, and -1 means it raised.
    const int equal = PyObject_RichCompareBool(zone.ptr(), PyDateTime_TimeZone_UTC, Py_EQ);
    if (equal < 0) raise_current();
    if (equal == 1) return true;
    nb::object offset = nb::borrow(value).attr("utcoffset")();
    if (offset.is_none() || !PyDelta_Check(offset.ptr())) return false;
    // A timedelta keeps a negative offset as a negative day plus positive seconds: one hour behind
    // UTC is days = -1, seconds = 82800. Only all three parts at zero mean no offset.
    if (PyDateTime_DELTA_GET_DAYS(offset.ptr()) != 0 || PyDateTime_DELTA_GET_SECONDS(offset.ptr()) != 0 ||
        PyDateTime_DELTA_GET_MICROSECONDS(offset.ptr()) != 0) {
        return false;
    }
    nb::object name = nb::borrow(value).attr("tzname")();
    return PyUnicode_Check(name.ptr()) && PyUnicode_CompareWithASCIIString(name.ptr(), "UTC") == 0;
}

}  // namespace

std::string python_type_name(nb::handle value) {
    PyTypeObject* type = Py_TYPE(value.ptr());
    // Keeps what follows the last dot: "datetime.datetime" gives "datetime". Without a dot, rfind
    // returns npos, npos + 1 wraps to 0 and the whole name stays, as with "int".
    return type->tp_name != nullptr ? std::string(type->tp_name).substr(std::string(type->tp_name).rfind('.') + 1)
                                    : std::string("object");
}

void raise_cannot_convert(nb::handle value, std::string_view expected) {
    raise_type_error("'" + python_type_name(value) + "' object cannot be converted to '" + std::string(expected) + "'");
}

double to_f64(nb::handle value) {
    double result = PyFloat_AsDouble(value.ptr());
    // -1.0 is a valid value as well as the error mark, so only a pending error tells them apart.
    if (result == -1.0 && PyErr_Occurred()) raise_current();
    return result;
}

std::uint64_t to_u64(nb::handle value) {
    // Takes ints and objects with `__index__`; a float is refused with a TypeError instead of
    // being cut to a whole number. Negative values and those above 64 bits then fail in the
    // conversion below with an OverflowError.
    PyObject* index = PyNumber_Index(value.ptr());
    if (index == nullptr) raise_current();
    unsigned long long result = PyLong_AsUnsignedLongLong(index);
    Py_DECREF(index);
    if (result == static_cast<unsigned long long>(-1) && PyErr_Occurred()) raise_current();
    return result;
}

std::uint16_t to_u16(nb::handle value) {
    PyObject* index = PyNumber_Index(value.ptr());
    if (index == nullptr) raise_current();
    int overflow = 0;
    // Read through a wider signed type so that -1 and 70000 reach the same range check. A value
    // too large even for long long returns -1 with `overflow` set and no pending error, which is
    // why the flag is tested as well.
    long long result = PyLong_AsLongLongAndOverflow(index, &overflow);
    Py_DECREF(index);
    if (result == -1 && PyErr_Occurred()) raise_current();
    if (overflow != 0 || result < 0 || result > 65535) {
        raise_overflow_error("out of range integral type conversion attempted");
    }
    return static_cast<std::uint16_t>(result);
}

bool to_bool(nb::handle value) {
    // Only True and False pass; 1, 0 and other truthy or falsy values are refused.
    if (!PyBool_Check(value.ptr())) raise_cannot_convert(value, "PyBool");
    return value.ptr() == Py_True;
}

std::string to_text(nb::handle value) {
    if (!PyUnicode_Check(value.ptr())) raise_cannot_convert(value, "PyString");
    Py_ssize_t size = 0;
    // The buffer belongs to the str object, so it is copied. The explicit size keeps embedded NUL
    // characters, and a str with lone surrogates has no UTF-8 form and raises.
    const char* utf8 = PyUnicode_AsUTF8AndSize(value.ptr(), &size);
    if (utf8 == nullptr) raise_current();
    return std::string(utf8, static_cast<std::size_t>(size));
}

models::UtcTime to_utc_time(nb::handle value) {
    ensure_datetime_api();
    if (!PyDateTime_Check(value.ptr())) raise_cannot_convert(value, "PyDateTime");
    nb::object zone = nb::borrow(value).attr("tzinfo");
    if (!in_utc_zone(value, zone)) raise_type_error("Not datetime.timezone.utc");
    using namespace std::chrono;
    const year_month_day date{year{PyDateTime_GET_YEAR(value.ptr())},
                              month{static_cast<unsigned>(PyDateTime_GET_MONTH(value.ptr()))},
                              day{static_cast<unsigned>(PyDateTime_GET_DAY(value.ptr()))}};
    // Days since 1970-01-01, negative before it. For 1969-12-31 23:59:59 this is -1, so seconds
    // become -86400 + 86399 = -1; the nanoseconds still count forward from that second.
    const std::int64_t days = sys_days(date).time_since_epoch().count();
    models::UtcTime time;
    time.seconds = days * 86400 + PyDateTime_DATE_GET_HOUR(value.ptr()) * 3600 +
                   PyDateTime_DATE_GET_MINUTE(value.ptr()) * 60 + PyDateTime_DATE_GET_SECOND(value.ptr());
    time.nanos = static_cast<std::uint32_t>(PyDateTime_DATE_GET_MICROSECOND(value.ptr())) * 1000;
    if (PyDateTime_DATE_GET_FOLD(value.ptr()) != 0) {
        // Python's way to name an instant inside a leap second: second 59 with the fold flag set.
        if (PyDateTime_DATE_GET_SECOND(value.ptr()) != 59) raise_value_error("invalid or out-of-range time");
        // The extra second goes into the nanoseconds: 23:59:59.25 with fold set is stored as
        // second 59 and 1,250,000,000 nanoseconds. `from_utc_time` undoes this.
        time.nanos += 1'000'000'000;
    }
    return time;
}

// Takes the same datetimes as `to_utc_time` but explains a refused zone. These zone messages
// already contain the argument's name, so passing them through `convert_named` would print it
// twice.
models::UtcTime to_utc_setting(nb::handle value, std::string_view name) {
    ensure_datetime_api();
    if (!PyDateTime_Check(value.ptr())) raise_cannot_convert(value, "PyDateTime");
    nb::object zone = value.attr("tzinfo");
    if (in_utc_zone(value, zone)) return to_utc_time(value);
    const std::string prefix = "argument '" + std::string(name) + "': Not datetime.timezone.utc: ";
    if (zone.is_none()) {
        raise_type_error(prefix +
                         "a naive datetime names no instant; give the UTC time, e.g. "
                         "datetime.datetime(2024, 1, 1, tzinfo=datetime.timezone.utc)");
    }
    raise_type_error(prefix + "the datetime is in zone " + nb::str(zone).c_str() + "; give it in UTC, e.g. " +
                     std::string(name) + ".astimezone(datetime.timezone.utc)");
}

// Checks the type only and hands back the same borrowed handle; naive datetimes and other zones
// pass.
nb::handle expect_datetime(nb::handle value) {
    ensure_datetime_api();
    if (!PyDateTime_Check(value.ptr())) raise_cannot_convert(value, "PyDateTime");
    return value;
}

nb::object from_utc_time(const models::UtcTime& time) {
    ensure_datetime_api();
    using namespace std::chrono;
    std::int64_t days = time.seconds / 86400;
    std::int64_t rest = time.seconds % 86400;
    // Division truncates toward zero, so times before 1970 need a step back: -1 gives days = 0 and
    // rest = -1, corrected to day -1 and rest 86399, which is 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        days -= 1;
    }
    const year_month_day date{sys_days{std::chrono::days{days}}};
    const std::uint32_t nanos = time.in_leap_second() ? time.nanos - 1'000'000'000 : time.nanos;
    const int year_value = static_cast<int>(date.year());
    // Python datetimes cover just these years; checking first gives an error that shows the time.
    if (year_value < 1 || year_value > 9999) {
        raise_value_error("date-time " + models::format_rfc3339(time) + " is outside the years 1 to 9999");
    }
    // `rest` splits into the clock: 3661 gives hour 1, minute 61 % 60 = 1, second 1. Nanoseconds
    // below a microsecond are cut off, so 1999 becomes 1 microsecond.
    PyObject* result = PyDateTimeAPI->DateTime_FromDateAndTimeAndFold(
        year_value, static_cast<int>(static_cast<unsigned>(date.month())),
        static_cast<int>(static_cast<unsigned>(date.day())), static_cast<int>(rest / 3600),
        static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60), static_cast<int>(nanos / 1000), utc().ptr(),
        time.in_leap_second() ? 1 : 0, PyDateTimeAPI->DateTimeType);
    if (result == nullptr) raise_current();
    return nb::steal(result);
}

std::map<std::string, std::string> to_text_map(nb::handle value) {
    if (!PyDict_Check(value.ptr())) raise_cannot_convert(value, "PyDict");
    std::map<std::string, std::string> out;
    PyObject* key = nullptr;
    PyObject* item = nullptr;
    Py_ssize_t position = 0;
    // `key` and `item` are borrowed from the dict, which must not be changed during the walk. The
    // resulting map is ordered by key, not by insertion.
    while (PyDict_Next(value.ptr(), &position, &key, &item)) {
        std::string k = to_text(key);
        out.insert_or_assign(std::move(k), to_text(item));
    }
    return out;
}

nb::object from_text_map(const std::map<std::string, std::string>& map) {
    nb::dict out;
    for (const auto& [key, item] : map) out[nb::str(key.data(), key.size())] = nb::str(item.data(), item.size());
    return out;
}

std::vector<std::string> to_text_list(nb::handle value) {
    // A str is itself a sequence, so without this check "abc" would be read as the list 'a', 'b',
    // 'c'.
    if (PyUnicode_Check(value.ptr())) raise_type_error("Can't extract `str` to `Vec`");
    if (!PySequence_Check(value.ptr())) raise_cannot_convert(value, "Sequence");
    Py_ssize_t size = PySequence_Size(value.ptr());
    // An object can pass the sequence check and still have no usable length; the size is then -1
    // with an error pending.
    if (size < 0) raise_current();
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(size));
    for (Py_ssize_t i = 0; i < size; ++i) {
        // Gives a new reference, which `steal` takes over. A sequence that shrinks during the loop
        // raises here.
        nb::object item = nb::steal(PySequence_GetItem(value.ptr(), i));
        if (!item.is_valid()) raise_current();
        out.push_back(to_text(item));
    }
    return out;
}

nb::object from_text_list(const std::vector<std::string>& list) {
    nb::list out;
    // Passing the size keeps embedded NUL characters, matching what `to_text` reads.
    for (const auto& item : list) out.append(nb::str(item.data(), item.size()));
    return out;
}

}  // namespace bindings::python::support
