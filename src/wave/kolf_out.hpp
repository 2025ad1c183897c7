#pragma once
// The wave fields of a record in the model-data file: one time step per
// record of every dataset, in the input grid's cell order and on its axes.
#include <hdf5.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "control/temp_names.hpp"

namespace qel {

struct wave_model;

// One dataset of a record: its name, whether it is a vector, and its values
// per input cell (I fastest; vectors as x, y pairs).
struct wave_kolf_dataset {
    std::string name;
    bool vector = false;
    std::vector<float> values;
    int loc_i = 0, loc_j = 0;   // value location of a vector dataset, written when it is created
    std::string unit = "none";  // units of the values, written when the dataset is created
};

// A model-data file the datasets of one time step are appended to, with its
// "Dataset" group; file and groups are closed on every way out. Every failure
// of the model-data layer ends the run naming the file and the dataset.
class kolf_record_file {
public:
    explicit kolf_record_file(std::string name) : file_(std::move(name)) {}
    kolf_record_file(const kolf_record_file&) = delete;
    kolf_record_file& operator=(const kolf_record_file&) = delete;
    ~kolf_record_file();

    // Opens the file to append, or builds a new one under a temporary name
    // beside it when `fresh` is set or no file of that name exists ("BINARY
    // FILE CREATED: " with the name); opens or creates "Dataset".
    //
    // The room the record may take (`room` bytes, worked out from the record's datasets) is taken
    // first: a record that a full disk or the file-size limit would cut off
    // is refused, naming the file, before anything of it is written, so the
    // file still holds, readable, every record before it.
    void open(bool fresh, std::uintmax_t room = 0);
    // One time step of a dataset, created where missing ("CREATED DATASET - "
    // with its name; its units, its time units, its value location). With
    // `coupled` the times are hours (time units "Hours") and a dataset
    // without "Reftime" gets `reftime`; otherwise they are record numbers
    // (time units "Record number"). With
    // `from_time` the steps the dataset holds at `time` or later are dropped
    // first when it holds earlier ones (the step goes after those).
    void write(const wave_kolf_dataset& ds, double time, bool coupled, double reftime,
               bool from_time = false);
    // Closes group and file; a new file then takes its name.
    void close();

private:
    [[noreturn]] void fail(std::string_view what, std::string_view dataset, int status);
    // Drops the steps of the open dataset group `g` (named `name`) at `time`
    // or later, when it holds a step before `time`.
    void keep_steps_before(hid_t g, const std::string& name, double time);

    std::string file_;
    std::string fresh_;                         // temporary name of a file being built
    std::optional<temp_file_held> fresh_held_;  // removed when a stop signal ends the run
    hid_t fid_ = -1, top_ = -1, dset_ = -1;
};

// Direction D + azimuth (degrees) reduced into [0, 360).
float wave_kolf_direction(float dir, float azimuth);

// The datasets of the current record in the order they are written:
// "Wave", "RadStress" (irs >= 1), "Height", "Period", "Direction",
// "Breaking_Dissipation" (ibre >= 1), and in run mode 3 "Depth" (bed method
// >= 1), "Water_Level" and "Currents". Vectors of the computational grid are
// turned back to the input axes, then by the grid azimuth.
std::vector<wave_kolf_dataset> wave_kolf_fields(const wave_model& wm, int run_mode);

// The time of the record's step: in a coupled run the steering time the run
// was made for, in hours (the flow start for the first run, also after a hot
// start); else the record index.
double wave_kolf_time(const wave_model& wm, int run_mode);

// The "TimeUnits" of the datasets: "Hours" for a coupled run's steering
// times, "Record number" for the record indices of a wave-only run.
const char* wave_kolf_time_units(bool coupled);

// Writes the record to the model-data file. The first record of a run builds
// a new file under a temporary name beside the old one and renames it over
// it when the record is complete; later records append. Every failure of
// the model-data layer ends the run naming the file and the dataset.
void wave_kolf_write(const wave_model& wm, int run_mode);

}  // namespace qel
