#include "boundary/bnd_records.hpp"

namespace qel {

namespace {

// Grows the list by one zero record and returns it.
template <class R>
R& grow(int& count, vec1<R>& list) {
    ++count;
    list.resize(static_cast<std::size_t>(count), R{});
    return list(count);
}

}  // namespace

void bnd_flux_add(bnd_state& bs) {
    bnd_flux& r = grow(bs.nqstr, bs.qstr);
    r.qmode = 2;
    r.icurve = 1;
    r.convcoef = 0.667f;
    r.qangle = bnd_unset;
    r.qangle_card = bnd_unset;
    r.torder = 1;
}

void bnd_tide_add(bnd_state& bs) {
    bnd_tide& r = grow(bs.ntidestr, bs.tidestr);
    r.nodalcor = true;
    r.incang = bnd_unset;
    r.incang_card = bnd_unset;
    r.wsecor = true;
}

void bnd_wse_add(bnd_state& bs) {
    bnd_wse& r = grow(bs.nhstr, bs.hstr);
    r.icurve = 1;
    r.torder = 2;
    r.wsecor = true;
}

void bnd_mwse_add(bnd_state& bs) {
    bnd_mwse& r = grow(bs.nmhstr, bs.mhstr);
    r.icurve = 1;
    r.torder = 2;
}

void bnd_mwsevel_add(bnd_state& bs) {
    bnd_mwsevel& r = grow(bs.nmhvstr, bs.mhvstr);
    r.icurve = 1;
    r.ivcurve = 1;
    r.torder = 2;
    r.vtorder = 2;
}

void bnd_xshore_add(bnd_state& bs) {
    grow(bs.nxshstr, bs.xshstr);
}

void bnd_nestwse_add(bnd_state& bs) {
    bnd_nestwse& r = grow(bs.nnesthstr, bs.nesthstr);
    r.torder = 1;
}

void bnd_nestwsevel_add(bnd_state& bs) {
    bnd_nestwsevel& r = grow(bs.nnesthvstr, bs.nesthvstr);
    r.torder = 1;
    r.vtorder = 1;
}

void bnd_tdbwse_add(bnd_state& bs) {
    bnd_tdbwse& r = grow(bs.ntdbhstr, bs.tdbhstr);
    r.wsecor = true;
    r.tdbproj = proj_record{};
    proj_defaults(r.tdbproj);
}

void bnd_tdbwsevel_add(bnd_state& bs) {
    bnd_tdbwsevel& r = grow(bs.ntdbhvstr, bs.tdbhvstr);
    r.tdbproj = proj_record{};
    proj_defaults(r.tdbproj);
}

void parent_sim_add(bnd_state& bs) {
    parent_sim& r = grow(bs.nparsim, bs.parsim);
    r.porder = 1;
    r.pvorder = 1;
    r.pstartday = bnd_unset;
    r.pstarthrs = bnd_unset;
    r.pproj = proj_record{};
    proj_defaults(r.pproj);
}

}  // namespace qel
