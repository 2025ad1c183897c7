// The salt balance of a run: its end-of-run lines and when it warns.
#include "transport/sal_balance.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qel {
namespace {

TEST(SaltBalance, LinesGiveInOutStoredAndTheErrorShareAboveWhichTheyWarn) {
    struct summary_case {
        double in, out, stored, content, content_max;
        const char* share;
        bool above;
    };
    const summary_case cases[] = {
        // 5000 in, 2000 out, 3000 stored: exact.
        {5000.0, 2000.0, 3000.0, 1.0e6, 1.0e6, "   Error share of the exchange (%):       0.000E+00", false},
        // 4 too many stored: 0.08 % of 5000.
        {5000.0, 2000.0, 3004.0, 1.0e6, 1.0e6, "   Error share of the exchange (%):       8.000E-02", false},
        // 10 too few: -0.2 %.
        {5000.0, 2000.0, 2990.0, 1.0e6, 1.0e6, "   Error share of the exchange (%):      -2.000E-01", true},
        // the exchange is the larger of in and out: 6 of 3000 out is 0.2 %.
        {1000.0, 3000.0, -1994.0, 1.0e6, 1.0e6, "   Error share of the exchange (%):       2.000E-01", true},
        // closed: no exchange, the stored salt is the error, weighed
        // against the salt the water holds: 1 of 1e6 is 1e-4 %, 2000 0.2 %.
        {0.0, 0.0, 1.0, 1.0e6, 1.0e6, "   No exchange; error share of the content (%):  1.000E-04", false},
        {0.0, 0.0, -2000.0, 1.0e6, 1.0e6, "   No exchange; error share of the content (%): -2.000E-01", true},
        // closed, the content fell from 1e6 to 1.7e5 (the water took its
        // salt away): the error is weighed against the most the water held
        {0.0, 0.0, -8.3e5, 1.7e5, 1.0e6, "   No exchange; error share of the content (%): -8.300E+01", true},
        // A tide over flats whose water holds 6.7e6 ppt m^3 carries out
        // 20,167: an error of -24.2 is 0.12 % of that but 3.6e-6 of the
        // content, the rounding of the fields, and does not warn; +740 with
        // 12.1 carried out, or +1,110 of 20,167 (1.1e-4 and 1.7e-4 of the
        // content), is salt made, and warns.
        {0.0, 20167.0, -20191.2, 6.7e6, 6.7e6, "   Error share of the exchange (%):      -1.200E-01", false},
        {0.0, 12.1, 727.9, 6.7e6, 6.7e6, "   Error share of the exchange (%):       6.116E+03", true},
        {0.0, 20167.0, -19057.0, 6.7e6, 6.7e6, "   Error share of the exchange (%):       5.504E+00", true},
        // no salt at all
        {0.0, 0.0, 1.0, 0.0, 0.0, "   No salt came in or went out: the error is the change of content", false},
    };
    for (const summary_case& c : cases) {
        bool above = !c.above;
        const std::vector<std::string> l = sal_balance_lines(sal_budget{c.in, c.out, c.stored, c.content, c.content_max}, above);
        ASSERT_EQ(l.size(), 6u);
        EXPECT_EQ(l[0], " Salt balance of the run (ppt m^3):");
        EXPECT_EQ(l[5], c.share);
        EXPECT_EQ(above, c.above) << c.stored;
    }
    // The rows hold enough digits that the error is checked from them.
    bool above = false;
    const std::vector<std::string> l =
        sal_balance_lines(sal_budget{345678901.2345, 123456789.0123, 222222111.2345}, above);
    EXPECT_EQ(l[1], "   In (open boundaries):                   3.4567890123E+08");
    EXPECT_EQ(l[2], "   Out (open boundaries):                  1.2345678901E+08");
    EXPECT_EQ(l[3], "   Stored (change of content):             2.2222211123E+08");
    const auto value = [&](std::size_t k) { return std::stod(l[k].substr(l[k].find(':') + 1)); };
    EXPECT_NEAR(value(4), -0.9877, 1.0e-6);
    EXPECT_NEAR(value(3) - value(1) + value(2), value(4), 0.02);
}

}  // namespace
}  // namespace qel
