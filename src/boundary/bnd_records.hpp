#pragma once
// Appending boundary records. Each append grows its list by exactly one
// record, leaves the records before it untouched (with the arrays they hold)
// and gives the new last record the start values of its kind, and returns it.
#include "boundary/bnd_kinds.hpp"

namespace qel {

// The start values of a new record of each kind.
void bnd_record_start(bnd_flux& r);
void bnd_record_start(bnd_tide& r);
void bnd_record_start(bnd_wse& r);
void bnd_record_start(bnd_mwse& r);
void bnd_record_start(bnd_mwsevel& r);
void bnd_record_start(bnd_xshore& r);
void bnd_record_start(bnd_nestwse& r);
void bnd_record_start(bnd_nestwsevel& r);
void bnd_record_start(bnd_tdbwse& r);
void bnd_record_start(bnd_tdbwsevel& r);

// Appends a record of the kind of R.
template <class R>
R& bnd_add(bnd_state& bs) {
    vec1<R>& list = bnd_list<R>(bs);
    list.resize(list.size() + 1, R{});
    R& r = list(bnd_count(list));
    bnd_record_start(r);
    return r;
}

inline bnd_flux& bnd_flux_add(bnd_state& bs) {
    return bnd_add<bnd_flux>(bs);
}
inline bnd_tide& bnd_tide_add(bnd_state& bs) {
    return bnd_add<bnd_tide>(bs);
}
inline bnd_wse& bnd_wse_add(bnd_state& bs) {
    return bnd_add<bnd_wse>(bs);
}
inline bnd_mwse& bnd_mwse_add(bnd_state& bs) {
    return bnd_add<bnd_mwse>(bs);
}
inline bnd_mwsevel& bnd_mwsevel_add(bnd_state& bs) {
    return bnd_add<bnd_mwsevel>(bs);
}
inline bnd_xshore& bnd_xshore_add(bnd_state& bs) {
    return bnd_add<bnd_xshore>(bs);
}
inline bnd_nestwse& bnd_nestwse_add(bnd_state& bs) {
    return bnd_add<bnd_nestwse>(bs);
}
inline bnd_nestwsevel& bnd_nestwsevel_add(bnd_state& bs) {
    return bnd_add<bnd_nestwsevel>(bs);
}
inline bnd_tdbwse& bnd_tdbwse_add(bnd_state& bs) {
    return bnd_add<bnd_tdbwse>(bs);
}
inline bnd_tdbwsevel& bnd_tdbwsevel_add(bnd_state& bs) {
    return bnd_add<bnd_tdbwsevel>(bs);
}

void parent_sim_add(bnd_state& bs);

}  // namespace qel
