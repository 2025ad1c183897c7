#pragma once
// Wind input and the steering-cycle counter files. A wave run can be one of
// a series driven from outside, one run per steering cycle; the cycle that
// ran last is kept in "wind1.dat", "wave1.dat" and "nest1.dat" in the
// working folder (one integer each). A run reads the count, may reset it by
// the simulation file's name ("...\1swsteer.sim" starts a series), passes
// over the records of earlier cycles and writes the count back plus one.
#include <string>

namespace qel {

struct wave_model;

struct wave_cycles {
    bool wind_on = false;  // a wind file with two integers on its first line is open
    // The wind file left open when its first line is not the header ni nj:
    // its name and that line (empty when the header reads).
    std::string wind_bad_file, wind_bad_line;
    int wind_writes = 0;  // writes of "wind1.dat" due once the wind file is checked
    int wind_cycle = 0;   // wind records of earlier cycles
    int wave_cycle = 0;   // record blocks of earlier cycles in the second spectrum file
    int nest_cycle = 0;   // record blocks of earlier cycles in the nested spectrum file
};

// Name rules of the simulation file: its stem (without the four-character
// extension) ends in "\1swsteer", "\2swsteer" or "swsteer" ('/' is taken
// as '\' too).
bool sim_first_cycle(const std::string& sim_name);
bool sim_second_cycle(const std::string& sim_name);
bool sim_steering(const std::string& sim_name);
// The cycle number written before "swsteer" (0 when there is none).
int sim_steering_cycle(const std::string& sim_name);

// Reads the count of a counter file; a file without a readable integer
// ends the run naming it.
int counter_read(const std::string& file);
// Writes count + 1 to the counter file (through a temporary file beside it)
// and prints the request to check the cycle number.
void counter_write(const std::string& file, int count);

// Wind input and "wind1.dat" (before the options are read). A coupled run
// (run mode 3) neither reads nor writes the counter files: its wave runs
// take their records by the steering times.
void wave_wind_input(wave_model& wm, int run_mode);
// After the options: a wind file the options read must begin with its
// header ni nj (the run stops naming the file and its first line, before
// "wind1.dat" moves on); then "wind1.dat" is written, and a count in it
// that passes over wind records is said. A wind file the options leave
// unread (iprp 1, iwnd 1) is named in a warning.
void wave_wind_checks(wave_model& wm);
// The second spectrum file, its header and "wave1.dat" with the cycles
// passed over (when iview > 0).
void wave_spec2_input(wave_model& wm, int run_mode);
// The second spectrum file from its first record again (its header read).
void spec2_rewind(wave_model& wm);
// "nest.dat" in place of the spectrum file and "nest1.dat" (when ibnd != 0;
// the counter not in a coupled run).
void wave_nest_input(wave_model& wm, int run_mode);

}  // namespace qel
