// The figure gate: a finite number passes, and anything else, of either sign, is refused naming the figure; every
// figure of an exchange's record is held to it, wherever the record holds it (a member, an optional, a list, a
// variant, a nested record, a text it keeps a figure in), and any other text is no figure.

#include "zq_core/domain/record_figures.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/json/json.h"
#include "zq_core/utils/lenient_number.h"

namespace record_figures_gate_test {

struct Leg {
    double price = 1.0;
};

struct VenueOrder {
    std::string id = "1";
    double qty = 1.0;
    std::optional<double> avg_price;
    std::vector<Leg> legs{Leg{}, Leg{}};
    std::variant<std::string, double> fee = 0.5;
    std::string note = "inf";        // a text is no figure, whatever it reads as
    std::string stop_price = "0.5";  // a figure the venue sends as text
    double unread = 0.0;             // never read: no figure of the record
};

}  // namespace record_figures_gate_test

template <>
struct platform::json::Describe<record_figures_gate_test::Leg> {
    using T = record_figures_gate_test::Leg;
    static constexpr auto description = record<T>("Leg", field(&T::price, "price"));
};

template <>
struct platform::json::Describe<record_figures_gate_test::VenueOrder> {
    using T = record_figures_gate_test::VenueOrder;
    static constexpr auto description = record<T>(
        "VenueOrder", field(&T::id, "id"), field(&T::qty, "qty"), field(&T::avg_price, "avgPrice"),
        field(&T::legs, "legs"), field(&T::fee, "fee").skip_write(), field(&T::note, "note"),
        field(&T::stop_price, "stopPrice").with<zq_core::utils::FigureText>(), field(&T::unread, "unread").skip_read());
};

namespace record_figures_gate_test {
namespace {

using zq_core::domain::unreadable_figure;
using zq_core::domain::unreadable_venue_figure;

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::numeric_limits<double>::quiet_NaN();

TEST(FigureGate, AFiniteNumberPassesAndAnythingElseIsNamed) {
    for (double finite :
         {0.0, -0.0, 1e-320, -1e308, std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest()}) {
        EXPECT_EQ(unreadable_figure("price", finite), std::nullopt) << finite;
    }
    EXPECT_EQ(unreadable_figure("price", kNan), "its price is not a number (NaN)");
    EXPECT_EQ(unreadable_figure("price", -kNan), "its price is not a number (NaN)");
    EXPECT_EQ(unreadable_figure("price", kInf), "its price is not a finite number (inf)");
    EXPECT_EQ(unreadable_figure("price", -kInf), "its price is not a finite number (-inf)");
}

TEST(FigureGate, EveryFigureOfAVenueRecordIsHeldToItWhereverTheRecordHoldsIt) {
    struct Case {
        const char* name;
        void (*spoil)(VenueOrder&);
        std::optional<std::string> refusal;
    };
    const std::vector<Case> cases = {
        {"every figure finite", [](VenueOrder&) {}, std::nullopt},
        {"a member", [](VenueOrder& o) { o.qty = -kInf; }, "its qty is not a finite number (-inf)"},
        {"an optional", [](VenueOrder& o) { o.avg_price = kNan; }, "its avgPrice is not a number (NaN)"},
        {"an absent optional", [](VenueOrder& o) { o.avg_price.reset(); }, std::nullopt},
        {"a nested record in a list", [](VenueOrder& o) { o.legs[1].price = kInf; },
         "its legs.price is not a finite number (inf)"},
        {"a variant holding a figure", [](VenueOrder& o) { o.fee = -kInf; }, "its fee is not a finite number (-inf)"},
        {"a variant holding a text", [](VenueOrder& o) { o.fee = std::string("-inf"); }, std::nullopt},
        {"a figure kept as text", [](VenueOrder& o) { o.stop_price = "-inf"; },
         "its stopPrice is not a finite number (-inf)"},
        {"a figure kept as text beyond the range", [](VenueOrder& o) { o.stop_price = "1e400"; },
         "its stopPrice is not a finite number (inf)"},
        {"a figure kept as text, NaN", [](VenueOrder& o) { o.stop_price = "NaN"; },
         "its stopPrice is not a number (NaN)"},
        {"a figure kept as text the answer left out", [](VenueOrder& o) { o.stop_price.clear(); }, std::nullopt},
        {"a member reading never fills", [](VenueOrder& o) { o.unread = kNan; }, std::nullopt},
        {"the first of two, in the record's order",
         [](VenueOrder& o) {
             o.legs[0].price = kNan;
             o.qty = kInf;
         },
         "its qty is not a finite number (inf)"},
    };
    for (const Case& c : cases) {
        VenueOrder order;
        c.spoil(order);
        EXPECT_EQ(unreadable_venue_figure(order), c.refusal) << c.name;
    }
}

}  // namespace
}  // namespace record_figures_gate_test
