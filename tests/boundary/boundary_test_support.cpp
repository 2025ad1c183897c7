/*
 * Registers the diagnostic-log environment under the name "boundary" during static initialisation,
 * ahead of RUN_ALL_TESTS; gtest takes ownership and deletes it.
 */
#include "boundary_test_support.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "control/fatal.hpp"
#include "control/messages.hpp"
#include "support/test_files.hpp"
#include "support/test_grids.hpp"

namespace qel::bndtest {

namespace {

const auto* const diag_env =
    ::testing::AddGlobalTestEnvironment(new testfiles::diag_log_environment("boundary"));

}  // namespace

}  // namespace qel::bndtest
