#pragma once
// The boundary kinds as data: one row per kind naming its code, its record,
// the list of the boundary state holding its strings, its name and what its
// strings hold at their boundary faces; and the visitors through which every
// consumer of the boundary records loops.
//
// The visitors take the kinds in the order of the table (the order of their
// codes) and the strings of a kind in list order. That order is part of the
// model: where strings share cells the later one has the last word.
//
// A consumer gives the visitor one callable with an overload (or a generic
// branch) per record it treats differently, so adding a kind means adding a
// row here and the kind's own code (its record, its start values, its block
// filling and its overloads where it differs from the generic branches).
#include <cstddef>
#include <string_view>
#include <type_traits>

#include "boundary/bnd_state.hpp"

namespace qel {

// What the strings of a kind hold at their boundary faces: a flow through
// the faces (discharge, cross-shore balance), or a water level, with or
// without a velocity.
enum class bnd_holds { flow, level, level_velocity };

// A kind's name as a template argument.
template <std::size_t N>
struct bnd_kind_name {
    char text[N]{};
    constexpr bnd_kind_name(const char (&s)[N]) {
        for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
    }
};

template <bnd_kind K, class R, vec1<R> bnd_state::*List, bnd_kind_name Name, bnd_holds H>
struct bnd_kind_row {
    static constexpr bnd_kind kind = K;
    using record = R;
    static constexpr std::string_view name{Name.text};
    static constexpr bnd_holds holds = H;
    static constexpr bool level = H != bnd_holds::flow;
    static constexpr bool velocity = H == bnd_holds::level_velocity;
    static vec1<R>& list(bnd_state& bs) { return bs.*List; }
    static const vec1<R>& list(const bnd_state& bs) { return bs.*List; }
};

template <class... Rows>
struct bnd_kind_rows {};

// clang-format off
using bnd_kinds = bnd_kind_rows<
    //           code                  record          strings                name          holds
    bnd_kind_row<bnd_kind::flux,       bnd_flux,       &bnd_state::qstr,      "flux",       bnd_holds::flow>,
    bnd_kind_row<bnd_kind::tide,       bnd_tide,       &bnd_state::tidestr,   "tide",       bnd_holds::level>,
    bnd_kind_row<bnd_kind::wse,        bnd_wse,        &bnd_state::hstr,      "wse",        bnd_holds::level>,
    bnd_kind_row<bnd_kind::mwse,       bnd_mwse,       &bnd_state::mhstr,     "mwse",       bnd_holds::level>,
    bnd_kind_row<bnd_kind::mwsevel,    bnd_mwsevel,    &bnd_state::mhvstr,    "mwsevel",    bnd_holds::level_velocity>,
    bnd_kind_row<bnd_kind::xshore,     bnd_xshore,     &bnd_state::xshstr,    "xshore",     bnd_holds::flow>,
    bnd_kind_row<bnd_kind::nestwse,    bnd_nestwse,    &bnd_state::nesthstr,  "nestwse",    bnd_holds::level>,
    bnd_kind_row<bnd_kind::nestwsevel, bnd_nestwsevel, &bnd_state::nesthvstr, "nestwsevel", bnd_holds::level_velocity>,
    bnd_kind_row<bnd_kind::tdbwse,     bnd_tdbwse,     &bnd_state::tdbhstr,   "tdbwse",     bnd_holds::level>,
    bnd_kind_row<bnd_kind::tdbwsevel,  bnd_tdbwsevel,  &bnd_state::tdbhvstr,  "tdbwsevel",  bnd_holds::level_velocity>>;
// clang-format on

namespace bnd_kind_detail {

template <class R, class Rows>
struct row_of;
template <class R, class First, class... Rest>
struct row_of<R, bnd_kind_rows<First, Rest...>>
    : std::conditional_t<std::is_same_v<R, typename First::record>, std::type_identity<First>,
                         row_of<R, bnd_kind_rows<Rest...>>> {};

template <class F, class... Rows>
constexpr void each_row(bnd_kind_rows<Rows...>, F& f) {
    (f(Rows{}), ...);
}

// f(record, s) when f takes the string's place s in its list, else f(record).
template <class L, class F>
void each_in(L& list, F& f) {
    const int n = bnd_count(list);
    for (int s = 1; s <= n; ++s) {
        if constexpr (std::is_invocable_v<F&, decltype(list(s)), int>)
            f(list(s), s);
        else
            f(list(s));
    }
}

}  // namespace bnd_kind_detail

// The row of record type R, and its kind.
template <class R>
using bnd_row_of = typename bnd_kind_detail::row_of<std::remove_cvref_t<R>, bnd_kinds>::type;
template <class R>
inline constexpr bnd_kind bnd_kind_of = bnd_row_of<R>::kind;

// f(row) for every kind, in table order; row is a value of the kind's row
// type, whose members give its code, record, name and list.
template <class F>
constexpr void bnd_each_kind(F&& f) {
    bnd_kind_detail::each_row(bnd_kinds{}, f);
}

// f(row, list) for every kind with the list of its strings.
template <class State, class F>
void bnd_each_kind(State& bs, F&& f) {
    bnd_each_kind([&](auto row) { f(row, decltype(row)::list(bs)); });
}

// f(row) for the row of kind k; false when k is no kind of the table.
template <class F>
bool bnd_with_kind(bnd_kind k, F&& f) {
    bool found = false;
    bnd_each_kind([&](auto row) {
        if (!found && decltype(row)::kind == k) {
            found = true;
            f(row);
        }
    });
    return found;
}

// f(record) or f(record, s) for every string of every kind.
template <class State, class F>
void bnd_each_string(State& bs, F&& f) {
    bnd_each_kind([&](auto row) { bnd_kind_detail::each_in(decltype(row)::list(bs), f); });
}

// The same over the strings that hold a water level at their faces (with or
// without a velocity), and over those that hold a flow through them.
template <class State, class F>
void bnd_each_level_string(State& bs, F&& f) {
    bnd_each_kind([&](auto row) {
        if constexpr (decltype(row)::level) bnd_kind_detail::each_in(decltype(row)::list(bs), f);
    });
}
template <class State, class F>
void bnd_each_flow_string(State& bs, F&& f) {
    bnd_each_kind([&](auto row) {
        if constexpr (!decltype(row)::level) bnd_kind_detail::each_in(decltype(row)::list(bs), f);
    });
}

// Counts of strings: of every kind, of the kinds holding a level, of those
// holding a flow.
inline int bnd_nstrings(const bnd_state& bs) {
    int n = 0;
    bnd_each_kind(bs, [&](auto, const auto& list) { n += bnd_count(list); });
    return n;
}
inline int bnd_nlevel_strings(const bnd_state& bs) {
    int n = 0;
    bnd_each_kind(bs, [&](auto row, const auto& list) {
        if (decltype(row)::level) n += bnd_count(list);
    });
    return n;
}
inline int bnd_nflow_strings(const bnd_state& bs) {
    return bnd_nstrings(bs) - bnd_nlevel_strings(bs);
}

// The list of the strings of record type R.
template <class R>
vec1<R>& bnd_list(bnd_state& bs) {
    return bnd_row_of<R>::list(bs);
}
template <class R>
const vec1<R>& bnd_list(const bnd_state& bs) {
    return bnd_row_of<R>::list(bs);
}

// Overload set of callables, for visitors that treat kinds differently.
template <class... Fs>
struct bnd_overload : Fs... {
    using Fs::operator()...;
};
template <class... Fs>
bnd_overload(Fs...) -> bnd_overload<Fs...>;

}  // namespace qel
