#pragma once
// The hot-start file: the model state of one instant in a model-data file,
// from which a later run can continue. Datasets under hs_path
// ("Datasets/"), one time step each, stamped with the time of writing:
//   "Water_Pressure" (m^2/s^2), "Water_Elevation" (m), "Current_Velocity" (m/s)
//   with sediment transport: "Depth" (m, -zb), then one class:
//   "Concentration", or several classes: "Concentration_NN" per class, then
//   per layer n "Thickness (n)" followed by "Fraction_NN (n)" per class
//   with salinity transport: "Salinity" (ppt)
//
// The file is written under a temporary name beside it and renamed over
// the old one only when complete, so that a run stopped while writing
// leaves the previous hot start in place.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "control/array1.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "io/hotstart_cards.hpp"
#include "io/kolf_writers.hpp"

namespace qel {

// The model state a hot-start file holds and an initial-condition file
// restores. The sediment arrays are used when sed_on, the salinity when sal
// is not null. Sediment arrays are (ncells_total, class) or (ncells_total,
// layer); pbk holds one (ncells_total, class) array per bed layer.
struct hotstart_fields {
    grid_geom& grid;
    flow_state& flow;
    bool sed_on = false;
    int nsed = 1;
    mat1<float>* Ctk = nullptr;
    mat1<float>* Ctk1 = nullptr;
    mat1<float>* db = nullptr;
    mat1<float>* db1 = nullptr;
    std::vector<mat1<float>>* pbk = nullptr;
    mat1<float>* pbk1 = nullptr;
    vec1<float>* zb1 = nullptr;
    vec1<float>* sal = nullptr;
    // Further datasets of the same instant (the running statistics), written
    // into the file being built: (env, file, time in hours).
    std::function<void(const kolf_write_env&, const std::string&, float)> more = nullptr;
};

// "Concentration_NN", "Thickness (n)", "Fraction_NN (n)". Numbers above 99
// keep all their digits.
std::string hotstart_class_name(std::string_view stem, int nn);
std::string hotstart_layer_name(std::string_view stem, int n);

// Whether a step from t_prev to t (hours) reaches or passes a hot-start
// time: the single time hs_time, or a whole multiple of hs_interval (a
// positive interval only). A time reached within 1e-5 h counts as reached,
// so that a step ending a rounding error short of it still writes.
bool hotstart_due(const hotstart_ctl& hs, float t_prev, float t);

// Writes the hot-start file when the step from t_prev to t is due; reports
// "Writing Hotstart File at: " with the time. Returns true when written.
bool write_hotstart(const hotstart_ctl& hs, const kolf_write_env& env, const hotstart_fields& f, float t_prev,
                    float t);

// Writes the hot-start file for time t unconditionally: to a temporary
// name beside hs_file, then renamed over it.
void write_hotstart_file(const hotstart_ctl& hs, const kolf_write_env& env, const hotstart_fields& f,
                         float t);

// Warns when a hot start is asked for that the run will not write: a
// HOT_START_TIME after the end of the run (end_hrs) or, in a run that starts
// cold, at or before its start (start_hrs), or a HOT_START_INTERVAL of which
// no multiple is reached by the end.
void hotstart_check_times(const hotstart_ctl& hs, float start_hrs, float end_hrs);

// In a run continued from a hot start, once its start (hs.restart_hrs) is
// known: a HOT_START_TIME at or before it writes nothing (the first step
// already lies after it), which is warned as in a run that starts cold.
void hotstart_check_continued_time(const hotstart_ctl& hs);

// Refuses (fatal) a hot-start file name that is one of the run's input
// files (card file, grid file, initial-condition file: the message names
// which), lies in a folder that is not there, is a folder, or is another
// output of the run.
void hotstart_check_output_name(const hotstart_ctl& hs, std::string_view card_file,
                                std::string_view grid_file);

}  // namespace qel
