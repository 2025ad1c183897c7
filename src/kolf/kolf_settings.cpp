// Library-wide settings of the model-data library.
#include "kolf/kolf_settings.hpp"

namespace qel {

namespace {
bool g_initialised = false;
bool g_big_endian = false;
bool g_suppress_set = false;
int g_suppress_value = 0;
std::uint64_t g_read_block = kop_default_read_block;
}  // namespace

bool kopIsInitialized() {
    return g_initialised;
}

void kopSetDefaultFileTypes() {
    kopSetFileByteOrder(false);
}

void kopSetFileByteOrder(bool bigEndian) {
    g_big_endian = bigEndian;
    g_initialised = true;
}

// The HDF5 type identifiers are library globals that exist only after the
// library has started, so they are looked up at each call.
hid_t kopGetFloatFileType() {
    return g_big_endian ? H5T_IEEE_F32BE : H5T_IEEE_F32LE;
}
hid_t kopGetDoubleFileType() {
    return g_big_endian ? H5T_IEEE_F64BE : H5T_IEEE_F64LE;
}

void kopSetWriteSuppression(int value) {
    g_suppress_set = true;
    g_suppress_value = value;
}
bool kopIsWriteSuppressionSet() {
    return g_suppress_set;
}
int kopGetWriteSuppression() {
    return g_suppress_value;
}
bool kop_writes_suppressed() {
    return g_suppress_set && g_suppress_value != 0;
}

std::uint64_t kopGetReadBlockSize() {
    return g_read_block;
}
// A block of no values would never advance a block-wise read: 0 is ignored.
void kopSetReadBlockSize(std::uint64_t count) {
    if (count > 0) g_read_block = count;
}

}  // namespace qel
