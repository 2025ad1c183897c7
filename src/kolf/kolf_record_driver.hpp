#pragma once
// The file driver of model-data files opened for writing: every write of a
// session is held in memory and reaches the file at a flush or the close in
// an order that keeps the file whole after each single write, so that a run
// stopped at any instant (SIGKILL included) leaves the records finished
// before it and nothing that points at what is not on disk:
//   1. what lies past the file's stored end of allocation (new chunks, new
//      index nodes, new object-header blocks): nothing on disk points there;
//   2. the superblock, whose end of allocation then covers them;
//   3. the chunk indexes, upper levels before lower ones, and the chunks and
//      heaps rewritten in place: entries past a dataset's stored extent are
//      not read;
//   4. the object headers, with the datasets' extents, last: the bytes that
//      change in one write when they lie within one page of the file (a
//      kill cannot cut such a write), so that a record's datasets grow
//      together or not at all; otherwise first the headers of the datasets
//      other than the series of times (kop_record_counting_header), then
//      the series of times, alone, which counts the record in. A kill that
//      cuts a write or falls between them leaves `Times` counting the
//      records before, the other datasets perhaps holding the next record
//      already, whole.
// This keeps the file whole as long as no write lands on bytes the file on
// disk still reads: room HDF5 gives back at the end of allocation is taken
// off it only past the end of allocation on disk, and a file whose chunks
// are compressed (and so move when rewritten at another size) is made never
// to use given-up room again (koCreateFileKeepingFreedRoom).
#include <hdf5.h>

namespace qel {

// Sets the driver on a file-access property list; negative on failure.
herr_t kop_set_record_driver(hid_t fapl);

// Marks the object header at `header` of a file open for writing as one
// whose extent counts records in: it is laid down after the other headers.
// Nothing for a file not written through the driver; negative on failure.
herr_t kop_record_counting_header(hid_t file, haddr_t header);

}  // namespace qel
