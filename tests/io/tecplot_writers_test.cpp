// Tecplot snapshot and history zones.
#include "io/tecplot_writers.hpp"

#include "output_fixture.hpp"

namespace qel::outtest {
namespace {

class Tecplot : public OutputTest {
protected:
    void SetUp() override {
        OutputTest::SetUp();
        for (vec1<float>* a : {&x_,  &y_,  &u_,  &v_,  &uv_, &h_,   &zb_,   &taub_, &vis_, &sal_,
                               &wx_, &wy_, &hs_, &tp_, &ob_, &ang_, &diss_, &tx_,   &ty_,  &pa_})
            a->assign(3, 1.0f);
        p_ = vec1<float>{9.81f, 0.0f, -9.81f};
        iwet_ = vec1<int>{1, 0, 1};
        sed_ = vec1<float>{0.25f, 0.5f};  // kept for the active cells only
        f_.n = 3;
        f_.x = &x_, f_.y = &y_, f_.u = &u_, f_.v = &v_, f_.uv = &uv_, f_.h = &h_, f_.p = &p_, f_.zb = &zb_;
        f_.taub = &taub_, f_.vis = &vis_, f_.iwet = &iwet_;
    }
    void all_options() {
        f_.sed_on = f_.sal_on = f_.waves_on = f_.wind_on = f_.pres_on = true;
        f_.sed = &sed_, f_.sal = &sal_, f_.wavestrx = &wx_, f_.wavestry = &wy_, f_.whgt = &hs_,
        f_.wper = &tp_;
        f_.worb = &ob_, f_.wang = &ang_, f_.wdiss = &diss_, f_.tauwindx = &tx_, f_.tauwindy = &ty_;
        f_.pressatm = &pa_;
    }
    // Lines after the "i =" line: the value blocks.
    static Lines blocks(const std::string& text) {
        std::istringstream in(text);
        Lines out;
        bool data = false;
        for (std::string l; std::getline(in, l);) {
            if (data) out.push_back(l);
            if (l.starts_with(" i =")) data = true;
        }
        return out;
    }
    vec1<float> x_, y_, u_, v_, uv_, h_, p_, zb_, taub_, vis_, sed_, sal_, wx_, wy_, hs_, tp_, ob_, ang_,
        diss_, tx_, ty_, pa_;
    vec1<int> iwet_;
    tecplot_fields f_;
};

TEST_F(Tecplot, SnapshotWithoutOptionsHasElevenBlocks) {
    const std::string file = path("run_tecplot.dat");
    write_tecplot_snap(file, f_);
    const Lines l = file_lines(file);
    ASSERT_GE(l.size(), 5u);
    EXPECT_EQ(Lines(l.begin(), l.begin() + 5),
              (Lines{" title= \"QEL2D Results\"", " variables = \"x\",\"y\",\"u\",\"v\",",
                     " \"uv\",\"h\",\"zs\",\"zb\",\"taub\",\"vis\",\"iwet\"", " zone f=block,", " i = 3"}));
    const Lines b = blocks(file_text(file));
    ASSERT_EQ(b.size(), 11u);
    EXPECT_EQ(b[6], " 1.0 0.0 -1.0");  // zs = p/g
    EXPECT_EQ(b[10], " 1 0 1");
}

TEST_F(Tecplot, EveryOptionAddsItsNamesAndBlocks) {
    all_options();
    const std::string snap = tecplot_zone_text(f_, false);
    const Lines l = text_lines(snap);
    ASSERT_GE(l.size(), 10u);
    EXPECT_EQ(Lines(l.begin() + 3, l.begin() + 8),
              (Lines{" ,\"sed\"", " ,\"sal\"",
                     " ,\"wavestrx\",\"wavestry\", \"waveh\",\"wavet\",\"waveob\",\"waveangle\",\"wavediss\"",
                     " ,\"tauwindx\",\"tauwindy\"", " ,\"pressatm\""}));
    const Lines b = blocks(snap);
    ASSERT_EQ(b.size(), 23u);
    EXPECT_EQ(b[11], " 0.25 0.5 -999.0");  // a field of the active cells only is completed
    // The history zone names the angle "wavangle" and carries the time.
    f_.timesecs = 5400.0f;
    const std::string hist = tecplot_zone_text(f_, true);
    EXPECT_NE(
        hist.find(
            "\n ,\"wavestrx\",\"wavestry\",  \"waveh\",\"wavet\",\"waveob\",\"wavangle\",\"wavediss\"\n"),
        std::string::npos);
    EXPECT_NE(hist.find("\n zone t=\" 1.5 \",    f=block,\n"), std::string::npos);
}

TEST_F(Tecplot, SnapshotHoldsTheLastStateAndHistoryEveryZone) {
    const std::string snap = path("run_tecplot.dat"), his = path("run_tecplot.his");
    text_file_appender hist = open_tecplot_history(his);
    for (int step : {0, 12, 24}) {
        f_.timesecs = 300.0f * static_cast<float>(step);
        u_(1) = static_cast<float>(step);
        write_tecplot_snap(snap, f_);
        write_tecplot_zone(hist, his, f_);
    }
    hist.close();
    EXPECT_EQ(blocks(file_text(snap))[2], " 24.0 1.0 1.0");
    int zones = 0;
    for (const std::string& l : file_lines(his)) zones += l.starts_with(" zone t=") ? 1 : 0;
    EXPECT_EQ(zones, 3);
    const std::string h = file_text(his);
    for (const char* z : {" zone t=\" 0.0 \",", " zone t=\" 1.0 \",", " zone t=\" 2.0 \","})
        EXPECT_NE(h.find(z), std::string::npos) << z;
    // Opening the history again starts it afresh.
    open_tecplot_history(his).close();
    EXPECT_TRUE(file_text(his).empty());
}

// A cell without water carries -999 in the fields of the water, as the
// model-data files write them, and "iwet" says it holds none; positions,
// bed and forcing fields keep their values. On a large grid (formatted in
// parallel chunks) the marker falls on the same cells.
TEST_F(Tecplot, CellsWithoutWaterCarryTheMarkerInTheFieldsOfTheWater) {
    all_options();
    const vec1<int> wet{1, 0, 1};  // cell 2: its level fell to the drying depth in the step
    iwet_ = vec1<int>{1, 1, 1};
    f_.wet = &wet;
    const Lines b = blocks(tecplot_zone_text(f_, false));
    ASSERT_EQ(b.size(), 23u);
    // x y u v uv h zs zb taub vis iwet sed sal wavestrx wavestry waveh wavet waveob waveangle wavediss
    // tauwindx tauwindy pressatm
    const std::vector<std::string> expect{
        " 1.0 1.0 1.0",    " 1.0 1.0 1.0",        " 1.0 -999.0 1.0", " 1.0 -999.0 1.0", " 1.0 -999.0 1.0",
        " 1.0 -999.0 1.0", " 1.0 -999.0 -1.0",    " 1.0 1.0 1.0",    " 1.0 -999.0 1.0", " 1.0 -999.0 1.0",
        " 1 0 1",          " 0.25 -999.0 -999.0", " 1.0 -999.0 1.0", " 1.0 -999.0 1.0", " 1.0 -999.0 1.0",
        " 1.0 -999.0 1.0", " 1.0 -999.0 1.0",     " 1.0 -999.0 1.0", " 1.0 -999.0 1.0", " 1.0 -999.0 1.0",
        " 1.0 1.0 1.0",    " 1.0 1.0 1.0",        " 1.0 1.0 1.0"};
    EXPECT_EQ(b, expect);

    const int n = 25003;
    vec1<float> ones(n, 1.0f), p(n, 9.81f);
    vec1<int> mark(n, 1);
    for (int i = 7; i <= n; i += 1000) mark(i) = 0;
    tecplot_fields f;
    f.n = n;
    f.x = f.y = f.u = f.v = f.uv = f.h = f.zb = f.taub = f.vis = &ones;
    f.p = &p;
    f.iwet = &mark;
    f.wet = &mark;
    const Lines big = blocks(tecplot_zone_text(f, false));
    const std::size_t per_block = (n + 9) / 10;
    ASSERT_EQ(big.size(), 11 * per_block);
    for (std::size_t blk = 0; blk < 11; ++blk) {
        std::vector<double> v;
        for (std::size_t k = blk * per_block; k < (blk + 1) * per_block; ++k) {
            std::istringstream in(big[k]);
            for (double x; in >> x;) v.push_back(x);
        }
        ASSERT_EQ(v.size(), static_cast<std::size_t>(n));
        // x, y and zb (blocks 0, 1, 7) and iwet (10) carry no marker
        const bool marked = blk != 0 && blk != 1 && blk != 7 && blk != 10;
        for (int i = 1; i <= n; ++i) {
            const double want = mark(i) == 1 ? 1.0 : marked ? -999.0 : blk == 10 ? 0.0 : 1.0;
            ASSERT_EQ(v[static_cast<std::size_t>(i - 1)], want) << "block " << blk << ", cell " << i;
        }
    }
}

// Large grids are formatted in parallel chunks: every value in its place,
// ten to a line, each block on lines of its own.
TEST_F(Tecplot, LargeZoneKeepsEveryValueInOrder) {
    const int n = 25003;
    vec1<float> big(n), ids(n);
    vec1<int> wet(n, 1);
    for (int i = 1; i <= n; ++i) big(i) = 0.5f * static_cast<float>(i), ids(i) = static_cast<float>(i);
    tecplot_fields f;
    f.n = n;
    f.x = f.y = f.u = f.v = f.uv = f.h = f.zb = f.taub = f.vis = &big;
    f.p = &ids;
    f.iwet = &wet;
    const Lines b = blocks(tecplot_zone_text(f, false));
    const std::size_t per_block = (n + 9) / 10;
    ASSERT_EQ(b.size(), 11 * per_block);
    std::vector<double> xs;
    for (std::size_t k = 0; k < per_block; ++k) {
        std::istringstream in(b[k]);
        for (double v; in >> v;) xs.push_back(v);
    }
    ASSERT_EQ(xs.size(), static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) ASSERT_EQ(xs[static_cast<std::size_t>(i - 1)], 0.5 * i);
    EXPECT_EQ(b[per_block - 1], " 12500.5 12501.0 12501.5");
    EXPECT_EQ(b[11 * per_block - 1], " 1 1 1");
}

}  // namespace
}  // namespace qel::outtest
