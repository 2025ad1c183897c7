#pragma once
// Stop-watches: named timers that accumulate wall-clock and processor time
// over any number of start and stop pairs, for instrumenting code, and a
// table of their totals written to the console and the diagnostic log.
//
//   watch_start("gmres");  ...  watch_stop("gmres");  ...  watch_print();
//
// At most 50 watches. Names are compared over their first 30 characters,
// trailing blanks ignored, case significant.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qel {

inline constexpr int max_watches = 50;
inline constexpr std::size_t watch_name_length = 30;

struct watch {
    bool active = false;  // started at least once
    bool running = false;
    std::string name;  // at most 30 characters, no trailing blanks
    double cpu_start = 0.0;
    double cpu_total = 0.0;
    double wall_start = 0.0;
    double wall_total = 0.0;
};

// No watch in use.
void watch_defaults();
// Every one of the 50 records set to a fresh, unused watch.
void watch_init();
// Releases the watches; none is in use afterwards.
void watch_free();

// Index (1..50) of the watch with this name; a name not yet in use takes the
// next free record. A 51st name is fatal.
int watch_index(std::string_view name);

// Finds or creates the watch and starts it; returns its index. Starting a
// running watch warns and changes nothing.
int watch_start(std::string_view name);

// Stops the watch given by index, else by name, and returns its accumulated
// wall-clock seconds. Fatal without name and index, for an index outside
// 1..50 and for a watch never started. Stopping a watch that is not running
// warns and changes nothing.
double watch_stop(std::optional<std::string_view> name, std::optional<int> index = std::nullopt);

// Table of the totals of every watch in use, through diag_message.
void watch_print();

// The settings summary line.
void watch_summary();

// Adds the wall-clock seconds of its life (a block) to *sum; nothing when
// sum is null.
class scoped_wall_time {
public:
    explicit scoped_wall_time(double* sum) : sum_(sum), t0_(std::chrono::steady_clock::now()) {}
    ~scoped_wall_time() {
        if (sum_ != nullptr)
            *sum_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0_).count();
    }
    scoped_wall_time(const scoped_wall_time&) = delete;
    scoped_wall_time& operator=(const scoped_wall_time&) = delete;

private:
    double* sum_;
    std::chrono::steady_clock::time_point t0_;
};

}  // namespace qel
