// Metadata groups read as tagged text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kolf/kolf_metadata.hpp"
#include "kolf/kolf_model_ext.hpp"
#include "kolf/kolf_properties.hpp"
#include "kolf_fixture.hpp"

namespace qel::test {
namespace {

// Checks the tagged text that the metadata readers build from HDF5 groups against literal strings.
// The fixture adds a Metadata group to the file supplied by its base class; the helpers fill that
// group with string and number datasets or make subgroups in it, and text() reads the whole back
// through the file id. Subgroup ids stay in subs_ until text() closes them, so a test fills its
// subgroups before it calls text().
class kolf_metadata : public kolf_file {
protected:
    void SetUp() override {
        kolf_file::SetUp();
        meta_ = H5Gcreate2(file_, "Metadata", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        ASSERT_GE(meta_, 0);
    }
    void TearDown() override {
        // Closed before the base class takes down the file it lies in; the check covers a SetUp
        // that could not create the group.
        if (meta_ >= 0) H5Gclose(meta_);
        kolf_file::TearDown();
    }
    static void strings(hid_t g, const char* name, const std::vector<std::string>& s) {
        std::size_t len = 0;
        for (const auto& t : s) len = std::max(len, t.size());
        // One zero-filled slot of len + 1 bytes per string. For "tides" and "waves" len is 5, the
        // buffer has 12 bytes and the second string starts at byte 6. The length passed on leaves
        // out the zero.
        std::vector<char> buf(s.size() * (len + 1), '\0');
        for (std::size_t i = 0; i < s.size(); ++i) std::memcpy(&buf[i * (len + 1)], s[i].data(), s[i].size());
        ASSERT_GE(
            koWritePropertyString(g, name, static_cast<int>(s.size()), static_cast<int>(len), buf.data()), 0);
    }
    static void real(hid_t g, const char* name, double v) {
        ASSERT_GE(koWritePropertyDouble(g, name, 1, &v, -1), 0);
    }
    hid_t sub(const char* name) {
        hid_t g = H5Gcreate2(meta_, name, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        subs_.push_back(g);
        return g;
    }
    std::string text() {
        std::string t = "<unchanged>";
        EXPECT_GE(kofReadMetadataText(file_, t), 0);
        for (hid_t g : subs_) H5Gclose(g);
        // Cleared so that a second call does not close the same ids again.
        subs_.clear();
        return t;
    }
    hid_t meta_ = H5I_INVALID_HID;
    std::vector<hid_t> subs_;
};

TEST_F(kolf_metadata, TitleOnlyGroupGivesEmptyItemsAndDayZero) {
    strings(meta_, "Title", {"Bay of Tests"});
    // Abstract and Purpose are absent but keep their empty tags. An absent Start Date reads as
    // Julian day 0, 1 January 4713 BC, printed without its era.
    EXPECT_EQ(text(),
              "<metadata><title>Bay of Tests</title><abstract></abstract><purpose></purpose>"
              "<startdate> 1/ 1/4713</startdate></metadata>");
}

TEST_F(kolf_metadata, StartDatePrintsMonthDayYear) {
    // Julian day 2451545 is 1 January 2000. That leap year has 366 days, so 2451911 is 1 January
    // 2001 and 2451910 the day before.
    const std::pair<double, const char*> cases[] = {
        {2451545.0, "<startdate> 1/ 1/2000</startdate>"},
        {2451911.0, "<startdate> 1/ 1/2001</startdate>"},
        {2451910.0, "<startdate>12/31/2000</startdate>"},
    };
    for (const auto& [jd, want] : cases) {
        // The first pass finds nothing to delete, so the result is ignored.
        H5Ldelete(meta_, "Start Date", H5P_DEFAULT);
        real(meta_, "Start Date", jd);
        EXPECT_NE(text().find(want), std::string::npos) << jd;
    }
}

TEST_F(kolf_metadata, AllItemsInTheirOrder) {
    strings(meta_, "Title", {"T"});
    // The brackets and the ampersand must come back unescaped.
    strings(meta_, "Abstract", {"An abstract, with <angle> & text"});
    strings(meta_, "Purpose", {"P"});
    strings(meta_, "Generic Topics", {"tides", "waves"});
    strings(meta_, "Generic Comments", {"c1"});
    hid_t profile = sub("Profile");
    // The six profile items not written here must still show as empty tags.
    strings(profile, "Email", {"a@b.c"});
    strings(profile, "Organization", {"Org"});
    hid_t source = sub("Source");
    strings(source, "VUK Generated", {"v1", "v2"});
    strings(source, "User Defined", {"u"});
    hid_t spatial = sub("Spatial");
    real(spatial, "Bottom Bound", 1);
    real(spatial, "Left Bound", 2);
    real(spatial, "Right Bound", 3);
    real(spatial, "Top Bound", 4);
    EXPECT_EQ(text(),
              "<metadata><title>T</title><abstract>An abstract, with <angle> & text</abstract>"
              "<purpose>P</purpose><startdate> 1/ 1/4713</startdate>"
              "<generictopic>tides</generictopic><generictopic>waves</generictopic>"
              "<genericcomment>c1</genericcomment>"
              "<profile><address></address><addresstype></addresstype><contactperson></contactperson>"
              "<contactposition></contactposition><email>a@b.c</email><fax></fax>"
              "<organization>Org</organization><phone></phone></profile>"
              "<source><vukgenerated>v1</vukgenerated><vukgenerated>v2</vukgenerated>"
              "<userdefined>u</userdefined></source>"
              "<spatial><bottombound>1.000000</bottombound><leftbound>2.000000</leftbound>"
              "<rightbound>3.000000</rightbound><topbound>4.000000</topbound></spatial>"
              "</metadata>");
}

TEST_F(kolf_metadata, SubgroupTextsAndMissingGroups) {
    hid_t spatial = sub("Spatial");
    real(spatial, "Top Bound", -1.25);
    std::string t = "<unchanged>";
    EXPECT_GE(kofReadSpatialText(meta_, t), 0);
    EXPECT_EQ(t,
              "<spatial><bottombound></bottombound><leftbound></leftbound><rightbound></rightbound>"
              "<topbound>-1.250000</topbound></spatial>");
    t = "<unchanged>";
    // Unlike a missing item, a missing subgroup is a failure, and the caller's string stays as it
    // was.
    EXPECT_LT(kofReadProfileText(meta_, t), 0);
    EXPECT_LT(kofReadSourceText(meta_, t), 0);
    EXPECT_EQ(t, "<unchanged>");
    // A file without "Metadata".
    hid_t other = H5Gcreate2(file_, "Other", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    EXPECT_LT(kofReadMetadataText(other, t), 0);
    EXPECT_EQ(t, "<unchanged>");
    H5Gclose(other);
}

}  // namespace
}  // namespace qel::test
