#pragma once
// The program-wide run record: version data, run mode, input file names and
// folders, the flow-to-wave coupling choices, run timing and the diagnostic
// log. Filled by the main program and the input selection before the banner
// and changed afterwards only by cards (debug, steering) and by the sediment
// set-up (run mode 5).
//
// Names are held whole (not cut to a fixed length); comparisons of names
// ignore trailing blanks.
#include <array>
#include <string>

namespace qel {

struct run_control {
    // ---- version data (set by the main program) -----------------------------
    float version = 4.1f;                     // program version
    int revision = 46;                        // revision number
    bool release_flag = true;                 // true "RELEASE", false "BETA" (test build)
    std::string version_date = "07/25/2014";  // month/day/year
    float input_version = 0.0f;               // value of the card file's QEL_VERSION card

    // ---- flow card file and the names derived from it ----------------------
    std::string flow_path;  // folder of the card file with its trailing separator
    std::string card_file;  // full name of the card file
    std::string mp_file;    // model-parameters file flow_path + flow_name + "_mp.h5"
    std::string flow_name;  // base name of the card file (no folder, no extension)

    // ---- run mode and coupling --------------------------------------------------
    bool flow_present = false;  // a flow card file is part of the run
    bool wave_present = false;  // waves are part of the run (wave model or wave datasets)
    // 1 wave model only, 2 flow only, 3 flow with the wave model in the same
    // process, 4 flow with wave fields from datasets, 5 flow with constant waves.
    int run_mode = 3;
    int wse_method = 3;               // wave water level from the flow, 0..3
    int vel_method = 1;               // wave currents from the flow, 0..1
    int bed_method = 1;               // wave bed elevation from the flow, 0..1 (0..2 by card)
    float steering_interval = -1.0f;  // s of flow time between wave runs; negative: not set

    // ---- run timing ---------------------------------------------------------------
    double cpu_start = 0.0;    // processor seconds at the start of the run
    double clock_start = 0.0;  // wall-clock seconds at the start of the run
    double clock_last = 0.0;   // wall-clock seconds at the last progress report
    double sim_start = 0.0;    // flow time at the start of this run, s (the hot start's time when continued)
    double wave_clock = 0.0;   // wall-clock seconds of the coupled run's wave runs
    int wave_runs = 0;         // wave runs made by this run

    // ---- wave simulation file ---------------------------------------------------
    std::string sim_file;   // base name + ".sim" (no folder)
    std::string wave_path;  // folder of the simulation file; the flow folder when blank
    std::string wave_name;  // base name of the simulation file

    // ---- diagnostic log and debug switches -----------------------------------
    int diag_unit = 9;                       // historical unit number of the log, kept for listings
    std::string diag_file = "QEL_DIAG.txt";  // diagnostic log (folder prefix added by the input selection)
    bool debug_mode = false;                 // extra checks and listings (DEBUG_MODE card)
    int diag_level = 0;                      // DIAGNOSTIC_LEVEL card; stored only
    int make_flow_1d = 0;                    // MAKE_FLOW_1D card; set to 0 by the hydrodynamic defaults
    std::array<std::string, 8> msg_lines;    // shared lines for composing messages
};

}  // namespace qel
