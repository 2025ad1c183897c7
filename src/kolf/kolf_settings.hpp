#pragma once
// Library-wide settings of the model-data library: the file types of real
// values (byte order), write suppression and the read-block size of the
// indexed readers. Process-wide, set from the single thread of control.
#include <hdf5.h>

#include <cstdint>

namespace qel {

inline constexpr std::uint64_t kop_default_read_block = 2000000;

bool kopIsInitialized();
// Little-endian IEEE file types; marks the settings initialised.
void kopSetDefaultFileTypes();
// Big-endian IEEE file types when bigEndian, else little-endian; marks the
// settings initialised.
void kopSetFileByteOrder(bool bigEndian);
// The file types of new float and double datasets and attributes (the
// little-endian pair until one of the two setters above has run).
hid_t kopGetFloatFileType();
hid_t kopGetDoubleFileType();

// Writes are held back while the setting is marked and its value non-zero.
void kopSetWriteSuppression(int value);
bool kopIsWriteSuppressionSet();
int kopGetWriteSuppression();
bool kop_writes_suppressed();

std::uint64_t kopGetReadBlockSize();
void kopSetReadBlockSize(std::uint64_t count);

}  // namespace qel
