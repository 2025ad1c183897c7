#pragma once
// The wave fields of a record in the model-data file: one time step per
// record of every dataset, in the input grid's cell order and on its axes.
#include <string>
#include <vector>

namespace qel {

struct wave_model;

// One dataset of a record: its name, whether it is a vector, and its values
// per input cell (I fastest; vectors as x, y pairs).
struct wave_kolf_dataset {
    std::string name;
    bool vector = false;
    std::vector<float> values;
};

// Direction D + azimuth (degrees) reduced into [0, 360).
float wave_kolf_direction(float dir, float azimuth);

// The datasets of the current record in the order they are written:
// "Wave", "RadStress" (irs >= 1), "Height", "Period", "Direction",
// "Breaking_Dissipation" (ibre >= 1), and in run mode 3 "Depth" (bed method
// >= 1), "Water_Level" and "Currents". Vectors of the computational grid are
// turned back to the input axes, then by the grid azimuth.
std::vector<wave_kolf_dataset> wave_kolf_fields(const wave_model& wm, int run_mode);

// The time of the record's step, hours: (wave_rec - 1) x steering interval
// in a coupled run, else the record index.
double wave_kolf_time(const wave_model& wm, int run_mode);

// Writes the record to the model-data file. The first record of a run builds
// a new file under a temporary name beside the old one and renames it over
// it when the record is complete; later records append. Every failure of
// the model-data layer ends the run naming the file and the dataset.
void wave_kolf_write(const wave_model& wm, int run_mode);

}  // namespace qel
