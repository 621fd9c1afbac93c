// `DataSourceResult`: candles grouped by interval. Nothing in the system fills one, so `candles()` on the value
// `new()` returns always raises "No candles found".
#include <map>
#include <optional>
#include <vector>

#include "bindings/python/models/enum_classes.h"
#include "bindings/python/models/records.h"
#include "bindings/python/runtime/runtime_module.h"
#include "bindings/python/support/classes.h"
#include "bindings/python/support/signatures.h"

namespace bindings::python::runtime {

namespace nb = nanobind;

namespace {

// An absent map and an empty one differ: without a map `candles()` raises, while a map with no
// entries gives an empty dict.
struct DataSourceResult {
    std::optional<std::map<models::Interval, std::vector<models::Candle>>> candles;
};

const support::Call<> kNewResult{"DataSourceResult.new", {}, "kestrelon.runtime.DataSourceResult"};
const support::Call<> kCandles{
    "DataSourceResult.candles", {}, "dict[kestrelon.models.Interval, list[kestrelon.models.Candle]]"};

}  // namespace

void register_datasource_result(nb::module_& scope) {
    nb::class_<DataSourceResult> type(scope, "DataSourceResult", nb::is_final());
    support::apply_class_conventions(type);
    // Python code cannot build one by calling the class, since `__init__` takes whatever arguments
    // it is given and refuses; the static `new` is the way to get an instance.
    type.def(
        "__init__", [](DataSourceResult*, nb::args, nb::kwargs) { support::refuse_construction(); },
        nb::sig(support::kNoConstructorStub));
    support::def_static(
        type, kNewResult, [] { return DataSourceResult{}; }, "A new result that holds no candles.");
    support::def_method(
        type, kCandles,
        [](const DataSourceResult& self) {
            // This has to leave the lambda by throwing, because the loop below dereferences the
            // optional without another check.
            if (!self.candles) support::raise_exception("No candles found");
            nb::dict out;
            for (const auto& [interval, candles] : *self.candles) {
                nb::list list;
                // Each candle is copied and the copy handed to Python, so a caller that edits a
                // returned candle or list leaves the stored result as it was.
                for (const auto& candle : candles) list.append(nb::cast(models::Candle(candle)));
                out[models::enum_to_python(interval)] = list;
            }
            return out;
        },
        "The candles by interval; raises when the result holds none.");
}

}  // namespace bindings::python::runtime
