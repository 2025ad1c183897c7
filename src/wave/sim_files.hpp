#pragma once
// The simulation file: the wave model's control file. It names every input
// and output of the wave model and gives the grid's origin and azimuth.
//
// Format: line 1 holds a header word in columns 1-10 ("QEL...", "KIVOR...",
// "RONDEL...") and x0, y0, azimuth in columns 11-90; every later line holds
// a keyword in columns 1-6 and a file name from column 7 to the end of the
// line. Every name is taken from the folder of the simulation file.
#include <map>
#include <string>
#include <string_view>

#include "control/run_control.hpp"
#include "wave/wave_grid.hpp"

namespace qel {

struct sim_files {
    std::string opts_file = "options.std";      // options file
    std::string dep_file = "dep.in";            // depth grid
    std::string curr_file = "current.in";       // current fields
    std::string spec_file = "spec.in";          // incident spectra
    std::string wave_file = "wavfld";           // wave field output
    std::string selht_file = "selhts.out";      // heights at observation cells
    std::string obse_file = "spec.out";         // spectra at observation cells
    std::string nest_file = "nest.out";         // spectra at nest points
    std::string break_file = "break";           // breaking output
    std::string rads_file = "radstress";        // radiation-stress output
    std::string struc_file = "struct.dat";      // structure cells
    std::string eta_file = "eta.in";            // water-level field
    std::string mud_file = "mud.dat";           // mud field
    std::string fric_file = "friction.dat";     // friction field
    std::string fref_file = "forward.dat";      // forward-reflection field
    std::string bref_file = "backward.dat";     // backward-reflection field
    std::string spec2_file = "wave.spc";        // second incident-spectrum file
    std::string wind_file = "wind.dat";         // wind fields
    std::string kolf_file = "qel-wave_out.h5";  // model-data output
    std::string setup_file = "setup.wav";       // wave-setup output, in the working folder

    long struc_line = 0;      // line of the STRUC keyword; 0 when the structure file keeps its default name
    long mud_line = 0;        // line of the (last) MUD keyword; 0 when there is none
    long kolf_line = 0;       // line of the (last) KOLF keyword; 0 when there is none
    bool lines_read = false;  // the keyword lines were read (line 1 gave x0 y0 azimuth)
    // The line of the (last) line of each keyword given ("CURR", "FRIC", ...).
    std::map<std::string, long, std::less<>> lines;
    // The file name of the (last) line of each keyword given, as written.
    std::map<std::string, std::string, std::less<>> names;
    long line_of(std::string_view word) const {
        const auto it = lines.find(word);
        return it == lines.end() ? 0 : it->second;
    }
};

// The simulation file's name in a wave-only run: the file the input
// selection found (wave_path + sim_file of run_control). A name that is
// blank gives "none" (default names); a file that does not exist ends the
// run with "!ERROR - Simulation file "<name>" not found, use defaults.".
std::string sim_name_arg(const run_control& rc);

// The same in a coupled run (run mode 3), followed by sim_read.
std::string sim_read_inpath(const run_control& rc, sim_files& files, wave_grid& grid);

// Fills `files` and the origin and azimuth of `grid` from the simulation
// file `sim_name` ("none": defaults, as relative names). A header word that
// is none of QEL..., KIVOR..., RONDEL... ends the run naming it; a keyword
// line the reader does not know, and a line 1 without its three numbers
// (the keyword lines are then not read), give a warning.
void sim_read(const std::string& sim_name, sim_files& files, wave_grid& grid);

// The inputs and outputs of the run's simulation file (wave-only and
// coupled runs) join the run's inputs and outputs before anything is
// written, read as sim_read reads them but without a message: a file that
// cannot be read so is left to sim_read to report.
void sim_guard_early(const run_control& rc);

// Ends the run on a file the wave model needs that is not there: `named`
// (the message naming the file) when the simulation file has a line of the
// keyword `word`; otherwise the missing line is named, with the default
// name the model looked for.
[[noreturn]] void sim_missing_file(const std::string& sim_name, const sim_files& files, std::string_view word,
                                   std::string_view what, const std::string& file, const std::string& named);

// Small name helpers of the simulation file's names.
bool sim_file_exists(const std::string& name);
// The name up to and including its last '\' (empty when there is none).
std::string sim_folder_part(const std::string& name);
// The part after the last '\' without trailing blanks; the whole name
// without leading blanks and tabs when there is no '\'.
std::string sim_name_part(const std::string& name);
// folder (without trailing blanks) + name (without leading blanks).
std::string sim_join_name(const std::string& folder, const std::string& name);

}  // namespace qel
