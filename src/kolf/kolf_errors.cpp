// The error list of the model-data library and HDF5's error handler.
#include "kolf/kolf_errors.hpp"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace qel {

namespace {

// The slots come into being together when the first line is added and are
// freed together when the list is cleared.
std::unique_ptr<char[]> g_slots;
int g_count = 0;

void copy_line(char* dst, const char* src) {
    std::size_t n = std::strlen(src);
    if (n > kop_error_line_size - 1) n = kop_error_line_size - 1;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

}  // namespace

void kopAddError(const char* text) {
    if (text == nullptr) return;
    if (!g_slots) {
        g_slots.reset(new (std::nothrow) char[kop_max_errors * kop_error_line_size]);
        if (!g_slots) return;  // no memory for messages: nothing can be kept
        g_count = 0;
    }
    if (g_count >= kop_max_errors) return;
    copy_line(g_slots.get() + static_cast<std::size_t>(g_count) * kop_error_line_size, text);
    ++g_count;
}

int kopGetNumErrors() {
    return g_count;
}

int kopGetErrors(int count, char* const* buffers) {
    if (!g_slots || count != g_count || buffers == nullptr) return -1;
    for (int i = 0; i < count; ++i) {
        if (buffers[i] == nullptr) continue;
        copy_line(buffers[i], g_slots.get() + static_cast<std::size_t>(i) * kop_error_line_size);
    }
    return 1;
}

void kopClearErrors() {
    g_slots.reset();
    g_count = 0;
}

herr_t kopFormatErrorEntry(unsigned n, const H5E_error2_t* entry, void*) {
    if (entry == nullptr) return 0;
    char line[kop_error_line_size];
    // snprintf cuts a line that does not fit; the cut line loses its newline.
    std::snprintf(line, sizeof line, "%*s#%03u: %s line %u in %s(): %s\n", 2, "", n,
                  entry->file_name ? entry->file_name : "", entry->line,
                  entry->func_name ? entry->func_name : "", entry->desc ? entry->desc : "");
    kopAddError(line);

    char msg[kop_error_line_size];
    H5E_type_t type;
    if (H5Eget_msg(entry->maj_num, &type, msg, sizeof msg) < 0) msg[0] = '\0';
    std::snprintf(line, sizeof line, "%*smajor(%02lld): %s\n", 4, "", static_cast<long long>(entry->maj_num),
                  msg);
    kopAddError(line);
    if (H5Eget_msg(entry->min_num, &type, msg, sizeof msg) < 0) msg[0] = '\0';
    std::snprintf(line, sizeof line, "%*sminor(%02lld): %s\n", 4, "", static_cast<long long>(entry->min_num),
                  msg);
    kopAddError(line);
    return 0;
}

herr_t kopHdfErrorCallback(hid_t, void*) {
    // Take the stack out first: the message look-ups made while formatting
    // are HDF5 calls themselves and would otherwise reset it mid-walk.
    hid_t stack = H5Eget_current_stack();
    if (stack < 0) return 0;
    H5Ewalk2(stack, H5E_WALK_UPWARD, kopFormatErrorEntry, nullptr);
    H5Eclose_stack(stack);
    return 0;
}

int kopInstallErrorHandler() {
    return H5Eset_auto2(H5E_DEFAULT, kopHdfErrorCallback, nullptr) < 0 ? -1 : 1;
}

kop_quiet_errors::kop_quiet_errors() {
    saved_ = H5Eget_auto2(H5E_DEFAULT, &func_, &data_) >= 0;
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
}

kop_quiet_errors::~kop_quiet_errors() {
    if (saved_) H5Eset_auto2(H5E_DEFAULT, func_, data_);
}

}  // namespace qel
