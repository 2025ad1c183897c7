// Cross sections through the model-side wrappers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kolf/kolf_errors.hpp"
#include "kolf/kolf_model_ext.hpp"
#include "kolf/kolf_open_objects.hpp"
#include "kolf/kolf_properties.hpp"
#include "kolf_fixture.hpp"
#include "kolf_probe.hpp"

namespace qel::test {
namespace {

// Holds a cross-section group with 3 sections and 2 line properties. The numbered geometry, line
// and point groups follow the first count, the "Material Enums" groups the second, so the valid
// indices are 0 to 2 and 0 to 1.
class kolf_xsecs : public kolf_file {
protected:
    void SetUp() override {
        kolf_file::SetUp();
        int st = 0;
        ko_create_xsecs_group(file_, "River/XS", xs_, st);
        // The status for creating the group must be positive, while the calls after it also count
        // 0 as success.
        ASSERT_GT(st, 0);
        ko_new_xsecs_subgroups(xs_, 3, 0, st);
        ASSERT_GE(st, 0);
        ko_write_num_line_props(xs_, 2, 0, st);
        ASSERT_GE(st, 0);
    }
    // xs_ is closed before the base class ends the file, and the check skips the close when set-up
    // never obtained a group.
    void TearDown() override {
        if (xs_ >= 0) H5Gclose(xs_);
        kolf_file::TearDown();
    }
    hid_t xs_ = H5I_INVALID_HID;
};

TEST_F(kolf_xsecs, SubtreeHasItsTypedAndNumberedGroups) {
    // Each path is paired with the group type stored on it. Several entries use the last valid
    // number of their kind, such as 2 for sections and 1 for enumerations, so a count that is one
    // short is noticed.
    const std::pair<const char*, const char*> groups[] = {
        {"River/XS", "XSECS"},
        {"River/XS/XSECS", "XSECSGroup"},
        {"River/XS/CrossSectionGeometry", "GeomGroup"},
        {"River/XS/CrossSectionGeometry/CrossSectionGeometry2", "GeomGroup"},
        {"River/XS/LineProperties", "LineGroup"},
        {"River/XS/LineProperties/LineProperties0", "LineGroup"},
        {"River/XS/LineProperties/Material Enums1", "LineGroup"},
        {"River/XS/PointProperties", "PointGroup"},
        {"River/XS/PointProperties/PointProperties1", "PointGroup"},
        {"River/XS/Profiles", "ProfilesGroup"},
    };
    for (const auto& [path, type] : groups) EXPECT_EQ(grouptype_of(file_, path), type) << path;
    // Numbering starts at 0, so with 3 sections the number 3 must not exist, and with 2 line
    // properties neither must "Material Enums2".
    EXPECT_FALSE(link_exists(file_, "River/XS/CrossSectionGeometry/CrossSectionGeometry3"));
    EXPECT_FALSE(link_exists(file_, "River/XS/LineProperties/Material Enums2"));
    int n = 0, m = 0, st = 0;
    ko_get_num_xsecs(xs_, n, st);
    EXPECT_GE(st, 0);
    EXPECT_EQ(n, 3);
    ko_read_num_line_props(xs_, m, st);
    EXPECT_EQ(m, 2);
    // A second set-up of the counts fails instead of passing for success.
    ko_new_xsecs_subgroups(xs_, 3, 0, st);
    EXPECT_LT(st, 0);

    // An empty subtree: count 0 stored, no numbered groups; a missing count leaves n.
    hid_t other = -1;
    ko_create_xsecs_group(file_, "Other", other, st);
    // The 42 is a marker: a missing count gives a status that is not negative and leaves n alone.
    // A caller must therefore set n beforehand if it wants to recognise that case.
    n = 42;
    ko_get_num_xsecs(other, n, st);
    EXPECT_GE(st, 0);
    EXPECT_EQ(n, 42);
    ko_new_xsecs_subgroups(other, 0, -1, st);
    ASSERT_GE(st, 0);
    ko_get_num_xsecs(other, n, st);
    EXPECT_EQ(n, 0);
    EXPECT_FALSE(link_exists(other, "CrossSectionGeometry/CrossSectionGeometry0"));
    H5Gclose(other);

    int count = 0, longest = 0;
    // The first call gives the number of paths and the room needed for each, and the caller
    // allocates their product before fetching the paths.
    ko_get_num_xsecs_groups(file_, count, longest, st);
    EXPECT_EQ(count, 2);
    std::vector<char> buf(static_cast<std::size_t>(count * longest));
    ko_get_xsecs_group_paths(file_, count, longest, buf, st);
    // Path i begins at i * longest and ends with a null. "River/XS" has 8 characters, so longest
    // must be at least 9. "Other" is listed first although it was created second.
    EXPECT_STREQ(buf.data(), "Other");
    EXPECT_STREQ(buf.data() + longest, "River/XS");
}

// Adapts one pair of wrappers to a common signature, so a single loop can test them all. The last
// argument is the status, which the wrappers hand back by reference.
struct int_case {
    const char* path;  // below the cross-section group
    std::function<void(hid_t, int, std::span<const int>, int&)> write;
    std::function<void(hid_t, int&, std::span<int>, int&)> read;
};
// The same arrangement for lists of doubles.
struct real_case {
    const char* path;
    std::function<void(hid_t, int, std::span<const double>, int&)> write;
    std::function<void(hid_t, int&, std::span<double>, int&)> read;
};

TEST_F(kolf_xsecs, NumberListsRoundTripAndAreWrittenOnce) {
    // The path is where the writer must put its dataset. For numbered groups the index passed
    // inside the lambdas has to agree with the number in the path, such as 2 for
    // "LineProperties2"; otherwise the link check fails. Readers without an index already fit the
    // signature and are used directly.
    const int_case ints[] = {
        {"XSECS/CS ID", [](hid_t g, int n, auto v, int& s) { ko_write_cs_ids(g, n, v, 0, s); },
         ko_read_cs_ids},
        {"XSECS/Type", [](hid_t g, int n, auto v, int& s) { ko_write_types(g, n, v, 0, s); }, ko_read_types},
        {"XSECS/pType", [](hid_t g, int n, auto v, int& s) { ko_write_p_types(g, n, v, 0, s); },
         ko_read_p_types},
        {"XSECS/CSDBlink", [](hid_t g, int n, auto v, int& s) { ko_write_csdb_links(g, n, v, 0, s); },
         ko_read_csdb_links},
        {"LineProperties/Line Prop. ID",
         [](hid_t g, int n, auto v, int& s) { ko_write_line_prop_id(g, n, v, 0, s); }, ko_read_line_prop_id},
        {"LineProperties/Line Prop. Category",
         [](hid_t g, int n, auto v, int& s) { ko_wr_ln_prop_category(g, n, v, 0, s); },
         ko_read_ln_prop_category},
        {"LineProperties/Line Prop. Exclusive",
         [](hid_t g, int n, auto v, int& s) { ko_write_line_prop_excl(g, n, v, 0, s); },
         ko_read_line_prop_excl},
        {"PointProperties/Point Prop. ID",
         [](hid_t g, int n, auto v, int& s) { ko_write_point_prop_id(g, n, v, 0, s); },
         ko_read_point_prop_id},
        {"LineProperties/LineProperties2/Line Prop. Type",
         [](hid_t g, int n, auto v, int& s) { ko_write_line_prop_type(g, 2, n, v, 0, s); },
         [](hid_t g, int& n, auto v, int& s) { ko_read_line_prop_type(g, 2, n, v, s); }},
        {"LineProperties/LineProperties1/Line Prop. I-Value",
         [](hid_t g, int n, auto v, int& s) { ko_write_ln_prop_i_value(g, 1, n, v, 0, s); },
         [](hid_t g, int& n, auto v, int& s) { ko_read_ln_prop_i_value(g, 1, n, v, s); }},
        {"LineProperties/Material Enums1/Line Prop. ID",
         [](hid_t g, int n, auto v, int& s) { ko_write_en_line_prop_id(g, 1, n, v, 0, s); },
         [](hid_t g, int& n, auto v, int& s) { ko_read_en_line_prop_id(g, 1, n, v, s); }},
        {"LineProperties/Material Enums0/Line Prop. Enum",
         [](hid_t g, int n, auto v, int& s) { ko_write_en_line_prop_en(g, 0, n, v, 0, s); },
         [](hid_t g, int& n, auto v, int& s) { ko_read_en_line_prop_en(g, 0, n, v, s); }},
        {"PointProperties/PointProperties0/Point Prop. Type",
         [](hid_t g, int n, auto v, int& s) { ko_write_point_prop_type(g, 0, n, v, 0, s); },
         [](hid_t g, int& n, auto v, int& s) { ko_read_point_prop_type(g, 0, n, v, s); }},
    };
    // The second list differs in both length and values, so an accidental overwrite would show up
    // in the count as well as in the contents.
    const std::vector<int> iv{4, -1, 7, 12}, other{9, 9};
    for (const int_case& c : ints) {
        int st = 0;
        c.write(xs_, 4, iv, st);
        ASSERT_GE(st, 0) << c.path;
        EXPECT_TRUE(link_exists(xs_, c.path)) << c.path;
        // A list can't be replaced once it is stored: the failure must be reported, and the read
        // below must still find 4 values.
        c.write(xs_, 2, other, st);  // a second write fails and keeps the first
        EXPECT_LT(st, 0) << c.path;
        int n = 0;
        std::vector<int> back(4, 0);
        c.read(xs_, n, back, st);
        EXPECT_GE(st, 0) << c.path;
        EXPECT_EQ(n, 4) << c.path;
        EXPECT_EQ(back, iv) << c.path;
        // Room for 3 against 4 stored values: the reader must refuse before copying anything, so
        // the zeros survive instead of a partial list appearing.
        std::vector<int> small(3, 0);
        c.read(xs_, n, small, st);  // too small for what is stored
        EXPECT_EQ(st, ko_out_of_range) << c.path;
        EXPECT_EQ(small, std::vector<int>(3, 0));
    }
    int st = 0;
    // This list is checked through its stored number of values, which needs the "PointProperties"
    // group itself and not the cross-section group.
    ko_write_point_prop_excl(xs_, 2, other, 0, st);
    ASSERT_GE(st, 0);
    int n = 0;
    hid_t points = H5Gopen2(xs_, "PointProperties", H5P_DEFAULT);
    EXPECT_GE(koGetPropertyNumber(points, "Point Prop. Exclusive", n), 0);
    EXPECT_EQ(n, 2);
    // The group was opened by the test and not by a wrapper, so the test has to close it.
    H5Gclose(points);

    // The indices in these paths and lambdas must agree in the same way as for the integers. Both
    // "Geometry D" and "Geometry Z" go into section 2, which shows that two lists can share one
    // numbered group.
    const real_case reals[] = {
        {"XSECS/Station", [](hid_t g, int n, auto v, int& s) { ko_write_stations(g, n, v, 0, s); },
         ko_read_stations},
        {"LineProperties/Line Prop. F-Default",
         [](hid_t g, int n, auto v, int& s) { ko_wr_ln_prop_f_default(g, n, v, 0, s); },
         ko_rd_ln_prop_f_default},
        {"CrossSectionGeometry/CrossSectionGeometry0/Geometry X",
         [](hid_t g, int n, auto v, int& s) { ko_write_xsec_geom_x(g, 0, n, v, 0, s); },
         [](hid_t g, int& n, auto v, int& s) { ko_read_xsec_geom_x(g, 0, n, v, s); }},
        {"CrossSectionGeometry/CrossSectionGeometry1/Geometry Y",
         [](hid_t g, int n, auto v, int& s) { ko_write_xsec_geom_y(g, 1, n, v, 0, s); },
         [](hid_t g, int& n, auto v, int& s) { ko_read_xsec_geom_y(g, 1, n, v, s); }},
        {"CrossSectionGeometry/CrossSectionGeometry2/Geometry D",
         [](hid_t g, int n, auto v, int& s) { ko_write_xsec_geom_d(g, 2, n, v, 0, s); },
         [](hid_t g, int& n, auto v, int& s) { ko_read_xsec_geom_d(g, 2, n, v, s); }},
        {"CrossSectionGeometry/CrossSectionGeometry2/Geometry Z",
         [](hid_t g, int n, auto v, int& s) { ko_write_xsec_geom_z(g, 2, n, v, 0, s); },
         [](hid_t g, int& n, auto v, int& s) { ko_read_xsec_geom_z(g, 2, n, v, s); }},
        {"LineProperties/LineProperties0/Line Prop. From",
         [](hid_t g, int n, auto v, int& s) { ko_write_line_prop_from(g, 0, n, v, 0, s); },
         [](hid_t g, int& n, auto v, int& s) { ko_read_line_prop_from(g, 0, n, v, s); }},
        {"LineProperties/LineProperties0/Line Prop. To",
         [](hid_t g, int n, auto v, int& s) { ko_write_line_prop_to(g, 0, n, v, 0, s); },
         [](hid_t g, int& n, auto v, int& s) { ko_read_line_prop_to(g, 0, n, v, s); }},
        {"LineProperties/LineProperties1/Line Prop. F-Value",
         [](hid_t g, int n, auto v, int& s) { ko_write_ln_prop_f_value(g, 1, n, v, 0, s); },
         [](hid_t g, int& n, auto v, int& s) { ko_read_ln_prop_f_value(g, 1, n, v, s); }},
        {"PointProperties/PointProperties2/Point Prop. Measure",
         [](hid_t g, int n, auto v, int& s) { ko_write_pt_prop_measure(g, 2, n, v, 0, s); },
         [](hid_t g, int& n, auto v, int& s) { ko_read_pt_prop_measure(g, 2, n, v, s); }},
    };
    // All three values are exact in binary (1e10 is 9765625 * 1024), so the vectors can be
    // compared for equality without a tolerance.
    const std::vector<double> dv{0.5, -1.25, 1e10};
    for (const real_case& c : reals) {
        c.write(xs_, 3, dv, st);
        ASSERT_GE(st, 0) << c.path;
        EXPECT_TRUE(link_exists(xs_, c.path)) << c.path;
        int count = 0;
        // The buffer and the count start at zero for each case, so a reader that finds nothing
        // can't pass on the results of the case before it.
        std::vector<double> back(3, 0.0);
        c.read(xs_, count, back, st);
        EXPECT_EQ(count, 3) << c.path;
        EXPECT_EQ(back, dv) << c.path;
    }
}

TEST_F(kolf_xsecs, MissingNumberedGroupsAndDatasets) {
    int st = 0;
    const std::vector<double> v{1, 2};
    // Index 3 is one past the last section. The write must fail without creating the missing
    // group, which the link check confirms.
    ko_write_xsec_geom_x(xs_, 3, 2, v, 0, st);  // sections 0 .. 2 only
    EXPECT_LT(st, 0);
    EXPECT_FALSE(link_exists(xs_, "CrossSectionGeometry/CrossSectionGeometry3"));
    // The 17 and the fives are markers that show whether a read changed its outputs.
    int n = 17;
    std::vector<double> back(2, 5.0);
    // A missing numbered group is an error, in contrast to a missing dataset inside an existing
    // group, which the next read reports as success.
    ko_read_xsec_geom_x(xs_, 3, n, back, st);
    EXPECT_LT(st, 0);
    // A dataset not written yet: the counts and values stay as they were.
    ko_read_xsec_geom_x(xs_, 0, n, back, st);
    EXPECT_GE(st, 0);
    EXPECT_EQ(n, 17);
    EXPECT_EQ(back, (std::vector<double>{5, 5}));
    int number = 8;
    // The group "Material Enums1" exists but its number was never stored, so the call succeeds and
    // the preset 8 remains.
    ko_rd_num_ln_prop_enums(xs_, 1, number, st);
    EXPECT_GE(st, 0);
    EXPECT_EQ(number, 8);
}

// Adds a size query to the write and read pair. The writer takes the number of strings, one joined
// text and the field length; the query returns the count and the room per string, so a caller can
// allocate before reading.
struct string_case {
    const char* path;
    std::function<void(hid_t, int, std::string_view, int, int&)> write;
    std::function<void(hid_t, int&, std::span<char>, int&, int&)> read;
    std::function<void(hid_t, int&, int&, int&)> size;
};

TEST_F(kolf_xsecs, StringListsStoreEveryString) {
    // Each entry ties three wrappers to one dataset, and the loop uses them together: what the
    // writer stores must be what the size query measures and the reader returns.
    const string_case cases[] = {
        {"XSECS/CS Name", [](hid_t g, int n, auto t, int l, int& s) { ko_write_cs_names(g, n, t, l, s); },
         ko_read_cs_names, ko_get_cs_names_size},
        {"XSECS/Reach Name",
         [](hid_t g, int n, auto t, int l, int& s) { ko_write_reach_names(g, n, t, l, s); },
         ko_read_reach_names, ko_get_reach_names_size},
        {"XSECS/Topo ID", [](hid_t g, int n, auto t, int l, int& s) { ko_write_topo_ids(g, n, t, l, s); },
         ko_read_topo_ids, ko_get_topo_ids_size},
        {"XSECS/Note", [](hid_t g, int n, auto t, int l, int& s) { ko_write_notes(g, n, t, l, s); },
         ko_read_notes, ko_get_notes_size},
        {"LineProperties/Line Prop. Name",
         [](hid_t g, int n, auto t, int l, int& s) { ko_write_line_prop_name(g, n, t, l, s); },
         ko_read_line_prop_name, ko_get_line_pname_size},
        {"LineProperties/Line Prop. Description",
         [](hid_t g, int n, auto t, int l, int& s) { ko_write_line_prop_desc(g, n, t, l, s); },
         ko_read_line_prop_desc, ko_get_ln_prop_desc_size},
        {"PointProperties/Point Prop. Name",
         [](hid_t g, int n, auto t, int l, int& s) { ko_write_point_prop_name(g, n, t, l, s); },
         ko_read_point_prop_name, ko_get_point_pname_size},
        {"PointProperties/Point Prop. Desc",
         [](hid_t g, int n, auto t, int l, int& s) { ko_write_point_prop_desc(g, n, t, l, s); },
         ko_read_point_prop_desc, ko_get_pt_prop_desc_size},
        {"Profiles/Topo Name",
         [](hid_t g, int n, auto t, int l, int& s) { ko_write_topo_names(g, n, t, l, s); },
         ko_read_topo_names, ko_get_topo_names_size},
        {"Profiles/Topo Desc",
         [](hid_t g, int n, auto t, int l, int& s) { ko_write_topo_descs(g, n, t, l, s); },
         ko_read_topo_descs, ko_get_topo_descs_size},
        {"LineProperties/Material Enums1/Line Prop. Name",
         [](hid_t g, int n, auto t, int l, int& s) { ko_write_enum_line_pname(g, 1, n, t, l, s); },
         [](hid_t g, int& n, auto t, int& z, int& s) { ko_read_enum_line_pname(g, 1, n, t, z, s); },
         [](hid_t g, int& n, int& z, int& s) { ko_get_en_ln_pname_size(g, 1, n, z, s); }},
    };
    // Two fields of 8 characters, the model's way: blank padded, back to back.
    const std::string text = "Upper   Lower B ";
    for (const string_case& c : cases) {
        int st = 0;
        // The text has no separators: string i is the 8 characters from 8 * i, so the 16
        // characters give exactly two strings.
        c.write(xs_, 2, text, 8, st);
        ASSERT_GE(st, 0) << c.path;
        int count = 0, size = 0;
        c.size(xs_, count, size, st);
        EXPECT_GE(st, 0);
        EXPECT_EQ(count, 2) << c.path;
        // 8 characters plus a terminating null make 9 per string, so both strings together need
        // 18.
        EXPECT_EQ(size, 9) << c.path;
        // Filling with '#' makes the terminators visible: without a null written by the reader,
        // the string comparisons below would run on into the filler.
        std::vector<char> buf(18, '#');
        count = size = 0;
        c.read(xs_, count, buf, size, st);
        EXPECT_GE(st, 0);
        // The padding is part of the stored string, so the three blanks after "Upper" come back
        // and are not trimmed.
        EXPECT_EQ(std::string(buf.data()), "Upper   ") << c.path;
        EXPECT_EQ(std::string(buf.data() + 9), "Lower B ") << c.path;
        // One character short of the 18 needed. The reader must refuse before writing, so the
        // first character is still the filler.
        std::vector<char> small(17, '#');
        c.read(xs_, count, small, size, st);
        EXPECT_EQ(st, ko_out_of_range) << c.path;
        EXPECT_EQ(small[0], '#');
    }
    // A text shorter than count x length never reaches the library.
    int st = 0;
    hid_t other = -1;
    ko_create_xsecs_group(file_, "Other", other, st);
    // 3 strings of 8 need 24 characters, but the text has 16. The new group holds no names from
    // the loop above, so the refusal isn't that of a second write.
    ko_write_cs_names(other, 3, text, 8, st);
    EXPECT_EQ(st, ko_out_of_range);
    H5Gclose(other);
}

TEST_F(kolf_xsecs, EnumerationCountsAndPointPropertiesLeaveNothingOpen) {
    int st = 0;
    ko_wr_num_ln_prop_enums(xs_, 1, 5, st);
    ASSERT_GE(st, 0);
    int before = 0, after = 0, number = 0;
    // The number of open identifiers is taken right before and right after the read. Equal numbers
    // show that the read closed every group and dataset it opened; the write above lies outside
    // the measurement.
    ko_get_num_open_ids(file_, before, st);
    ko_rd_num_ln_prop_enums(xs_, 1, number, st);
    EXPECT_GE(st, 0);
    EXPECT_EQ(number, 5);
    ko_get_num_open_ids(file_, after, st);
    EXPECT_EQ(before, after);
    ko_wr_num_ln_prop_enums(xs_, 2, 5, st);  // no "Material Enums2"
    EXPECT_LT(st, 0);

    // The answer is the status itself: not negative when the point properties are there, negative
    // when they are not. There is no separate output argument.
    ko_has_point_props(xs_, st);
    EXPECT_GE(st, 0);
    // A group with no subgroups gives the negative answer. The test created it directly, so it
    // also has to close it.
    hid_t plain = H5Gcreate2(file_, "Plain", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    ko_has_point_props(plain, st);
    EXPECT_LT(st, 0);
    H5Gclose(plain);
}

}  // namespace
}  // namespace qel::test
