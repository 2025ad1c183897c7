// The remaining model-side wrappers: files, properties, group paths,
// coordinates and calendar; and a file holding every kind of group the
// library writes, read back by HDF5's own tools.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kolf/kolf_attributes.hpp"
#include "kolf/kolf_coords.hpp"
#include "kolf/kolf_errors.hpp"
#include "kolf/kolf_model_ext.hpp"
#include "kolf/kolf_properties.hpp"
#include "kolf_fixture.hpp"
#include "kolf_probe.hpp"

namespace qel::test {
namespace {

// Runs the wrappers for files, properties, group paths, coordinates and calendar dates by writing
// a value, reading it back and comparing. The wrappers hand back their outcome in a last status
// argument, which the tests check where a failure would spoil later steps; the few direct library
// calls return it instead. Some tests work in the file_ of the base class, others create their own
// at kolf_path() and close it again. The last test writes many kinds of group into one file,
// closes it and lets a Python script using h5py print what it finds.
class kolf_model_ext : public kolf_file {
protected:
    std::string kolf_path() { return (dir_ / "model.h5").string(); }
};

TEST_F(kolf_model_ext, VersionsOpenObjectsAndClosingEverything) {
    float v = 0;
    int st = 0;
    ko_get_library_version(v, st);
    EXPECT_EQ(st, 1);
    EXPECT_EQ(v, 2.0f);
    hid_t f = -1, g1 = -1, g2 = -1;
    ko_create_file(kolf_path(), readwrite, f, st);
    ASSERT_GT(st, 0);
    // Reset, so that the 2 expected below must come from the file and not from the library version
    // read above.
    v = 0;
    ko_get_file_version(f, v, st);
    EXPECT_GE(st, 0);
    EXPECT_EQ(v, 2.0f);
    ko_create_generic_group(f, "A", g1, st);
    ko_create_generic_group(f, "B", g2, st);
    int n = 0;
    ko_get_num_open_ids(f, n, st);
    // The file itself counts as an open id: f, g1 and g2 make 3.
    EXPECT_EQ(n, 3);
    ko_close_all_objects(f, st);
    EXPECT_EQ(st, 1);
    // H5Iis_valid gives 0 for an id that is no longer in use and a negative value on error, so
    // both pass. The file id must be gone as well, which is why no ko_close_file follows.
    EXPECT_LE(H5Iis_valid(g1), 0);
    EXPECT_LE(H5Iis_valid(f), 0);
    EXPECT_EQ(kopGetNumErrors(), 0);
}

TEST_F(kolf_model_ext, PropertiesThroughTheWrappers) {
    hid_t p = -1;
    int st = 0;
    ko_create_property_group(file_, p, st);
    ASSERT_GT(st, 0);
    // Closed and opened again so that the rest of the test runs on an id from the open wrapper,
    // not the create wrapper.
    H5Gclose(p);
    ko_open_property_group(file_, p, st);
    ASSERT_GT(st, 0);

    // One string, without the field's trailing blanks.
    ko_write_property_string(p, "Title   ", "  Bay  test    ", st);
    ASSERT_GE(st, 0);
    int count = 0, length = 0;
    ko_get_prop_str_length(p, "Title", count, length, st);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(length, 12);  // "  Bay  test" and its zero
    std::vector<char> text(12);
    // The count of 12 includes the closing zero and just fits the buffer. The leading and inner
    // blanks must survive, since trimming applies to the end of the text.
    ko_read_property_string(p, "Title", 1, 12, text, st);
    ASSERT_GE(st, 0);
    EXPECT_STREQ(text.data(), "  Bay  test");
    ko_read_property_string(p, "Title", 1, 13, text, st);  // more than the buffer
    EXPECT_EQ(st, ko_out_of_range);

    const int iv[] = {1, -2, 3};
    // 4000000000 is above the largest signed 32-bit value, 2147483647, so a detour through int
    // would show when it is read back.
    const unsigned uv[] = {4000000000u, 1};
    const double dv[] = {0.25, -8};
    ko_write_property_int(p, "I", 3, iv, 0, st);
    ASSERT_GE(st, 0);
    ko_write_property_u_int(p, "U", 2, uv, 0, st);
    ASSERT_GE(st, 0);
    ko_write_property_double(p, "D", 2, dv, -1, st);
    ASSERT_GE(st, 0);
    // dv holds two values and three are asked for, so the wrapper must refuse.
    ko_write_property_double(p, "E", 3, dv, -1, st);  // more than the caller holds
    EXPECT_EQ(st, ko_out_of_range);

    // The type codes the library reports: 1 for int, 5 for unsigned, 3 for double and 4 for
    // string.
    const std::pair<const char*, int> types[] = {{"I", 1}, {"U", 5}, {"D", 3}, {"Title", 4}};
    for (const auto& [name, want] : types) {
        int t = 0;
        ko_get_property_type(p, name, t, st);
        EXPECT_EQ(t, want) << name;
    }
    std::vector<double> back(2);
    ko_read_property_double(p, "D", 2, back, st);
    EXPECT_EQ(back, (std::vector<double>{0.25, -8}));
    unsigned ub[2] = {};
    ASSERT_GE(koReadPropertyUInt(p, "U", 2, ub), 0);
    EXPECT_EQ(ub[0], 4000000000u);

    ko_logical exists = 0;
    ko_does_property_exist(p, "D  ", exists, st);
    EXPECT_EQ(st, 1);
    EXPECT_EQ(exists, 1);
    // Absence is an answer, not an error: the status stays 1, and exists, still 1 from the call
    // before, must be set to 0.
    ko_does_property_exist(p, "Nothing", exists, st);
    EXPECT_EQ(st, 1);
    EXPECT_EQ(exists, 0);

    // Starts empty, because this reader sizes the vector itself.
    std::vector<char> all;
    EXPECT_GE(kofAllocReadPropString(p, "Title ", count, length, all), 0);
    EXPECT_STREQ(all.data(), "  Bay  test");
    H5Gclose(p);
}

TEST_F(kolf_model_ext, GroupPathsNeedTheirLengthPlusOne) {
    hid_t g = H5Gcreate2(file_, "G", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    hid_t d = H5Gcreate2(g, "D", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    int length = 0, st = 0;
    ko_get_group_path_size(d, length, st);
    EXPECT_EQ(length, 4);  // "/G/D"
    // The size counts the leading slash and no closing zero, while the path comes back without the
    // slash. "G/D" and its zero therefore take 4 bytes, the same number as "/G/D" has characters.
    std::vector<char> buf(4);
    ko_get_group_path(d, 4, buf, st);
    EXPECT_EQ(st, 0);
    EXPECT_STREQ(buf.data(), "G/D");
    // A length of 5 exceeds the 4 bytes of buf and is refused.
    ko_get_group_path(d, 5, buf, st);
    EXPECT_EQ(st, ko_out_of_range);
    H5Gclose(d);
    H5Gclose(g);
}

TEST_F(kolf_model_ext, CoordinateAttributesThroughTheWrappers) {
    hid_t f = -1, c = -1;
    int st = 0;
    ko_create_file(kolf_path(), readwrite, f, st);
    ko_create_coord_group(f, c, st);
    ASSERT_EQ(st, 1);
    using iset = void (*)(hid_t, int, int&);
    using iget = void (*)(hid_t, int&, int&);
    // Latitude comes last and is left as an integer attribute, which the refused real getter
    // further down relies on.
    const std::pair<iset, iget> ints[] = {
        {ko_set_horiz_datum, ko_get_horiz_datum}, {ko_set_horiz_units, ko_get_horiz_units},
        {ko_set_vert_datum, ko_get_vert_datum},   {ko_set_vert_units, ko_get_vert_units},
        {ko_set_utm_zone, ko_get_utm_zone},       {ko_set_spc_zone, ko_get_spc_zone},
        {ko_set_hpgn_area, ko_get_hpgn_area},     {ko_set_ellipse, ko_get_ellipse},
        {ko_set_latitude, ko_get_latitude},
    };
    // The values run from 10 to 18, one per pair, so a getter that reads an attribute set earlier
    // in the loop gives a wrong number.
    int k = 10;
    for (const auto& [set, get] : ints) {
        set(c, k, st);
        ASSERT_GE(st, 0);
        int v = 0;
        get(c, v, st);
        EXPECT_EQ(v, k++);
    }
    using dset = void (*)(hid_t, double, int&);
    using dget = void (*)(hid_t, double&, int&);
    const std::pair<dset, dget> reals[] = {{ko_set_major_r, ko_get_major_r},
                                           {ko_set_minor_r, ko_get_minor_r},
                                           {ko_set_longitude_value, ko_get_longitude_value}};
    // Halving changes just the exponent of a double, so 6378137, 3189068.5 and 1594534.25 are
    // exact and can be compared with EXPECT_EQ.
    double r = 6378137.0;
    for (const auto& [set, get] : reals) {
        set(c, r, st);
        ASSERT_GE(st, 0);
        double v = 0;
        get(c, v, st);
        EXPECT_EQ(v, r);
        r /= 2;
    }
    // One name, two forms: the integer getter refuses the real one.
    int code = 0;
    ko_get_longitude(c, code, st);
    EXPECT_EQ(st, ko_bad_class);
    double lat = 0;
    // The reverse case: Latitude still holds the integer 18, and the real getter refuses it.
    ko_get_latitude_value(c, lat, st);
    EXPECT_EQ(st, ko_bad_class);
    // The integer attribute has to go before the same name is used for a real value.
    H5Adelete(c, "Latitude");
    ko_set_latitude_value(c, 45.5, st);
    ASSERT_GE(st, 0);
    ko_get_latitude_value(c, lat, st);
    EXPECT_EQ(lat, 45.5);
    int version = 0;
    ko_get_coord_version(c, version, st);
    EXPECT_EQ(version, 2);
    H5Gclose(c);

    hid_t v = -1;
    ko_create_vector_dataset(f, "V", "m/s", "Hours", 0, v, st);
    // Set to 1 first, so that the 0 expected for a new dataset must have been written by the
    // reader.
    ko_logical local = 1;
    ko_read_local_coords(v, local, st);
    EXPECT_EQ(local, 0);
    ko_write_local_coords(v, st);
    ko_read_local_coords(v, local, st);
    EXPECT_EQ(local, 1);
    H5Gclose(v);
    ko_close_file(f, st);
}

TEST_F(kolf_model_ext, JulianDaysBackToCalendarDatesWithTheEraAsAnInteger) {
    // Era is 1 for AD and 0 for BC. Julian days begin at noon, so a whole number gives hour 12 and
    // a fraction of .5 gives midnight: 2299160.5 is the start of 15 October 1582, the first day of
    // the Gregorian calendar.
    struct case_t {
        double jd;
        int era, year, month, day, hour, minute, second;
    };
    const case_t cases[] = {
        {2451545.0, 1, 2000, 1, 1, 12, 0, 0},
        {0.0, 0, 4713, 1, 1, 12, 0, 0},
        {2299160.5, 1, 1582, 10, 15, 0, 0, 0},
    };
    for (const case_t& c : cases) {
        // The era starts at -7, which no case expects, so an era left unset would show.
        int era = -7, y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, st = 0;
        ko_julian_to_calendar(era, y, mo, d, h, mi, s, c.jd, st);
        EXPECT_EQ(st, 1);
        EXPECT_EQ((std::vector<int>{era, y, mo, d, h, mi, s}),
                  (std::vector<int>{c.era, c.year, c.month, c.day, c.hour, c.minute, c.second}))
            << c.jd;
        double back = 0;
        ko_calendar_to_julian(era, y, mo, d, h, mi, s, back, st);
        // The date converted back must give the very same day number, fraction included.
        EXPECT_EQ(back, c.jd);
    }
}

TEST_F(kolf_model_ext, ReadersTheModelUsesForGridsAndProjections) {
    hid_t f = -1, p = -1, c = -1, v = -1;
    int st = 0;
    ko_create_file(kolf_path(), readwrite, f, st);
    ko_create_property_group(f, p, st);
    const int cells[] = {1, 0, 1};
    // Both latitudes are exact in binary, so the floats read back can be compared for equality.
    const float lats[] = {45.5f, 46.0f};
    ko_write_property_int(p, "CellTypes", 3, cells, 0, st);
    ko_write_property_float(p, "Latitudes", 2, lats, 0, st);
    ASSERT_GE(st, 0);
    int n = 0;
    ko_get_property_number(p, "CellTypes  ", n, st);
    EXPECT_EQ(n, 3);
    std::vector<int> ib(3);
    ko_read_property_int(p, "CellTypes", 3, ib, st);
    EXPECT_EQ(ib, (std::vector<int>{1, 0, 1}));
    std::vector<float> fb(2);
    ko_read_property_float(p, "Latitudes", 2, fb, st);
    EXPECT_EQ(fb, (std::vector<float>{45.5f, 46.0f}));
    ko_read_property_float(p, "Latitudes", 3, fb, st);  // more than the buffer holds
    EXPECT_EQ(st, ko_out_of_range);
    H5Gclose(p);

    ko_create_coord_group(f, c, st);
    ko_set_longitude(c, 7, st);
    ASSERT_GE(st, 0);
    ko_set_longitude(c, 8, st);  // rewritten
    int code = 0;
    ko_get_longitude(c, code, st);
    EXPECT_EQ(code, 8);
    const std::string wkt = "PROJCS[\"UTM 17N\",GEOGCS[\"WGS 84\"]]";
    ASSERT_GE(koSetWkt(c, wkt.c_str()), 0);
    int length = 0;
    ko_get_wkt_string_size(c, length, st);
    EXPECT_EQ(length, static_cast<int>(wkt.size()));
    // The reported size leaves out the closing zero: this text has 34 characters and needs 35
    // bytes.
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    ko_get_wkt(c, text, st);
    ASSERT_GE(st, 0);
    EXPECT_EQ(std::string(text.data()), wkt);
    // One byte too few, 34, leaves no room for the zero, so the read must fail.
    std::vector<char> shorter(static_cast<std::size_t>(length));
    ko_get_wkt(c, shorter, st);
    EXPECT_LT(st, 0);
    H5Gclose(c);

    ko_create_vector_dataset(f, "V", "m/s", "Hours", 0, v, st);
    ko_write_dset_loc_ij(v, 0, 1, st);
    ASSERT_GE(st, 0);
    // Both start at -1 because 0 is one of the values expected.
    int i = -1, j = -1;
    ko_read_dset_location_ij(v, i, j, st);
    EXPECT_EQ((std::vector<int>{i, j}), (std::vector<int>{0, 1}));
    H5Gclose(v);
    ko_close_file(f, st);
}

// A file with a mesh, a grid, cross sections, geometric paths, a
// multi-dataset group and a partly written dataset group, as h5py sees it.
TEST_F(kolf_model_ext, EveryKindOfGroupOpensInH5py) {
    int code = 0;
    // A trial import, so that a machine without h5py skips the test instead of failing it.
    run_command("/usr/bin/python3 -c 'import h5py' 2>/dev/null", code);
    if (code != 0) GTEST_SKIP() << "h5py is not installed for /usr/bin/python3";
    hid_t f = -1, mesh = -1, grid = -1, xs = -1, gp = -1, multi = -1, ds = -1;
    int st = 0;
    ko_create_file(kolf_path(), readwrite, f, st);
    ASSERT_GT(st, 0);
    ko_create_mesh_group(f, "Mesh", mesh, st);
    ko_set_num_nodes(mesh, 3, st);
    const double x[] = {0, 1, 0}, y[] = {0, 0, 1};
    // The x values go in first and y is added to the same dataset. The script sees it as 3 by 3,
    // one row per node and a column for each coordinate.
    ko_write_node_locations(mesh, 3, x, 0, st);
    ko_write_node_loc_y(mesh, 3, y, st);
    ko_set_num_elements(mesh, 1, st);
    ko_set_all_els_same_type(mesh, 3, st);
    const int ids[] = {1, 2, 3};
    ko_write_elem_node_ids(mesh, 1, 3, ids, 0, st);
    ASSERT_GE(st, 0);
    ko_create_grid_group(f, "Grid", grid, st);
    ko_set_num_dimensions(grid, 2, st);
    ko_set_origin(grid, 1, 2, 3, st);
    const double ci[] = {0, 1, 2};
    ko_set_grid_coords_i(grid, 3, ci, st);
    ko_create_xsecs_group(f, "XS", xs, st);
    ko_new_xsecs_subgroups(xs, 2, 0, st);
    // The names are packed in fixed fields of 4 characters without zeros, so the script must read
    // them back with their blanks.
    ko_write_cs_names(xs, 2, "A   B   ", 4, st);
    ASSERT_GE(st, 0);
    ko_create_gpath_group(f, "Paths", "g", 1, gp, -999.0, st);
    // Two points of three coordinates at one time, which gives the shape (1, 2, 3). The larger
    // value per coordinate, from (1, 2, 3) and (4, 5, 6), is 4, 5, 6.
    const double loc[] = {1, 2, 3, 4, 5, 6};
    ko_write_particle_step(gp, 3, 0.0, 2, loc, st);
    ASSERT_GE(st, 0);
    ko_create_mult_dsets_grp(f, "Multi", "guid", multi, st);
    ko_create_scalar_dataset(multi, "S", "m", "Hours", 0, ds, st);
    int step = 0;
    // Adds a step at 0.5 hours with its minimum and maximum but no values; the activity flags for
    // that step follow separately.
    ko_wr_scal_step_no_vals(ds, 0.5, 3, 0.0f, 1.0f, step, st);
    const unsigned char flags[] = {1, 0, 1};
    ko_write_activity_step(ds, 3, flags, st);
    ASSERT_GE(st, 0);
    // The objects are closed before the file because h5py opens it from another process, and an
    // open object would keep the file open here.
    for (hid_t g : {mesh, grid, xs, gp, multi, ds}) H5Gclose(g);
    ko_close_file(f, st);
    ASSERT_GE(st, 0);

    // The helper t() accepts Grouptype as a scalar or as an array of one, since h5py returns
    // either form depending on the attribute's dataspace.
    const std::string script =
        "import h5py\n"
        "f = h5py.File('" +
        kolf_path() +
        "', 'r')\n"
        "def t(p):\n"
        "    v = f[p].attrs['Grouptype']\n"
        "    return (v[0] if getattr(v, 'shape', ()) else v).decode()\n"
        "print(t('Mesh'), t('Grid'), t('XS'), t('Paths'), t('Multi'), t('Multi/S'))\n"
        "print(f['Mesh/Nodes/NodeLocs'].shape, list(f['Mesh/Elements/Nodeids'][0]))\n"
        "print(list(f['Grid'].attrs['Origin']), list(f['XS/XSECS/CS Name'][:]))\n"
        "print(f['Paths/Locations'].shape, list(f['Paths'].attrs['GeompathMaxs']))\n"
        "print(f['Multi/Guid'][0].decode(), f['Multi/S/Active'].shape, list(f['Multi/S/Active'][0]))\n";
    // The quoted PYEOF keeps the shell from expanding anything in the script, and 2>&1 brings a
    // Python traceback into the failure message.
    const std::string out = run_command("/usr/bin/python3 - <<'PYEOF' 2>&1\n" + script + "PYEOF\n", code);
    ASSERT_EQ(code, 0) << out;
    EXPECT_EQ(out,
              "MESH GRID XSECS GEOMETRIC PATHS MULTI DATASETS DATASET SCALAR\n"
              "(3, 3) [1, 2, 3]\n"
              "[1.0, 2.0, 3.0] [b'A   ', b'B   ']\n"
              "(1, 2, 3) [4.0, 5.0, 6.0]\n"
              "guid (1, 3) [1, 0, 1]\n");
}

}  // namespace
}  // namespace qel::test
