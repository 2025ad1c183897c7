// End-to-end tests in which the test process plays another run: it takes
// the claims a run takes on the files it writes, and gives every one back
// when the test ends.
#pragma once

#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "control/file_claims.hpp"
#include "program_fixture.hpp"

namespace qel::runtest {

class claims_fixture : public program_fixture {
protected:
    explicit claims_fixture(std::string prefix) : program_fixture(std::move(prefix)) {}
    void TearDown() override {
        file_claims_drop_all();
        file_claims_on(false);
        program_fixture::TearDown();
    }

    // Takes the claim on a file of the folder as a run still going would.
    void hold(const std::string& name) {
        file_claims_on();
        ASSERT_EQ(file_claim_take((dir_ / name).string()), claim_answer::taken) << name;
    }
};

}  // namespace qel::runtest
