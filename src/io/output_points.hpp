#pragma once
// Point output of the flow model, as the cards give it: four observation
// kinds (cell lists written as text time series) and five save-point groups
// (named points with a cell and coordinates).
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

class line_reader;

inline constexpr int n_obs_kinds = 4;
inline constexpr int max_obs_cells = 1000;  // ids read per observation list
inline constexpr int n_savept_groups = 5;
inline constexpr std::size_t savept_name_width = 37;

// The clock of one output step as the point outputs read it. A kind or
// group records at the multiples of its increment or interval: each
// multiple is written once, at the first step whose time comes within
// `reach` of it (half the step: the step nearest to it), and the record
// carries the multiple's time.
struct output_clock {
    double secs = 0.0;   // the step's time (s)
    double reach = 0.0;  // how far ahead of the step an output time is written (s)
};

struct obs_group {
    std::string name;        // "Time_Series", "Flow_Rate", ...
    bool on = false;         // the kind's begin card was given
    float increment = 0.0f;  // recording increment (s)
    int nvars = 0;
    std::vector<std::string> var_names;  // the kind's variables
    int ncells = 0;
    std::vector<int> cells;              // listed cell ids, in input order
    std::vector<std::string> var_files;  // one text file per variable (set-up; empty: not written)
    std::vector<int> act_cells;          // active cell of each listed id (set-up)
    long long next_record = 0;           // k of the next record time k * increment
};

struct savept_group {
    std::string name;  // "HYDRO", "SEDIMENT", ...
    int nvars = 0;
    std::vector<std::string> var_names;
    std::vector<std::string> var_units;
    std::vector<int> var_ncomp;          // components of each variable
    std::vector<std::string> var_files;  // file of each variable (set-up)
    bool on = false;                     // at least one point belongs to the group
    float interval = 0.0f;               // output interval (s)
    int npoints = 0;
    std::vector<std::string> point_names;  // names in double quotes, at most 37 characters
    std::vector<int> point_cells;     // cell id given for each point (0 none); its active cell after set-up
    std::vector<int> point_cell_ids;  // after set-up: the cell id (as given) of each point's cell
    std::vector<float> point_x, point_y;  // coordinates (grid coordinates)
    std::vector<bool> point_xy;           // the point's coordinates were given
    long long next_record = 0;            // k of the next record time k * interval
};

// The record due at this step of a schedule of the multiples of `every`
// (s) whose next multiple is k = `next`: the latest multiple the step
// reaches, never one before `next`. Sets `at` to its time (s) and moves
// `next` past it; false when the next multiple lies beyond the step's reach.
bool point_record_due(long long& next, double every, const output_clock& clock, double& at);

// Where a hot-started run takes up such a schedule: the first k whose
// record, with its time as the file shows it (`shown`, hours), is not
// before `limit_hrs` (the records of the continued files end before it).
long long point_record_from(double every, double limit_hrs, double (*shown)(double secs));

// Names and variables of the save-point groups with no points (the defaults).
void savept_defaults(std::array<savept_group, n_savept_groups>& groups);

// The begin card of observation kind `kind` (1..4) was just read: sets the
// kind's name and variables and reads its cell list from the lines that
// follow, every id of a line ("150 160 170"). The list ends at a line whose
// first item is not an integer (that line is used up), at a line beginning
// with the id 0 (that line is left to the card loop) or an id 0 after
// others on a line, after max_obs_cells ids or at the end of the file. Text
// after the ids of a line (other than a comment beginning "!" or "#"), and
// ids past the limit on a line, are named in a warning. A second begin card
// of the same kind replaces the earlier list. obs_cells_on is set when a
// cell was read.
void read_obs_cell_list(line_reader& cards, int kind, std::array<obs_group, n_obs_kinds>& obs,
                        bool& obs_cells_on);

// Adds a point to every save-point group named in the keyword slots (blank
// and unknown keywords are skipped); sets the groups' `on` and
// save_points_on. The name is stored in double quotes, cut to 37 characters.
// xy_given false: the point has a cell but no coordinates (the set-up takes
// the cell's centre).
void add_save_point(std::array<savept_group, n_savept_groups>& groups, std::string_view name, int cell,
                    float x, float y, std::array<std::string, 5>& keywords, bool& save_points_on,
                    bool xy_given = true);

// "SAVE_POINT name cell x y keyword...": the whole point on the card line.
void save_point_card(line_reader& cards, std::array<savept_group, n_savept_groups>& groups,
                     bool& save_points_on);

// The block after "SAVE_POINT_BEGIN": NAME/LABEL, CELL, COORDINATES and
// GROUPS lines up to the end card, at most ten lines.
void save_point_block(line_reader& cards, std::array<savept_group, n_savept_groups>& groups,
                      bool& save_points_on);

}  // namespace qel
