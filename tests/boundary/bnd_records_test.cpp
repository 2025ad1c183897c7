/*
 * Checks the starting state of the boundary records: what a reset leaves, which values a new
 * record holds and whether growth disturbs older records. An add function appends one record to
 * the list of its kind, and the tests read it back by its place, counted from 1. Kinds do not
 * share one set of starting values, so they are checked kind by kind.
 */
#include "boundary/bnd_records.hpp"

#include <gtest/gtest.h>

#include "boundary/boundary_cards.hpp"

namespace qel {
namespace {

TEST(BoundaryRecords, DefaultsLeaveNoRecordsAndBothOldCardFlagsOff) {
    bnd_state bs;
    // The state is dirtied first, with a record, a damping value and a flag, so the zeros below
    // come from bnd_default and not from construction.
    bnd_flux_add(bs);
    bs.veldamp = 5.0f;
    bs.tide_first = true;
    bnd_default(bs);
    EXPECT_EQ(bs.veldamp, 0.0f);
    EXPECT_FALSE(bs.tide_first);
    EXPECT_FALSE(bs.tide_pending);
    for (int n :
         {bs.nbndstr, bnd_count(bs.qstr), bnd_count(bs.tidestr), bnd_count(bs.hstr), bnd_count(bs.mhstr),
          bnd_count(bs.mhvstr), bnd_count(bs.xshstr), bs.nparsim, bnd_count(bs.nesthstr),
          bnd_count(bs.nesthvstr), bnd_count(bs.tdbhstr), bnd_count(bs.tdbhvstr)})
        EXPECT_EQ(n, 0);
    EXPECT_TRUE(bs.qstr.empty());
}

TEST(BoundaryRecords, AppendedRecordsStartWithTheirKindsValues) {
    bnd_state bs;
    bnd_flux_add(bs);
    const bnd_flux& q = bs.qstr(1);
    EXPECT_EQ(q.qmode, 2);
    EXPECT_FLOAT_EQ(q.convcoef, 0.667f);
    EXPECT_EQ(q.qangle, -999.0f);
    EXPECT_EQ(q.torder, 1);
    EXPECT_EQ(q.icurve, 1);
    bnd_wse_add(bs);
    // A single level starts with order 2, while the flux above and the nested strings below start
    // with 1.
    EXPECT_EQ(bs.hstr(1).torder, 2);
    EXPECT_TRUE(bs.hstr(1).wsecor);
    bnd_tide_add(bs);
    EXPECT_TRUE(bs.tidestr(1).nodalcor);
    EXPECT_TRUE(bs.tidestr(1).wsecor);
    EXPECT_EQ(bs.tidestr(1).incang, -999.0f);
    bnd_mwsevel_add(bs);
    EXPECT_EQ(bs.mhvstr(1).torder, 2);
    EXPECT_EQ(bs.mhvstr(1).vtorder, 2);
    EXPECT_EQ(bs.mhvstr(1).ivcurve, 1);
    bnd_xshore_add(bs);
    const bnd_xshore& x = bs.xshstr(1);
    EXPECT_EQ(x.idcs, 0);
    EXPECT_EQ(x.strtype, 0);
    EXPECT_TRUE(x.bidfile.empty());
    EXPECT_TRUE(x.bcells.empty());
    bnd_nestwsevel_add(bs);
    EXPECT_EQ(bs.nesthvstr(1).torder, 1);
    EXPECT_EQ(bs.nesthvstr(1).vtorder, 1);
    EXPECT_FALSE(bs.nesthvstr(1).wseout);
    bnd_tdbwse_add(bs);
    EXPECT_TRUE(bs.tdbhstr(1).wsecor);
    EXPECT_EQ(bs.tdbhstr(1).nconst, 0);
    EXPECT_TRUE(bs.tdbhstr(1).tdbcname.empty());
    EXPECT_EQ(bs.tdbhstr(1).tdbproj.hdatum, 2);
    parent_sim_add(bs);
    const parent_sim& p = bs.parsim(1);
    EXPECT_EQ(p.porder, 1);
    EXPECT_EQ(p.pvorder, 1);
    EXPECT_FALSE(p.pvel);
    EXPECT_EQ(p.pstartday, -999.0);
    EXPECT_EQ(p.pstarthrs, -999.0);
    EXPECT_TRUE(p.pgridfile.empty());
    EXPECT_EQ(p.pproj.hsystem, 22);
}

// Growing a list by one keeps every earlier record with the arrays it holds.
TEST(BoundaryRecords, TenthAppendKeepsTheFirstNineWithTheirArrays) {
    bnd_state bs;
    // Record i gets i values of 0.1 i, so record 3 holds three times 0.3: a lost, swapped or
    // shortened array shows up in its size or its value.
    for (int i = 1; i <= 9; ++i) {
        bnd_tide_add(bs);
        bnd_tide& r = bs.tidestr(i);
        r.idcs = i;
        r.nconst = i;
        r.tcamp = vec1<float>(static_cast<std::size_t>(i), 0.1f * static_cast<float>(i));
    }
    bnd_tide_add(bs);
    ASSERT_EQ(bnd_count(bs.tidestr), 10);
    ASSERT_EQ(bs.tidestr.size(), 10u);
    for (int i = 1; i <= 9; ++i) {
        EXPECT_EQ(bs.tidestr(i).idcs, i);
        ASSERT_EQ(bs.tidestr(i).tcamp.size(), static_cast<std::size_t>(i));
        EXPECT_FLOAT_EQ(bs.tidestr(i).tcamp(i), 0.1f * static_cast<float>(i));
    }
    // The new record must be fresh, not a copy of the ninth, which has nconst 9.
    EXPECT_EQ(bs.tidestr(10).nconst, 0);
    EXPECT_TRUE(bs.tidestr(10).nodalcor);
}

}  // namespace
}  // namespace qel
