#pragma once
// The thread count of a run: the team every parallel region takes unless it
// names its own (team_region and the helpers beside it read it through
// omp_get_max_threads). It is set here and nowhere else:
// - the flow model's "NUM_THREADS" card, reduced on a small grid
//   (hydro_init);
// - the wave model's option iproc in a wave-only run (wave_options_read);
// - each flow step, for its own duration (flow_imp), on the team its grid
//   and the machine's load allow.
// A count of 1 means one thread: the run then opens no team larger than one.
#include <omp.h>

namespace qel {

// Sets the run's thread count to n; a count below 1 is taken as 1.
inline void set_run_threads(int n) {
    omp_set_num_threads(n < 1 ? 1 : n);
}

// The run's thread count now.
inline int run_threads() {
    return omp_get_max_threads();
}

// Holds the run's thread count of its creation and puts it back when it
// ends, so that a step, a model run in a test program or any other scope
// that changes the count leaves it as it found it.
class run_threads_scope {
public:
    run_threads_scope() : saved_(run_threads()) {}
    // Sets the count to n for the scope's lifetime.
    explicit run_threads_scope(int n) : saved_(run_threads()) {
        if (n != saved_) set_run_threads(n);
    }
    ~run_threads_scope() {
        if (run_threads() != saved_) set_run_threads(saved_);
    }
    run_threads_scope(const run_threads_scope&) = delete;
    run_threads_scope& operator=(const run_threads_scope&) = delete;

    int saved() const { return saved_; }

private:
    int saved_;
};

}  // namespace qel
