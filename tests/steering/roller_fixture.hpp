#pragma once
// A wave grid of square cells with uniform wave fields, the roller switched
// on and its fields allocated, and a fresh folder for the model-data file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "control/messages.hpp"
#include "steering/roller.hpp"
#include "steering/steer_records.hpp"

namespace qel::rollertest {

namespace fs = std::filesystem;

inline constexpr float hdry = 0.05f;
inline constexpr float rhow = 1025.0f;

// A fresh folder with the diagnostic log for each test, and no key wait
// after a fatal error.
class RollerFolder : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qel_roller_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        diag_set_file((dir_ / "QEL_DIAG.txt").string());
        diag_set_console_input(&no_keys_, false);
    }
    void TearDown() override {
        diag_set_console_input(nullptr, false);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    std::vector<std::string> log_lines() const {
        std::ifstream f(dir_ / "QEL_DIAG.txt");
        std::vector<std::string> lines;
        for (std::string l; std::getline(f, l);) lines.push_back(l);
        return lines;
    }
    std::string log_text() const {
        std::string text;
        for (const std::string& l : log_lines()) text += l + "\n";
        return text;
    }

    fs::path dir_;
    std::istringstream no_keys_;
};

class RollerCase : public RollerFolder {
protected:
    void SetUp() override {
        RollerFolder::SetUp();
        out_.kolf_file = (dir_ / "waves.h5").string();
        out_.out_reftime = 2455000.5;
    }

    // ni x nj cells of size d at total depth h: waves of height H along
    // (wx, wy), breaking dissipation dw, no current, no forcing.
    void grid(int ni, int nj, float d, float h, float H = 1.0f, float wx = 1.0f, float wy = 0.0f,
              float dw = 0.0f) {
        sc_.wave_ni = ni;
        sc_.wave_nj = nj;
        sc_.wave_ncells = ni * nj;
        wg_.xc_wg.assign(static_cast<std::size_t>(ni), 0.0f);
        wg_.dx_wg.assign(static_cast<std::size_t>(ni), d);
        wg_.yc_wg.assign(static_cast<std::size_t>(nj), 0.0f);
        wg_.dy_wg.assign(static_cast<std::size_t>(nj), d);
        for (int i = 1; i <= ni; ++i) wg_.xc_wg(i) = (static_cast<float>(i) - 0.5f) * d;
        for (int j = 1; j <= nj; ++j) wg_.yc_wg(j) = (static_cast<float>(j) - 0.5f) * d;
        const auto field = [&](mat1<float>& a, float v) { a.resize(ni, nj, v); };
        field(wg_.htot_wg, h);
        field(wg_.whgt_wg, H);
        field(wg_.wunitx_wg, wx);
        field(wg_.wunity_wg, wy);
        field(wg_.u_wg, 0.0f);
        field(wg_.v_wg, 0.0f);
        field(wg_.wdiss_wg, dw);
        field(wg_.wavestrx_wg, 0.0f);
        field(wg_.wavestry_wg, 0.0f);
        rc_.roller_on = true;
        roller_alloc(sc_, wg_, rc_);
    }

    roller_status solve(double steer_time = 0.0) {
        out_.steer_time = steer_time;
        return rol_solve(rc_, sc_, hdry, rhow, wg_, out_);
    }

    roller_ctrl rc_;
    steer_ctrl sc_;
    wave_wgrid wg_;
    roller_output_ref out_;
};

}  // namespace qel::rollertest
