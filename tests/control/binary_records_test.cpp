/*
 * Checks a format of framed binary records, in which each payload stands between two four-byte
 * copies of its length, in little-endian or big-endian order. Most tests write a small sample with
 * binary_record_writer, then read it back or damage its bytes first and look at the kind of
 * io_error that follows. The reader steps through the records with next or require, and a
 * record_in hands out the values of the current record in the order they were written. A writer
 * has to be closed before its file takes the place of an older one of that name.
 */
#include "control/binary_records.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace qel;

namespace {

// Every test works in a folder of its own, so the number of entries in it also shows whether a
// writer left something behind.
class BinaryRecords : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("qel_binary_records_" + std::to_string(::getpid()) + "_" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The stream buffer iterators take the raw characters and skip no white space, so the result
    // matches the file byte for byte.
    std::vector<unsigned char> bytes(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file, so a reader may open it at once. Existing content is replaced.
    void put_bytes(const fs::path& p, const std::vector<unsigned char>& b) {
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    // A cache-like file: format number, a header of four integers, a record
    // of reals and an empty record.
    fs::path write_sample(const std::string& name, byte_order order) {
        // Payloads of 4, 16, 20 and 0 bytes, each with 8 bytes of markers, make 72 bytes. The
        // tests that cut or alter the file rely on these offsets, so a change here must be carried
        // over to them.
        const fs::path p = dir_ / name;
        binary_record_writer out(p, order);
        out.write_items(std::int32_t{7});
        const std::vector<std::int32_t> header{120, 150, 40, -30};
        out.write_items(std::span<const std::int32_t>(header));
        vec1<float> w{0.25f, -1.5f, 3.0e-7f};
        out.write_items(w, 2.5);
        out.write_items();
        out.close();
        return p;
    }
    // Needs a reader that stands before the first record and leaves it at the end of the file, so
    // a second pass needs rewind() first. A failed ASSERT leaves this helper, not the test that
    // called it.
    void expect_sample(binary_record_reader& in) {
        record_in rec;
        ASSERT_TRUE(in.next(rec));
        EXPECT_EQ(rec.size_bytes(), 4u);
        EXPECT_EQ(rec.get<std::int32_t>(), 7);
        ASSERT_TRUE(in.next(rec));
        std::int32_t h[4];
        rec.get(std::span<std::int32_t>(h));
        EXPECT_EQ(h[0], 120);
        EXPECT_EQ(h[3], -30);
        ASSERT_TRUE(in.next(rec));
        // The size of the vector sets how many reals are taken: 12 of the 20 bytes, which leaves 8
        // for the double.
        vec1<float> w(3);
        rec.get(w);
        EXPECT_EQ(w(1), 0.25f);
        EXPECT_EQ(w(2), -1.5f);
        EXPECT_EQ(w(3), 3.0e-7f);
        EXPECT_EQ(rec.get<double>(), 2.5);
        EXPECT_EQ(rec.remaining(), 0u);
        ASSERT_TRUE(in.next(rec));
        // An empty record is not the end of the file: next still returns true for it, and the call
        // after it returns false.
        EXPECT_EQ(rec.size_bytes(), 0u);
        EXPECT_EQ(in.record_number(), 4);
        EXPECT_FALSE(in.next(rec));
    }
    // Runs f and returns the kind of the io_error it throws. Any other exception passes through
    // and fails the test. If nothing is thrown the failure is recorded, and read_failed is
    // returned as a kind that no test here expects.
    template <class F>
    io_error::kind failure(F&& f) {
        try {
            f();
        } catch (const io_error& e) {
            return e.what_kind();
        }
        ADD_FAILURE() << "no io_error thrown";
        return io_error::kind::read_failed;
    }

    fs::path dir_;
};

}  // namespace

TEST_F(BinaryRecords, LittleEndianRecordsAreFramedByTheirByteCount) {
    const fs::path p = dir_ / "one.bin";
    binary_record_writer out(p);
    out.write_items(std::int32_t{7});
    out.close();
    // Marker, payload and marker take four bytes each, lowest byte first, which shows that a
    // writer given no order writes little-endian.
    EXPECT_EQ(bytes(p), (std::vector<unsigned char>{4, 0, 0, 0, 7, 0, 0, 0, 4, 0, 0, 0}));
}

TEST_F(BinaryRecords, RoundTripInEitherByteOrderWithDetection) {
    const fs::path le = write_sample("le.bin", byte_order::little);
    const fs::path be = write_sample("be.bin", byte_order::big);
    const auto b = bytes(be);
    ASSERT_GE(b.size(), 12u);
    EXPECT_EQ((std::vector<unsigned char>(b.begin(), b.begin() + 12)),
              (std::vector<unsigned char>{0, 0, 0, 4, 0, 0, 0, 7, 0, 0, 0, 4}));

    binary_record_reader in_le(le);
    EXPECT_EQ(in_le.order(), byte_order::little);
    expect_sample(in_le);

    binary_record_reader in_be(be);
    EXPECT_EQ(in_be.order(), byte_order::big);
    expect_sample(in_be);
    // The detected order has to survive the rewind, since the second pass reads the same
    // big-endian values.
    in_be.rewind();
    expect_sample(in_be);

    binary_record_reader told(be, byte_order::big);
    expect_sample(told);
}

TEST_F(BinaryRecords, ByteSwappedFileReadInTheWrongOrderIsAnError) {
    const fs::path be = write_sample("be.bin", byte_order::big);
    binary_record_reader in(be, byte_order::little);
    record_in rec;
    // The first marker read little-endian is 2^26 bytes, far beyond the file.
    EXPECT_EQ(failure([&] { in.next(rec); }), io_error::kind::truncated);
}

TEST_F(BinaryRecords, TruncatedFileIsAClearErrorNotGarbage) {
    const fs::path p = write_sample("cut.bin", byte_order::little);
    auto b = bytes(p);
    struct Cut {
        std::size_t keep;
        int good_records;
    };
    // Records end at bytes 12, 36, 64 and 72. Cut inside the second record's
    // leading marker, the third record's payload and its trailing marker, and
    // the trailing marker of the last (empty) record.
    ASSERT_EQ(b.size(), 72u);
    // With 14 bytes kept, 2 of the second record's leading marker remain. 50 keeps 10 of the 20
    // payload bytes of the third record, 62 keeps 2 bytes of its trailing marker, and 70 keeps 2
    // of the last one.
    for (const Cut c : {Cut{14, 1}, Cut{50, 2}, Cut{62, 2}, Cut{70, 3}}) {
        const fs::path q = dir_ / "short.bin";
        put_bytes(q, std::vector<unsigned char>(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(c.keep)));
        binary_record_reader in(q, byte_order::little);
        record_in rec;
        for (int i = 0; i < c.good_records; ++i) ASSERT_TRUE(in.next(rec));
        EXPECT_EQ(failure([&] { in.next(rec); }), io_error::kind::truncated) << "kept " << c.keep;
    }
}

TEST_F(BinaryRecords, DisagreeingMarkersAreReported) {
    const fs::path p = write_sample("bad.bin", byte_order::little);
    auto b = bytes(p);
    // Bytes 0 to 3 are the leading marker and 4 to 7 the payload, so byte 8 is the low byte of the
    // trailing marker, which turns from 4 into 5.
    b[8] = 5;  // trailing marker of record 1
    put_bytes(p, b);
    binary_record_reader in(p, byte_order::little);
    record_in rec;
    try {
        in.next(rec);
        FAIL() << "no exception";
    } catch (const io_error& e) {
        EXPECT_EQ(e.what_kind(), io_error::kind::bad_marker);
        EXPECT_EQ(e.file(), p.string());
        EXPECT_EQ(e.detail(), "Length markers of record 1 disagree (4 and 5)");
    }
}

TEST_F(BinaryRecords, ReadingPastTheEndOfARecordOrTheFileIsAnError) {
    const fs::path p = write_sample("s.bin", byte_order::little);
    binary_record_reader in(p);
    record_in rec;
    in.require(rec);
    std::int32_t two[2];
    // Asks for 8 bytes of a 4-byte record. The error concerns this record alone: the three calls
    // below still reach records 2 to 4, and the next one finds the end.
    EXPECT_EQ(failure([&] { rec.get(std::span<std::int32_t>(two)); }), io_error::kind::short_record);
    in.require(rec);
    in.require(rec);
    in.require(rec);
    EXPECT_EQ(failure([&] { in.require(rec); }), io_error::kind::end_of_file);
}

// A file of several MiB: records of odd lengths whose markers and payloads
// fall across the pieces in which the reader takes the file, and a record
// longer than such a piece. Every record comes back whole, after a rewind
// too, and a cut far into the file is still found.
TEST_F(BinaryRecords, LargeFilesReadBackWholeAcrossTheReadersPieces) {
    const fs::path p = dir_ / "big.bin";
    constexpr int n_small = 30000;
    constexpr std::size_t n_long = 1500000;  // 6 MB of integers
    // Lengths run from 1 to 61 integers and change with each record: record 1 has 1 + 7919 % 61 =
    // 51.
    auto small_len = [](int r) { return static_cast<std::size_t>(1 + (r * 7919) % 61); };
    {
        binary_record_writer out(p, byte_order::big);
        for (int r = 1; r <= n_small; ++r) {
            std::vector<std::int32_t> v(small_len(r));
            // The index k stays below 100, so each integer is unique to its record and place, and
            // a shifted or repeated piece shows up.
            for (std::size_t k = 0; k < v.size(); ++k) v[k] = r * 100 + static_cast<std::int32_t>(k);
            out.write_items(std::span<const std::int32_t>(v));
            if (r == n_small / 2) {
                std::vector<std::int32_t> big(n_long);
                for (std::size_t k = 0; k < n_long; ++k) big[k] = static_cast<std::int32_t>(k) - 7;
                out.write_items(std::span<const std::int32_t>(big));
            }
        }
        out.close();
    }
    ASSERT_GT(fs::file_size(p), std::uintmax_t{8} << 20);
    auto read_all = [&](binary_record_reader& in) {
        record_in rec;
        // Differences are counted and checked once at the end, instead of one expectation for each
        // of more than two million integers.
        int bad = 0;
        for (int r = 1; r <= n_small; ++r) {
            ASSERT_TRUE(in.next(rec)) << r;
            std::vector<std::int32_t> v(rec.size_bytes() / 4);
            ASSERT_EQ(v.size(), small_len(r)) << r;
            rec.get(std::span<std::int32_t>(v));
            for (std::size_t k = 0; k < v.size(); ++k) bad += v[k] != r * 100 + static_cast<std::int32_t>(k);
            if (r == n_small / 2) {
                ASSERT_TRUE(in.next(rec));
                std::vector<std::int32_t> big(rec.size_bytes() / 4);
                ASSERT_EQ(big.size(), n_long);
                rec.get(std::span<std::int32_t>(big));
                for (std::size_t k = 0; k < n_long; ++k) bad += big[k] != static_cast<std::int32_t>(k) - 7;
            }
        }
        EXPECT_EQ(bad, 0);
        EXPECT_FALSE(in.next(rec));
    };
    binary_record_reader in(p);
    EXPECT_EQ(in.order(), byte_order::big);
    read_all(in);
    in.rewind();
    read_all(in);

    // Cut 3 bytes before the end: the last record's trailing marker is short.
    const auto b = bytes(p);
    const fs::path q = dir_ / "big_cut.bin";
    put_bytes(q, std::vector<unsigned char>(b.begin(), b.end() - 3));
    binary_record_reader cut(q, byte_order::big);
    record_in rec;
    // The file holds 30001 records, the long one included. The first 30000 are whole, and the next
    // call meets the cut one.
    for (int r = 1; r < n_small + 1; ++r) ASSERT_TRUE(cut.next(rec)) << r;
    EXPECT_EQ(failure([&] { cut.next(rec); }), io_error::kind::truncated);
}

TEST_F(BinaryRecords, AnOldFileStaysWholeUntilTheNewOneIsClosed) {
    const fs::path p = write_sample("cache.bin", byte_order::little);
    const auto old = bytes(p);
    {
        binary_record_writer out(p);
        out.write_items(std::int32_t{99});
        EXPECT_EQ(bytes(p), old);
        // destroyed without close: the old file stays, no temporary is left
    }
    EXPECT_EQ(bytes(p), old);
    // The single entry is cache.bin itself.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
    {
        binary_record_writer out(p);
        out.write_items(std::int32_t{99});
        out.close();
    }
    binary_record_reader in(p);
    record_in rec;
    in.require(rec);
    EXPECT_EQ(rec.get<std::int32_t>(), 99);
    EXPECT_FALSE(in.next(rec));
}

TEST_F(BinaryRecords, MissingFileCannotBeOpened) {
    // The constructor throws by itself, before a record is asked for.
    EXPECT_EQ(failure([&] { binary_record_reader in(dir_ / "none.bin"); }), io_error::kind::cannot_open);
}
