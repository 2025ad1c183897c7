// The load of a drying cell's water on its bed, cell by cell: where the
// bed is free it takes the load as a deposit, (1 - n) rho_s dzb = morfac
// L / A, and the water keeps none; where a weir or tide gate holds the bed
// the water keeps the load; in a rubble mound the deposit fills the pores
// (the bed change over the porosity, as for any bed change there); a cell
// that stays wet or stays dry is left alone; before the morphology starts
// the fixed bed takes the load without moving.
#include "sediment/drying_deposit.hpp"

#include <gtest/gtest.h>

#include "bed_fixtures.hpp"
#include "structures/struct_state.hpp"

namespace qel::bedtest {
namespace {

// Five cells of 10 m x 10 m: 1 dries on a free bed, 2 dries at a weir, 3
// dries in a rubble mound of porosity 0.4, 4 stays wet, 5 stays dry. Each
// held h1 = 0.3 m of water of concentration 2 kg/m^3 (beta 1) at the end
// of the last step; the bed change of the step so far is 1e-4 m everywhere.
struct drying_row {
    bed_case c;
    struct_state st;
    drying_row(bool morph, float morfac)
        : c(testgrid::cart_grid({.nx = 5, .ny = 1, .dx = 10.0f, .dy = 10.0f, .defaults = true}), 1) {
        const std::size_t nt = static_cast<std::size_t>(c.g.ncells_total);
        c.sp.morph_now = morph;
        c.sp.morfac = morfac;
        c.sp.solid_frac = 1.0f - c.sp.porosity;
        c.fs.iwet1.assign(nt, 1);
        c.fs.iwet(1) = c.fs.iwet(2) = c.fs.iwet(3) = c.fs.iwet(5) = 0;
        c.fs.iwet1(5) = 0;
        c.fs.h1.assign(nt, 0.3f);
        c.ss.Ctk1.resize(nt, 1, 2.0f);
        c.ss.btk1.resize(nt, 1, 1.0f);
        c.ss.dry_load.resize(nt, 1, 0.0f);
        c.ss.dry_load(5, 1) = 7.0f;  // what cell 5 holds while dry
        c.ss.dzb.assign(nt, 1.0e-4f);
        st.wr.nweir = 1;
        st.wr.wr_ncell = {0, 1};
        st.wr.wr_cell.assign(1, 2);
        st.rm.nrubble = 1;
        st.rm.rm_ncell = {0, 1};
        st.rm.rm_cell.assign(1, 3);
        st.rm.rm_poros.assign(1, 0.4f);
    }
};

TEST(DryingDeposit, LoadOfADryingCellSettlesWhereTheBedIsFree) {
    struct row {
        const char* name;
        bool morph;
        float morfac;
    };
    for (const row r : {row{"morphology on", true, 1.0f}, row{"morphology accelerated 10 times", true, 10.0f},
                        row{"morphology not yet started", false, 10.0f}}) {
        SCOPED_TRACE(r.name);
        drying_row d(r.morph, r.morfac);
        bed_case& c = d.c;
        drying_load(c.g, flow_ctrl{}, c.fs, 1, c.ss);
        ASSERT_EQ(c.ss.drying_cells, (std::vector<int>{1, 2, 3}));
        const double L = 100.0 * 0.3 * 2.0;  // A h1 C1 / beta1, kg
        for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(c.ss.dry_load(i, 1), L) << i;

        const double settled = drying_deposit(c.g, c.sp, &d.st, c.ss);
        // rise of a free bed: morfac L / (A rho_s (1 - n))
        const double rise = r.morfac * L / (100.0 * c.sp.rhosed * (1.0 - c.sp.porosity));
        if (r.morph) {
            EXPECT_NEAR(settled, 2.0 * L, 1e-3);
            EXPECT_NEAR(c.ss.dzb(1), 1.0e-4 + rise, 1e-6 * rise);
            EXPECT_EQ(c.ss.dry_load(1, 1), 0.0f);
            // the weir holds its bed: the water keeps the load
            EXPECT_EQ(c.ss.dzb(2), 1.0e-4f);
            EXPECT_FLOAT_EQ(c.ss.dry_load(2, 1), L);
            // the mound's pores take it
            EXPECT_NEAR(c.ss.dzb(3), 1.0e-4 + rise / 0.4, 1e-6 * rise);
            EXPECT_EQ(c.ss.dry_load(3, 1), 0.0f);
        } else {
            EXPECT_NEAR(settled, 3.0 * L, 1e-3);
            for (int i = 1; i <= 3; ++i) {
                EXPECT_EQ(c.ss.dzb(i), 1.0e-4f) << i;
                EXPECT_EQ(c.ss.dry_load(i, 1), 0.0f) << i;
            }
        }
        // a cell that stays wet or stays dry is left alone
        EXPECT_EQ(c.ss.dzb(4), 1.0e-4f);
        EXPECT_EQ(c.ss.dzb(5), 1.0e-4f);
        EXPECT_EQ(c.ss.dry_load(5, 1), 7.0f);
        // the scratch of the deposit is left clear
        if (r.morph) {
            for (int i = 1; i <= c.g.ncells; ++i) EXPECT_EQ(c.ss.dep_z(i), 0.0f) << i;
        }
    }
}

}  // namespace
}  // namespace qel::bedtest
