#include "forcing/met_cards.hpp"

#include <string>

#include "control/card_readers.hpp"
#include "control/fixed_format.hpp"
#include "control/messages.hpp"

namespace qel {

namespace {

bool is_one_of(std::string_view name, std::initializer_list<std::string_view> names) {
    for (std::string_view n : names)
        if (name == n) return true;
    return false;
}

}  // namespace

void wind_default(met_state& ms) {
    ms = met_state{};
}

// The constant precipitation and evaporation rates are the meteorological
// cards read so far; they switch the precipitation source on.
bool wind_cards(std::string_view name, line_reader& cards, met_state& ms) {
    if (is_one_of(name,
                  {"RAIN_VALUE", "RAIN", "RAIN_CONSTANT", "PRECIPITATION_CONSTANT", "PRECIPITATION_VALUE"})) {
        card_read_real(cards, "m/hr", "m/hr", ms.rain_rate);
        ms.precip_on = true;
        return true;
    }
    if (is_one_of(name, {"EVAPORATION_VALUE", "EVAPORATION", "EVAPORATION_CONSTANT"})) {
        card_read_real(cards, "m/hr", "m/hr", ms.evap_rate);
        ms.precip_on = true;
        return true;
    }
    return false;
}

void wind_init(const grid_geom& /*g*/, met_state& /*ms*/) {}

void wind_summary(const met_state& ms) {
    if (!ms.precip_on) return;
    diag_print_lines({"", "Precipitation/Evaporation:      ON",
                      "  Precipitation:          " + format_f(ms.rain_rate, 10, 2) + " m/hr",
                      "  Evaporation:            " + format_f(ms.evap_rate, 10, 2) + " m/hr"});
}

}  // namespace qel
