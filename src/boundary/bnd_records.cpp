/*
 * Gives new boundary records their start values: bnd_add appends a value-initialised record, then
 * the overload for its type overwrites the fields named here, so the others keep what the
 * initialisation gave them.
 */
#include "boundary/bnd_records.hpp"

namespace qel {

void bnd_record_start(bnd_flux& r) {
    r.qmode = 2;
    r.icurve = 1;
    r.convcoef = 0.667f;
    r.qangle = bnd_unset;
    r.qangle_card = bnd_unset;
    r.torder = 1;
}

void bnd_record_start(bnd_tide& r) {
    r.nodalcor = true;
    r.incang = bnd_unset;
    r.incang_card = bnd_unset;
    r.wsecor = true;
}

void bnd_record_start(bnd_wse& r) {
    r.icurve = 1;
    r.torder = 2;
    r.wsecor = true;
}

void bnd_record_start(bnd_mwse& r) {
    r.icurve = 1;
    r.torder = 2;
}

void bnd_record_start(bnd_mwsevel& r) {
    r.icurve = 1;
    r.ivcurve = 1;
    r.torder = 2;
    r.vtorder = 2;
}

// Empty, yet needed: bnd_add calls the overload for whatever record type it appends.
void bnd_record_start(bnd_xshore&) {}

void bnd_record_start(bnd_nestwse& r) {
    r.torder = 1;
}

void bnd_record_start(bnd_nestwsevel& r) {
    r.torder = 1;
    r.vtorder = 1;
}

void bnd_record_start(bnd_tdbwse& r) {
    r.wsecor = true;
    r.tdbproj = proj_record{};
    proj_defaults(r.tdbproj);
}

void bnd_record_start(bnd_tdbwsevel& r) {
    r.tdbproj = proj_record{};
    proj_defaults(r.tdbproj);
}

void parent_sim_add(bnd_state& bs) {
    ++bs.nparsim;
    // The count goes up first because it serves as the new size and as the 1-based index of the
    // new last record.
    bs.parsim.resize(static_cast<std::size_t>(bs.nparsim), parent_sim{});
    parent_sim& r = bs.parsim(bs.nparsim);
    r.porder = 1;
    r.pvorder = 1;
    r.pstartday = bnd_unset;
    r.pstarthrs = bnd_unset;
    r.pproj = proj_record{};
    proj_defaults(r.pproj);
}

}  // namespace qel
