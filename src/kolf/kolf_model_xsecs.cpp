// Model-side wrappers of the cross-section datasets.
#include "kolf/kolf_files.hpp"
#include "kolf/kolf_model_detail.hpp"
#include "kolf/kolf_model_ext.hpp"
#include "kolf/kolf_xsecs.hpp"

namespace qel {

using kof::fits;
using kof::id_status;
using kof::string_slots;

// Passes spans and string views on to the lower-level functions that store and fetch cross-section
// data in HDF5 groups, and hands each outcome back through the trailing status argument. Array
// writers compare the span with count first, because the callee gets only a bare pointer. Text
// writers first turn the caller's text into slots of equal length. Readers hand over the whole
// span and take count from the callee; for text, a size query beforehand tells the caller how
// large a buffer to bring. Nothing is remembered between calls, so call order and matching counts
// across related arrays rest with the caller.
void ko_create_xsecs_group(hid_t parent, std::string_view name, hid_t& group, int& status) {
    const std::string n = ko_field_text(name);
    status = id_status(koCreateXsecsGroup(parent, n.c_str(), group));
}
// Call this before ko_get_xsecs_group_paths: count and longest are the figures from which the
// caller chooses the slot size and allocates the buffer for the paths.
void ko_get_num_xsecs_groups(hid_t id, int& count, int& longest, int& status) {
    status = koGetNumXsecsGroups(id, count, longest);
}
// All paths share one flat buffer, one slot of slotSize characters per path, so 3 paths in slots
// of 20 need 60 characters.
void ko_get_xsecs_group_paths(hid_t id, int count, int slotSize, std::span<char> buffer, int& status) {
    // The three-argument check covers count times slotSize, not count alone. It has to come first
    // because the callee receives the buffer without its length.
    status = fits(buffer.size(), count, slotSize) ? koGetXsecsGroupPaths(id, count, slotSize, buffer.data())
                                                  : ko_out_of_range;
}
// The number of subgroups is fixed by n here, and the per-index writers further down then address
// their data with an index under the same parent group.
void ko_new_xsecs_subgroups(hid_t group, int n, int compression, int& status) {
    status = koCreateXsecsSubgroups(group, n, compression);
}
void ko_get_num_xsecs(hid_t group, int& n, int& status) {
    status = koGetNumCrossSections(group, n);
}
// Stores the single number m, so there is no span to check; the callee's result becomes the status
// unchanged.
void ko_write_num_line_props(hid_t group, int m, int compression, int& status) {
    status = koWriteNumLineProps(group, m, compression);
}
void ko_read_num_line_props(hid_t group, int& m, int& status) {
    status = koReadNumLineProps(group, m);
}
// The number belongs to entry k alone, so a caller with several entries makes one call for each.
void ko_wr_num_ln_prop_enums(hid_t group, int k, int number, int& status) {
    // The last argument is fixed at -1, so callers cannot choose it here, unlike in
    // ko_write_num_line_props, which forwards its own compression argument.
    status = koWriteNumLinePropEnums(group, k, number, -1);
}
// Use the same k as in ko_wr_num_ln_prop_enums; it is passed on without a range check at this
// level.
void ko_rd_num_ln_prop_enums(hid_t group, int k, int& number, int& status) {
    status = koReadNumLinePropEnums(group, k, number);
}
// The answer itself travels in status, as there is no separate flag argument. A caller must
// therefore tell a negative error from the callee's yes or no instead of testing for failure only.
void ko_has_point_props(hid_t group, int& status) {
    status = koHasPointProps(group);
}

// A span longer than count is accepted, and the callee learns only of count elements: with 6
// values and a count of 4, the last 2 are not handed over. With 3 values and a count of 4 the
// callee is not called and status is ko_out_of_range.
void ko_write_cs_ids(hid_t group, int count, std::span<const int> values, int compression, int& status) {
    status =
        fits(values.size(), count) ? koWriteCsIds(group, count, values.data(), compression) : ko_out_of_range;
}
// No size check is needed at this level because the span carries its own capacity to the callee.
// count is an output, so take the number of valid elements from it and not from the span's size.
void ko_read_cs_ids(hid_t group, int& count, std::span<int> values, int& status) {
    status = koReadCsIds(group, count, values);
}
// text holds all names together, and length is the width of one name's slot, not the length of the
// whole text. There is no compression argument, unlike in the numeric array writers.
void ko_write_cs_names(hid_t group, int count, std::string_view text, int length, int& status) {
    // The slots live in this local vector, so the pointer handed to the writer is good only until
    // this function returns.
    std::vector<char> slots;
    status = string_slots(text, count, length, slots);
    // A negative status from the conversion goes to the caller as it is and nothing is written.
    // Otherwise the writer's result replaces it, so a conversion that succeeded never hides a
    // failed write.
    if (status >= 0) status = koWriteCsNames(group, count, length, slots.data());
}
// The wrapper lists the buffer before size while the callee wants size before the buffer. Keep the
// swap in mind when changing either signature.
void ko_read_cs_names(hid_t group, int& count, std::span<char> text, int& size, int& status) {
    status = koReadCsNames(group, count, size, text);
}
// Run this before ko_read_cs_names: count names of size characters each give the room the text
// buffer needs, for example 10 names of 32 characters take 320.
void ko_get_cs_names_size(hid_t group, int& count, int& size, int& status) {
    status = koGetCsNamesSize(group, count, size);
}
// Works on the same slot layout as ko_write_cs_names, but the count and length are its own; the
// two sets of names need not share a slot width.
void ko_write_reach_names(hid_t group, int count, std::string_view text, int length, int& status) {
    std::vector<char> slots;
    status = string_slots(text, count, length, slots);
    // The callee gets count and length beside the pointer because the slot block has no other mark
    // of where one name ends and the next begins.
    if (status >= 0) status = koWriteReachNames(group, count, length, slots.data());
}
void ko_read_reach_names(hid_t group, int& count, std::span<char> text, int& size, int& status) {
    status = koReadReachNames(group, count, size, text);
}
// The size reported here applies to the reach names only, so do not reuse it for the buffer of
// another text dataset.
void ko_get_reach_names_size(hid_t group, int& count, int& size, int& status) {
    status = koGetReachNamesSize(group, count, size);
}
// Despite the word ids these are text, so they go through slots of fixed length, whereas
// ko_write_cs_ids takes plain integers.
void ko_write_topo_ids(hid_t group, int count, std::string_view text, int length, int& status) {
    std::vector<char> slots;
    status = string_slots(text, count, length, slots);
    if (status >= 0) status = koWriteTopoIds(group, count, length, slots.data());
}
// The caller needs size as well as count afterwards: entry i starts at i times size, so with a
// size of 16 the third entry begins at character 32.
void ko_read_topo_ids(hid_t group, int& count, std::span<char> text, int& size, int& status) {
    status = koReadTopoIds(group, count, size, text);
}
void ko_get_topo_ids_size(hid_t group, int& count, int& size, int& status) {
    status = koGetTopoIdsSize(group, count, size);
}
// Values are passed as doubles without conversion, and neither their order nor their range is
// looked at here.
void ko_write_stations(hid_t group, int count, std::span<const double> values, int compression, int& status) {
    status = fits(values.size(), count) ? koWriteStations(group, count, values.data(), compression)
                                        : ko_out_of_range;
}
// The buffer has to be large enough beforehand. A span cannot grow, and the callee has no means of
// enlarging the caller's storage.
void ko_read_stations(hid_t group, int& count, std::span<double> values, int& status) {
    status = koReadStations(group, count, values);
}
// Type codes are forwarded as they are. The only condition tested is that the span covers count,
// so an unknown code is not stopped at this level.
void ko_write_types(hid_t group, int count, std::span<const int> values, int compression, int& status) {
    status =
        fits(values.size(), count) ? koWriteTypes(group, count, values.data(), compression) : ko_out_of_range;
}
void ko_read_types(hid_t group, int& count, std::span<int> values, int& status) {
    status = koReadTypes(group, count, values);
}
// Kept apart from ko_write_types: both take integers of the same shape, so the compiler cannot
// notice if the two arrays are swapped.
void ko_write_p_types(hid_t group, int count, std::span<const int> values, int compression, int& status) {
    status = fits(values.size(), count) ? koWritePTypes(group, count, values.data(), compression)
                                        : ko_out_of_range;
}
void ko_read_p_types(hid_t group, int& count, std::span<int> values, int& status) {
    status = koReadPTypes(group, count, values);
}
// The links are plain integers with no lookup of what they refer to; a caller that renumbers the
// targets has to write this array again.
void ko_write_csdb_links(hid_t group, int count, std::span<const int> values, int compression, int& status) {
    status = fits(values.size(), count) ? koWriteCsdbLinks(group, count, values.data(), compression)
                                        : ko_out_of_range;
}
void ko_read_csdb_links(hid_t group, int& count, std::span<int> values, int& status) {
    status = koReadCsdbLinks(group, count, values);
}
// One length serves every note, so a single long note widens all slots: 200 notes with a length of
// 500 make a block of 100000 characters even if most are short.
void ko_write_notes(hid_t group, int count, std::string_view text, int length, int& status) {
    std::vector<char> slots;
    status = string_slots(text, count, length, slots);
    if (status >= 0) status = koWriteNotes(group, count, length, slots.data());
}
void ko_read_notes(hid_t group, int& count, std::span<char> text, int& size, int& status) {
    status = koReadNotes(group, count, size, text);
}
// Ask again after notes have been rewritten, since a new length or count changes the buffer that
// ko_read_notes needs.
void ko_get_notes_size(hid_t group, int& count, int& size, int& status) {
    status = koGetNotesSize(group, count, size);
}
// index picks the cross section and count is the number of its points. Only the span is checked
// against count; index goes to the callee unchecked.
void ko_write_xsec_geom_x(hid_t group, int index, int count, std::span<const double> values, int compression,
                          int& status) {
    status = fits(values.size(), count) ? koWriteXsecGeomX(group, index, count, values.data(), compression)
                                        : ko_out_of_range;
}
// index is an input and count an output, both plain integers side by side, so mixing them up would
// still compile when both are variables.
void ko_read_xsec_geom_x(hid_t group, int index, int& count, std::span<double> values, int& status) {
    status = koReadXsecGeomX(group, index, count, values);
}
// The y values are stored by a call separate from the x values. Nothing here compares the two
// counts, so pass the same index and an equal count to keep the points paired.
void ko_write_xsec_geom_y(hid_t group, int index, int count, std::span<const double> values, int compression,
                          int& status) {
    status = fits(values.size(), count) ? koWriteXsecGeomY(group, index, count, values.data(), compression)
                                        : ko_out_of_range;
}
void ko_read_xsec_geom_y(hid_t group, int index, int& count, std::span<double> values, int& status) {
    status = koReadXsecGeomY(group, index, count, values);
}
// A failure here does not undo arrays of the same index that were written earlier, so the caller
// has to test status after each call.
void ko_write_xsec_geom_d(hid_t group, int index, int count, std::span<const double> values, int compression,
                          int& status) {
    status = fits(values.size(), count) ? koWriteXsecGeomD(group, index, count, values.data(), compression)
                                        : ko_out_of_range;
}
void ko_read_xsec_geom_d(hid_t group, int index, int& count, std::span<double> values, int& status) {
    status = koReadXsecGeomD(group, index, count, values);
}
// Shares the argument shape of the x, y and d writers; the callee named in the body is the sole
// difference, which matters when copying one to make another.
void ko_write_xsec_geom_z(hid_t group, int index, int count, std::span<const double> values, int compression,
                          int& status) {
    status = fits(values.size(), count) ? koWriteXsecGeomZ(group, index, count, values.data(), compression)
                                        : ko_out_of_range;
}
void ko_read_xsec_geom_z(hid_t group, int index, int& count, std::span<double> values, int& status) {
    status = koReadXsecGeomZ(group, index, count, values);
}
// The from, to, type and value arrays of one index are written by separate calls. An entry is
// meant to be read across them by position, so element 4 of one goes with element 4 of the others.
void ko_write_line_prop_from(hid_t group, int index, int count, std::span<const double> values,
                             int compression, int& status) {
    status = fits(values.size(), count) ? koWriteLinePropFrom(group, index, count, values.data(), compression)
                                        : ko_out_of_range;
}
void ko_read_line_prop_from(hid_t group, int index, int& count, std::span<double> values, int& status) {
    status = koReadLinePropFrom(group, index, count, values);
}
void ko_write_line_prop_to(hid_t group, int index, int count, std::span<const double> values, int compression,
                           int& status) {
    status = fits(values.size(), count) ? koWriteLinePropTo(group, index, count, values.data(), compression)
                                        : ko_out_of_range;
}
// Size the span for the entries of this index, not for the group as a whole, because the count
// that comes back belongs to index.
void ko_read_line_prop_to(hid_t group, int index, int& count, std::span<double> values, int& status) {
    status = koReadLinePropTo(group, index, count, values);
}
// Integers here, while the neighbouring from and to arrays are doubles; the span types stop a
// caller from passing one for the other.
void ko_write_line_prop_type(hid_t group, int index, int count, std::span<const int> values, int compression,
                             int& status) {
    status = fits(values.size(), count) ? koWriteLinePropType(group, index, count, values.data(), compression)
                                        : ko_out_of_range;
}
void ko_read_line_prop_type(hid_t group, int index, int& count, std::span<int> values, int& status) {
    status = koReadLinePropType(group, index, count, values);
}
// Integer counterpart of ko_write_ln_prop_f_value. They reach different callees, and a span of int
// does not convert to a span of double, so each kind of value needs its own call.
void ko_write_ln_prop_i_value(hid_t group, int index, int count, std::span<const int> values, int compression,
                              int& status) {
    status = fits(values.size(), count)
                 ? koWriteLinePropIValue(group, index, count, values.data(), compression)
                 : ko_out_of_range;
}
void ko_read_ln_prop_i_value(hid_t group, int index, int& count, std::span<int> values, int& status) {
    status = koReadLinePropIValue(group, index, count, values);
}
void ko_write_ln_prop_f_value(hid_t group, int index, int count, std::span<const double> values,
                              int compression, int& status) {
    status = fits(values.size(), count)
                 ? koWriteLinePropFValue(group, index, count, values.data(), compression)
                 : ko_out_of_range;
}
// Read this with the same index as the type array if the two are to be combined, and compare the
// returned counts before walking them together.
void ko_read_ln_prop_f_value(hid_t group, int index, int& count, std::span<double> values, int& status) {
    status = koReadLinePropFValue(group, index, count, values);
}
// Takes no index: from here to the exclusive flags the arrays describe the properties of the whole
// group, one element per property, instead of the entries of one cross section.
void ko_write_line_prop_id(hid_t group, int count, std::span<const int> values, int compression,
                           int& status) {
    status = fits(values.size(), count) ? koWriteLinePropId(group, count, values.data(), compression)
                                        : ko_out_of_range;
}
void ko_read_line_prop_id(hid_t group, int& count, std::span<int> values, int& status) {
    status = koReadLinePropId(group, count, values);
}
// Names have to be given in the same order as the ids from ko_write_line_prop_id, since position
// is all that ties a name to its id here.
void ko_write_line_prop_name(hid_t group, int count, std::string_view text, int length, int& status) {
    std::vector<char> slots;
    status = string_slots(text, count, length, slots);
    if (status >= 0) status = koWriteLinePropName(group, count, length, slots.data());
}
void ko_read_line_prop_name(hid_t group, int& count, std::span<char> text, int& size, int& status) {
    status = koReadLinePropName(group, count, size, text);
}
// Reports the slot size of the names only. Descriptions have their own query,
// ko_get_ln_prop_desc_size, because they are written with a separate length.
void ko_get_line_pname_size(hid_t group, int& count, int& size, int& status) {
    status = koGetLinePropNameSize(group, count, size);
}
// The description length is independent of the name length, so names of 40 and descriptions of 200
// characters can sit side by side for the same properties.
void ko_write_line_prop_desc(hid_t group, int count, std::string_view text, int length, int& status) {
    std::vector<char> slots;
    status = string_slots(text, count, length, slots);
    if (status >= 0) status = koWriteLinePropDesc(group, count, length, slots.data());
}
void ko_read_line_prop_desc(hid_t group, int& count, std::span<char> text, int& size, int& status) {
    status = koReadLinePropDesc(group, count, size, text);
}
void ko_get_ln_prop_desc_size(hid_t group, int& count, int& size, int& status) {
    status = koGetLinePropDescSize(group, count, size);
}
// One integer per property, checked for length alone; the meaning of a category is left to the
// layers on either side.
void ko_wr_ln_prop_category(hid_t group, int count, std::span<const int> values, int compression,
                            int& status) {
    status = fits(values.size(), count) ? koWriteLinePropCategory(group, count, values.data(), compression)
                                        : ko_out_of_range;
}
void ko_read_ln_prop_category(hid_t group, int& count, std::span<int> values, int& status) {
    status = koReadLinePropCategory(group, count, values);
}
// Defaults are doubles, one per property, unlike the float values written per index by
// ko_write_ln_prop_f_value.
void ko_wr_ln_prop_f_default(hid_t group, int count, std::span<const double> values, int compression,
                             int& status) {
    status = fits(values.size(), count) ? koWriteLinePropFDefault(group, count, values.data(), compression)
                                        : ko_out_of_range;
}
void ko_rd_ln_prop_f_default(hid_t group, int& count, std::span<double> values, int& status) {
    status = koReadLinePropFDefault(group, count, values);
}
// The exclusive flags travel as integers and not as bool, because a span needs contiguous elements
// and the callee takes an int pointer.
void ko_write_line_prop_excl(hid_t group, int count, std::span<const int> values, int compression,
                             int& status) {
    status = fits(values.size(), count) ? koWriteLinePropExclusive(group, count, values.data(), compression)
                                        : ko_out_of_range;
}
void ko_read_line_prop_excl(hid_t group, int& count, std::span<int> values, int& status) {
    status = koReadLinePropExclusive(group, count, values);
}
// Here index selects a set of enumeration entries and count is the number of entries in that set,
// so several sets can differ in length.
void ko_write_en_line_prop_id(hid_t group, int index, int count, std::span<const int> values, int compression,
                              int& status) {
    status = fits(values.size(), count)
                 ? koWriteEnumLinePropId(group, index, count, values.data(), compression)
                 : ko_out_of_range;
}
void ko_read_en_line_prop_id(hid_t group, int index, int& count, std::span<int> values, int& status) {
    status = koReadEnumLinePropId(group, index, count, values);
}
// Pairs by position with the ids from ko_write_en_line_prop_id, so use the same index and the same
// order of entries in both calls.
void ko_write_en_line_prop_en(hid_t group, int index, int count, std::span<const int> values, int compression,
                              int& status) {
    status = fits(values.size(), count)
                 ? koWriteEnumLinePropEnum(group, index, count, values.data(), compression)
                 : ko_out_of_range;
}
void ko_read_en_line_prop_en(hid_t group, int index, int& count, std::span<int> values, int& status) {
    status = koReadEnumLinePropEnum(group, index, count, values);
}
// The one text writer here that takes an index, so the slot length may differ from one index to
// the next.
void ko_write_enum_line_pname(hid_t group, int index, int count, std::string_view text, int length,
                              int& status) {
    std::vector<char> slots;
    status = string_slots(text, count, length, slots);
    // index goes in front of count, whereas the other text writers start with count directly after
    // the group.
    if (status >= 0) status = koWriteEnumLinePropName(group, index, count, length, slots.data());
}
void ko_read_enum_line_pname(hid_t group, int index, int& count, std::span<char> text, int& size,
                             int& status) {
    status = koReadEnumLinePropName(group, index, count, size, text);
}
// Query with the index that will be read. The size found for one index says nothing about the
// buffer another one needs.
void ko_get_en_ln_pname_size(hid_t group, int index, int& count, int& size, int& status) {
    status = koGetEnLinePropNameSize(group, index, count, size);
}
// Point properties follow the per-index pattern of the line properties, but with a single measure
// for each entry in place of a from and to pair.
void ko_write_pt_prop_measure(hid_t group, int index, int count, std::span<const double> values,
                              int compression, int& status) {
    status = fits(values.size(), count)
                 ? koWritePointPropMeasure(group, index, count, values.data(), compression)
                 : ko_out_of_range;
}
void ko_read_pt_prop_measure(hid_t group, int index, int& count, std::span<double> values, int& status) {
    status = koReadPointPropMeasure(group, index, count, values);
}
void ko_write_point_prop_type(hid_t group, int index, int count, std::span<const int> values, int compression,
                              int& status) {
    status = fits(values.size(), count)
                 ? koWritePointPropType(group, index, count, values.data(), compression)
                 : ko_out_of_range;
}
void ko_read_point_prop_type(hid_t group, int index, int& count, std::span<int> values, int& status) {
    status = koReadPointPropType(group, index, count, values);
}
// Group-wide again, without an index; the per-index arrays above hold entries, this one holds the
// list of properties.
void ko_write_point_prop_id(hid_t group, int count, std::span<const int> values, int compression,
                            int& status) {
    status = fits(values.size(), count) ? koWritePointPropId(group, count, values.data(), compression)
                                        : ko_out_of_range;
}
void ko_read_point_prop_id(hid_t group, int& count, std::span<int> values, int& status) {
    status = koReadPointPropId(group, count, values);
}
void ko_write_point_prop_name(hid_t group, int count, std::string_view text, int length, int& status) {
    std::vector<char> slots;
    status = string_slots(text, count, length, slots);
    if (status >= 0) status = koWritePointPropName(group, count, length, slots.data());
}
void ko_read_point_prop_name(hid_t group, int& count, std::span<char> text, int& size, int& status) {
    status = koReadPointPropName(group, count, size, text);
}
// The size returned is per name, so the buffer for ko_read_point_prop_name takes count times size
// characters.
void ko_get_point_pname_size(hid_t group, int& count, int& size, int& status) {
    status = koGetPointPropNameSize(group, count, size);
}
void ko_write_point_prop_desc(hid_t group, int count, std::string_view text, int length, int& status) {
    std::vector<char> slots;
    status = string_slots(text, count, length, slots);
    if (status >= 0) status = koWritePointPropDesc(group, count, length, slots.data());
}
void ko_read_point_prop_desc(hid_t group, int& count, std::span<char> text, int& size, int& status) {
    status = koReadPointPropDesc(group, count, size, text);
}
void ko_get_pt_prop_desc_size(hid_t group, int& count, int& size, int& status) {
    status = koGetPointPropDescSize(group, count, size);
}
// Only as many flags as count are handed over, in the order of the point property ids, to which
// nothing but position links them.
void ko_write_point_prop_excl(hid_t group, int count, std::span<const int> values, int compression,
                              int& status) {
    status = fits(values.size(), count) ? koWritePointPropExcl(group, count, values.data(), compression)
                                        : ko_out_of_range;
}
// Topology names and descriptions are separate datasets with their own slot lengths; keep the
// order equal so that entry i of each describes the same item.
void ko_write_topo_names(hid_t group, int count, std::string_view text, int length, int& status) {
    std::vector<char> slots;
    status = string_slots(text, count, length, slots);
    if (status >= 0) status = koWriteTopoNames(group, count, length, slots.data());
}
void ko_read_topo_names(hid_t group, int& count, std::span<char> text, int& size, int& status) {
    status = koReadTopoNames(group, count, size, text);
}
void ko_get_topo_names_size(hid_t group, int& count, int& size, int& status) {
    status = koGetTopoNamesSize(group, count, size);
}
void ko_write_topo_descs(hid_t group, int count, std::string_view text, int length, int& status) {
    std::vector<char> slots;
    status = string_slots(text, count, length, slots);
    if (status >= 0) status = koWriteTopoDescs(group, count, length, slots.data());
}
void ko_read_topo_descs(hid_t group, int& count, std::span<char> text, int& size, int& status) {
    status = koReadTopoDescs(group, count, size, text);
}
// Keep this result apart from the one of ko_get_topo_names_size, as the two slot sizes are chosen
// independently when writing.
void ko_get_topo_descs_size(hid_t group, int& count, int& size, int& status) {
    status = koGetTopoDescsSize(group, count, size);
}

}  // namespace qel
