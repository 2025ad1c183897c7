// Spectra a wave run hands on, through the program. The nested (NEST) and
// observation (OBSE) spectra of a parent hold what it computed: nothing above
// the frequency band it computed, and they integrate, with the central bin
// widths of the file's frequency list, to the parent's height at their
// cells; a child that reads them keeps that height, with h 0 too, and the
// warning of a turn quotes it. An incident spectrum on a frequency list of
// uneven spacing keeps its energy through the frequency reduction. The nest
// record gives the wind direction in degrees whatever drives the waves.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace qel::runtest {
namespace {

constexpr int ND = 35;
constexpr double pi = 3.14159265358979;

// Central bin widths of a frequency list: (f(k+1) - f(k-1))/2, the end bins
// taking their neighbour's.
std::vector<double> central_widths(const std::vector<double>& f) {
    const std::size_t n = f.size();
    std::vector<double> df(n);
    for (std::size_t k = 1; k + 1 < n; ++k) df[k] = (f[k + 1] - f[k - 1]) / 2.0;
    df[0] = df[1];
    df[n - 1] = df[n - 2];
    return df;
}

// JONSWAP shape (gamma 3.3) of peak fp, unnormalised.
double jonswap(double f, double fp) {
    const double s = f <= fp ? 0.07 : 0.09;
    const double r = std::exp(-(f - fp) * (f - fp) / (2.0 * s * s * fp * fp));
    return std::pow(f, -5.0) * std::exp(-1.25 * std::pow(fp / f, 4.0)) * std::pow(3.3, r);
}

struct incident {
    std::vector<double> freqs;
    std::vector<double> shape;  // 1-D shape per frequency
    double hs = 1.0;            // 4 sqrt(E) of the spectrum written, central widths
    int spread = 10;            // cos^spread about the i axis
    std::string wind = "0 0";   // record wind speed and direction
};

incident jonswap_on(std::vector<double> f, double hs = 1.0, int spread = 10) {
    incident c;
    for (const double x : f) c.shape.push_back(jonswap(x, 0.1));
    c.freqs = std::move(f);
    c.hs = hs;
    c.spread = spread;
    return c;
}

std::vector<double> uniform(double f0, double step, int n) {
    std::vector<double> f;
    for (int k = 0; k < n; ++k) f.push_back(std::round((f0 + step * k) * 1e5) / 1e5);
    return f;
}

// The spectrum file of one record whose densities integrate to c.hs.
std::string spectrum_text(const incident& c) {
    const double dth = pi / (ND + 1);
    std::vector<double> w(ND);
    double wsum = 0.0;
    for (int m = 1; m <= ND; ++m) {
        const double cs = std::cos(m * dth - pi / 2.0);
        w[static_cast<std::size_t>(m - 1)] = cs > 0.0 ? std::pow(cs, c.spread) : 0.0;
        wsum += w[static_cast<std::size_t>(m - 1)];
    }
    const auto df = central_widths(c.freqs);
    double e = 0.0;
    for (std::size_t k = 0; k < c.freqs.size(); ++k) e += c.shape[k] * df[k];
    const double scale = (c.hs / 4.0) * (c.hs / 4.0) / (e * wsum * dth);
    std::ostringstream t;
    t.precision(7);
    t << c.freqs.size() << ' ' << ND << '\n';
    for (std::size_t k = 0; k < c.freqs.size(); ++k) t << c.freqs[k] << (k + 1 < c.freqs.size() ? ' ' : '\n');
    t << "1 " << c.wind << " 0.1 0\n";
    for (std::size_t k = 0; k < c.freqs.size(); ++k)
        for (int m = 0; m < ND; ++m)
            t << scale * c.shape[k] * w[static_cast<std::size_t>(m)] << (m + 1 < ND ? ' ' : '\n');
    return t.str();
}

// One spectrum of a written spectrum file: its header's values and its
// height 4 sqrt(dtheta sum S df) with the file's central widths.
struct written {
    std::vector<double> head;
    std::vector<double> rows;  // nf x nd
    double hs = 0.0;
};

struct spectra_file {
    std::vector<double> freqs;
    int nd = 0;
    std::vector<written> spectra;
};

spectra_file read_spectra(const std::vector<std::string>& lines) {
    spectra_file s;
    std::size_t l = 0;
    std::istringstream first(lines.at(l++));
    int nf = 0;
    first >> nf >> s.nd;
    while (static_cast<int>(s.freqs.size()) < nf) {
        std::istringstream in(lines.at(l++));
        for (double v; in >> v;) s.freqs.push_back(v);
    }
    const auto df = central_widths(s.freqs);
    const double dth = pi / (s.nd + 1);
    while (l < lines.size()) {
        if (lines[l].find_first_not_of(' ') == std::string::npos) {
            ++l;
            continue;
        }
        written w;
        std::istringstream head(lines[l++]);
        for (double v; head >> v;) w.head.push_back(v);
        while (w.rows.size() < static_cast<std::size_t>(nf * s.nd)) {
            std::istringstream in(lines.at(l++));
            for (double v; in >> v;) w.rows.push_back(v);
        }
        double e = 0.0;
        for (int m = 0; m < nf; ++m)
            for (int q = 0; q < s.nd; ++q)
                e += w.rows[static_cast<std::size_t>(m * s.nd + q)] * df[static_cast<std::size_t>(m)];
        w.hs = 4.0 * std::sqrt(e * dth);
        s.spectra.push_back(std::move(w));
    }
    return s;
}

class WaveNestSpectra : public program_fixture {
protected:
    WaveNestSpectra() : program_fixture("qel_wave_nest_spectra_") {}

    // A flat grid of 30 x 10 cells of 50 m, 10 m deep, at azimuth 0 with
    // its origin at (0, 0); observation cell (10, 5) and nest points (1, 5)
    // and (10, 5); `iprp` drives the waves.
    void write_parent(const incident& c, int iprp = 1) {
        write("case.sim",
              "QEL       0.0 0.0 0.0\nOPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\nOBSE  case.obs\n"
              "NEST  case.nst\n");
        write("case.opt",
              std::to_string(iprp) +
                  " 0 1 0 1 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 1 0 0 1 0 0\n10 5\n2\n1 5\n10 5\n");
        write("case.dep", "30 10 50.0\n" + value_rows(10, 30, "10"));
        write("case.spc", spectrum_text(c));
    }
    // A child grid of 10 x 6 cells of 20 m, 10 m deep, at azimuth `az`,
    // reading `nest` as its nested spectrum file.
    void write_child(const std::string& nest, const std::string& az) {
        write("child.sim",
              "QEL       475.0 200.0 " + az + "\nOPTS  child.opt\nDEP   child.dep\nSPEC  child.spc\n");
        write("child.opt", "1 0 1 0 0 1 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 1 0 0 1 0 0\n0\n");
        write("child.dep", "10 6 20.0\n" + value_rows(6, 10, "10"));
        write("child.spc", nest);
    }
    // The number after `label` on the first line of the log that starts with it.
    double logged(const std::string& label) const {
        for (const std::string& l : lines("QEL_DIAG.txt"))
            if (l.starts_with(label)) return std::stod(l.substr(label.size()));
        ADD_FAILURE() << "no line " << label;
        return 1e30;
    }
    std::string log_line(const std::string& start) const {
        for (const std::string& l : lines("QEL_DIAG.txt"))
            if (l.starts_with(start)) return l;
        return "";
    }
};

// The parent's spectra and heights: the nest points' and the observation
// cell's written spectra integrate to the heights their records give.
TEST_F(WaveNestSpectra, NestAndObservationSpectraIntegrateToTheParentsHeight) {
    incident band;  // energy at 0.08 to 0.12 Hz of a list to 0.2 Hz, none given above
    band.freqs = uniform(0.08, 0.02, 7);
    band.shape = {1.0, 3.0, 1.5, 0.0, 0.0, 0.0, 0.0};
    incident windy = jonswap_on(uniform(0.04, 0.01, 30));
    windy.wind = "5 10";
    struct parent_case {
        const char* what;
        incident spectrum;
        int iprp;
    } cases[] = {
        {"a band computed below the list's end", band, 1},
        {"JONSWAP on a list to 0.40 Hz", jonswap_on(uniform(0.05, 0.01, 36)), 1},
        {"a broad sea in the fast mode, bins merged", jonswap_on(uniform(0.04, 0.01, 30), 1.0, 2), -1},
        {"a wind of 5 m/s, bins merged and one added", windy, 0},
    };
    for (const auto& c : cases) {
        clear();
        write_parent(c.spectrum, c.iprp);
        ASSERT_EQ(run("case.sim"), 0) << c.what;
        const spectra_file nest = read_spectra(lines("case.nst"));
        ASSERT_EQ(nest.spectra.size(), 2u) << c.what;
        for (const written& w : nest.spectra) {
            const double h = w.head.back();  // the parent's height at the point
            ASSERT_GT(h, 0.5) << c.what;
            EXPECT_NEAR(w.hs, h, 0.01 * h) << c.what << " nest point at x " << w.head[5];
        }
        const spectra_file obs = read_spectra(lines("case.obs"));
        ASSERT_EQ(obs.spectra.size(), 1u) << c.what;
        EXPECT_NEAR(obs.spectra[0].hs, obs.spectra[0].head.back(), 0.01 * obs.spectra[0].head.back())
            << c.what;
    }
}

// The band computed ends at 0.12 Hz (the log says which frequencies the
// parent kept): the rows at 0.14 to 0.2 Hz hold nothing.
TEST_F(WaveNestSpectra, NothingIsWrittenAboveTheBandComputed) {
    incident band;
    band.freqs = uniform(0.08, 0.02, 7);
    band.shape = {1.0, 3.0, 1.5, 0.0, 0.0, 0.0, 0.0};
    write_parent(band);
    ASSERT_EQ(run("case.sim"), 0);
    ASSERT_EQ(log_line("Write frequency bin ="), "Write frequency bin = 0.08 0.1 0.12");
    for (const std::string file : {"case.nst", "case.obs"}) {
        const spectra_file s = read_spectra(lines(file));
        for (const written& w : s.spectra) {
            double kept = 0.0, above = 0.0;  // 0.08 to 0.12 Hz, 0.14 to 0.2 Hz
            for (int m = 0; m < 7; ++m)
                for (int q = 0; q < ND; ++q)
                    (m < 3 ? kept : above) += w.rows[static_cast<std::size_t>(m * ND + q)];
            EXPECT_EQ(above, 0.0) << file;
            EXPECT_GT(kept, 0.0) << file;
        }
    }
}

// A child reading the parent's nest file starts at the parent's height:
// scaled to the h of its headers, or with h 0 from the spectra's own
// energy; turned by 41.3 deg its log gives the turn as applied (-8.26 bins)
// and its warning quotes the parent's height as the height before the turn.
TEST_F(WaveNestSpectra, AChildStartsAtTheParentsHeight) {
    write_parent(jonswap_on(uniform(0.05, 0.01, 36), 1.0, 2));
    ASSERT_EQ(run("case.sim"), 0);
    const auto nest_lines = lines("case.nst");
    const spectra_file nest = read_spectra(nest_lines);
    const double h = nest.spectra[1].head.back();  // nest point (10, 5), where the child starts
    // the nest file with only the second point, its h as written or 0
    auto child_file = [&](bool h_zero) {
        std::ostringstream t;
        t << nest.freqs.size() << ' ' << ND << " 1 0.0\n";
        for (std::size_t k = 0; k < nest.freqs.size(); ++k)
            t << nest.freqs[k] << (k + 1 < nest.freqs.size() ? ' ' : '\n');
        const written& w = nest.spectra[1];
        for (std::size_t v = 0; v + 1 < w.head.size(); ++v) t << w.head[v] << ' ';
        t << (h_zero ? 0.0 : w.head.back()) << '\n';
        for (std::size_t v = 0; v < w.rows.size(); ++v) t << w.rows[v] << ((v + 1) % ND ? ' ' : '\n');
        return t.str();
    };
    for (const bool h_zero : {false, true}) {
        write_child(child_file(h_zero), "0.0");
        ASSERT_EQ(run("child.sim"), 0);
        EXPECT_NEAR(logged("Original 4*sqrt(E) :"), h, 0.01 * h) << "h zero " << h_zero;
    }
    write_child(child_file(true), "41.3");
    ASSERT_EQ(run("child.sim"), 0);
    EXPECT_EQ(log_line("Child Grid total rotation bin(s) ="), "Child Grid total rotation bin(s) = -8.26");
    const std::string lost = log_line("  That energy is left out: 4*sqrt(E) falls from ");
    ASSERT_FALSE(lost.empty());
    const double before =
        std::stod(lost.substr(std::string("  That energy is left out: 4*sqrt(E) falls from ").size()));
    EXPECT_NEAR(before, h, 0.01 * h) << lost;
}

// Frequency lists of uneven spacing: the spectrum's height, 1.0 m with the
// list's central widths, is the one the solve starts from ("Check") and the
// one the first column carries (nest point (1, 5)), within 1 %.
TEST_F(WaveNestSpectra, AFrequencyListOfUnevenSpacingKeepsItsEnergy) {
    incident steps;  // the tail cut where the spacing widens
    steps.freqs = {0.08, 0.1, 0.12, 0.2, 0.3, 0.4};
    steps.shape = {1.0, 3.0, 1.5, 0.1, 0.0, 0.0};
    std::vector<double> fine_mid = uniform(0.04, 0.01, 7);  // 0.04..0.1, 0.105..0.2, 0.22..0.3
    for (const double f : uniform(0.105, 0.005, 20)) fine_mid.push_back(f);
    for (const double f : uniform(0.22, 0.02, 5)) fine_mid.push_back(f);
    std::vector<double> widening = uniform(0.05, 0.005, 11);  // 0.05..0.1, 0.11..0.2, 0.22..0.3
    for (const double f : uniform(0.11, 0.01, 10)) widening.push_back(f);
    for (const double f : uniform(0.22, 0.02, 5)) widening.push_back(f);
    const struct {
        const char* what;
        incident spectrum;
    } cases[] = {
        {"0.08 0.1 0.12 0.2 0.3 0.4", steps},
        {"finer about the peak, bins merged", jonswap_on(fine_mid)},
        {"widening, 0.05 to 0.3 Hz", jonswap_on(widening)},
        {"geometric", jonswap_on([] {
             std::vector<double> f;
             for (int k = 0; k < 30; ++k) f.push_back(std::round(0.04 * std::pow(1.07, k) * 1e5) / 1e5);
             return f;
         }())},
    };
    for (const auto& c : cases) {
        clear();
        write_parent(c.spectrum);
        ASSERT_EQ(run("case.sim"), 0) << c.what;
        EXPECT_NEAR(logged("Original 4*sqrt(E) :"), 1.0, 0.001) << c.what;
        EXPECT_NEAR(logged("Check 4*sqrt(E) ="), 1.0, 0.01) << c.what;
        const spectra_file nest = read_spectra(lines("case.nst"));
        EXPECT_NEAR(nest.spectra.at(0).head.back(), 1.0, 0.01) << c.what << ": the first column";
    }
}

// The nest record's wind direction is in degrees with the incident spectrum
// alone driving the waves (iprp 1, its wind speed 0) as with the wind on.
TEST_F(WaveNestSpectra, TheNestRecordGivesTheWindDirectionInDegrees) {
    for (const int iprp : {0, 1}) {
        clear();
        incident c = jonswap_on(uniform(0.05, 0.01, 36));
        c.wind = "5 30";
        write_parent(c, iprp);
        ASSERT_EQ(run("case.sim"), 0) << iprp;
        const spectra_file nest = read_spectra(lines("case.nst"));
        for (const written& w : nest.spectra) {
            EXPECT_EQ(w.head.at(1), iprp == 1 ? 0.0 : 5.0) << iprp;
            EXPECT_EQ(w.head.at(2), 30.0) << iprp;
        }
    }
}

}  // namespace
}  // namespace qel::runtest
