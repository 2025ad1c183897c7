// The file driver of model-data files opened for writing (see the header for
// the order in which a session's writes reach the file).
#include "kolf/kolf_record_driver.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "control/own_files.hpp"
#include "control/temp_names.hpp"

namespace qel {

namespace {

struct piece {
    H5FD_mem_t type = H5FD_MEM_DEFAULT;
    std::vector<unsigned char> bytes;
};

struct held_writes {
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
    haddr_t eoa = 0;
    std::map<haddr_t, piece> pending;  // disjoint ranges by their start
    bool truncate_wanted = false;
    // The object headers whose extent counts a group's records (its series
    // of times), laid down after the other headers.
    std::set<haddr_t> counting;
};

// The driver's file: HDF5's part first.
struct record_file {
    H5FD_t pub;
    held_writes* d;
};

held_writes& of(const H5FD_t* f) {
    return *reinterpret_cast<const record_file*>(f)->d;
}

// The files open through the driver (to find a file's own from its handle).
std::mutex open_files_lock;
std::set<held_writes*>& open_files() {
    static std::set<held_writes*> files;
    return files;
}

// Object headers that far apart are written piece by piece.
constexpr haddr_t one_write_span = haddr_t{1} << 20;

// A write within one page of the file is laid down whole or not at all by a
// kill: the kernel copies a write page by page and stops, when the process
// is killed, only between pages.
constexpr haddr_t page_bytes = 4096;

bool within_one_page(haddr_t from, haddr_t to) {
    return to > from && from / page_bytes == (to - 1) / page_bytes;
}

bool write_all(int fd, const unsigned char* p, std::size_t n, haddr_t at) {
    while (n > 0) {
        const ssize_t w = pwrite(fd, p, n, static_cast<off_t>(at));
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
        at += static_cast<haddr_t>(w);
    }
    return true;
}

bool read_all(int fd, unsigned char* p, std::size_t n, haddr_t at) {
    while (n > 0) {
        const ssize_t r = pread(fd, p, n, static_cast<off_t>(at));
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (r == 0) {  // past the end: zeros
            std::memset(p, 0, n);
            return true;
        }
        p += r;
        n -= static_cast<std::size_t>(r);
        at += static_cast<haddr_t>(r);
    }
    return true;
}

haddr_t disk_length(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return HADDR_UNDEF;
    return static_cast<haddr_t>(st.st_size);
}

std::uint64_t little_endian(const unsigned char* p) {
    std::uint64_t v = 0;
    for (int k = 7; k >= 0; --k) v = (v << 8) | p[k];
    return v;
}

// The end of allocation the superblock on disk holds; HADDR_UNDEF when it
// cannot be told (no superblock at the start, other address sizes).
haddr_t stored_eoa(int fd) {
    unsigned char b[64];
    if (!read_all(fd, b, sizeof b, 0)) return HADDR_UNDEF;
    static const unsigned char signature[8] = {0x89, 'H', 'D', 'F', '\r', '\n', 0x1a, '\n'};
    if (std::memcmp(b, signature, 8) != 0) return HADDR_UNDEF;
    const int version = b[8];
    std::size_t at = 0;
    if (version == 0 || version == 1) {
        if (b[13] != 8) return HADDR_UNDEF;
        at = (version == 0 ? 24 : 28) + 16;
    } else if (version == 2 || version == 3) {
        if (b[9] != 8) return HADDR_UNDEF;
        at = 12 + 16;
    } else {
        return HADDR_UNDEF;
    }
    return static_cast<haddr_t>(little_endian(b + at));
}

// Takes [addr, addr + n) out of the held writes (pieces overlapping it are
// cut), so that a new write can stand there alone.
void cut_out(std::map<haddr_t, piece>& m, haddr_t addr, haddr_t n) {
    const haddr_t end = addr + n;
    auto it = m.upper_bound(addr);
    if (it != m.begin()) {
        auto prev = std::prev(it);
        if (prev->first + prev->second.bytes.size() > addr) it = prev;
    }
    while (it != m.end() && it->first < end) {
        const haddr_t s = it->first, e = s + it->second.bytes.size();
        if (e > end) {
            piece right;
            right.type = it->second.type;
            right.bytes.assign(it->second.bytes.begin() + static_cast<std::ptrdiff_t>(end - s),
                               it->second.bytes.end());
            m.emplace(end, std::move(right));
        }
        if (s < addr) {
            it->second.bytes.resize(static_cast<std::size_t>(addr - s));
            ++it;
        } else {
            it = m.erase(it);
        }
    }
}

// Writes the held pieces in the order that keeps the file whole after each
// single write.
herr_t commit(held_writes& h) {
    if (h.pending.empty()) return 0;
    haddr_t length = disk_length(h.fd);
    if (length == HADDR_UNDEF) return -1;
    // What lies at or past the stored end of allocation is not reached from
    // the file on disk (a stopped session's writes past it included).
    haddr_t untouched = stored_eoa(h.fd);
    if (untouched == HADDR_UNDEF || untouched > length) untouched = length;

    std::vector<std::pair<haddr_t, const piece*>> fresh, super, heaps, index, headers;
    for (const auto& [addr, p] : h.pending) {
        if (addr >= untouched) {
            fresh.emplace_back(addr, &p);
            continue;
        }
        switch (p.type) {
            case H5FD_MEM_SUPER:
                super.emplace_back(addr, &p);
                break;
            case H5FD_MEM_BTREE:
                index.emplace_back(addr, &p);
                break;
            case H5FD_MEM_OHDR:
                headers.emplace_back(addr, &p);
                break;
            default:
                heaps.emplace_back(addr, &p);
                break;
        }
    }
    // 1. new room, adjoining pieces in one write
    for (std::size_t k = 0; k < fresh.size();) {
        std::size_t j = k + 1;
        haddr_t end = fresh[k].first + fresh[k].second->bytes.size();
        while (j < fresh.size() && fresh[j].first == end) end += fresh[j++].second->bytes.size();
        if (j == k + 1) {
            if (!write_all(h.fd, fresh[k].second->bytes.data(), fresh[k].second->bytes.size(),
                           fresh[k].first))
                return -1;
        } else {
            std::vector<unsigned char> run;
            run.reserve(static_cast<std::size_t>(end - fresh[k].first));
            for (std::size_t i = k; i < j; ++i)
                run.insert(run.end(), fresh[i].second->bytes.begin(), fresh[i].second->bytes.end());
            if (!write_all(h.fd, run.data(), run.size(), fresh[k].first)) return -1;
        }
        k = j;
    }
    // the file reaches the end of allocation the superblock is to hold
    length = disk_length(h.fd);
    if (length == HADDR_UNDEF) return -1;
    if (length < h.eoa && ftruncate(h.fd, static_cast<off_t>(h.eoa)) != 0) return -1;

    auto put = [&](const std::vector<std::pair<haddr_t, const piece*>>& list) {
        for (const auto& [addr, p] : list)
            if (!write_all(h.fd, p->bytes.data(), p->bytes.size(), addr)) return false;
        return true;
    };
    // 2. the superblock; 3. heaps and chunks rewritten in place, then the
    // chunk indexes from the root down (a v1 node: "TREE", type, level)
    if (!put(super) || !put(heaps)) return -1;
    auto level = [](const piece* p) {
        const auto& b = p->bytes;
        if (b.size() >= 6 && std::memcmp(b.data(), "TREE", 4) == 0) return 256 + b[5];
        if (b.size() >= 4 && std::memcmp(b.data(), "BTHD", 4) == 0) return 1024;
        if (b.size() >= 4 && std::memcmp(b.data(), "BTIN", 4) == 0) return 512;
        return 0;
    };
    std::stable_sort(index.begin(), index.end(),
                     [&](const auto& a, const auto& b) { return level(a.second) > level(b.second); });
    if (!put(index)) return -1;
    // 4. the object headers, which hold the datasets' extents. Only the bytes
    // that differ from the file are written. Where they lie within one page
    // they go in one write, which a kill cannot cut: a record's datasets grow
    // together or not at all. Otherwise the headers of every dataset but the
    // series of times go first (in one write when close together), and the
    // series of times, whose extent counts the record in, last, each alone:
    // a kill within or between these writes leaves `Times` counting the
    // records before (the other datasets perhaps holding the next one
    // already, whole) or all of them.
    if (!headers.empty()) {
        std::vector<std::pair<haddr_t, haddr_t>> changed;  // per header, [from, to)
        haddr_t lo = HADDR_UNDEF, hi = 0;
        std::vector<unsigned char> disk;
        for (const auto& [addr, p] : headers) {
            disk.resize(p->bytes.size());
            if (!read_all(h.fd, disk.data(), disk.size(), addr)) return -1;
            std::size_t a = 0, b = disk.size();
            while (a < b && disk[a] == p->bytes[a]) ++a;
            while (b > a && disk[b - 1] == p->bytes[b - 1]) --b;
            changed.emplace_back(addr + a, addr + b);
            if (a == b) continue;
            lo = std::min(lo, addr + a);
            hi = std::max(hi, addr + b);
        }
        auto put_range = [&](haddr_t from, haddr_t to, std::size_t first, std::size_t last) {
            std::vector<unsigned char> span(static_cast<std::size_t>(to - from));
            if (!read_all(h.fd, span.data(), span.size(), from)) return false;
            for (std::size_t k = first; k < last; ++k) {
                const auto& [addr, p] = headers[k];
                const haddr_t s0 = std::max(addr, from), e0 = std::min(addr + p->bytes.size(), to);
                if (s0 < e0)
                    std::memcpy(span.data() + (s0 - from), p->bytes.data() + (s0 - addr),
                                static_cast<std::size_t>(e0 - s0));
            }
            return write_all(h.fd, span.data(), span.size(), from);
        };
        if (lo == HADDR_UNDEF) {
            // (nothing changed)
        } else if (within_one_page(lo, hi)) {
            if (!put_range(lo, hi, 0, headers.size())) return -1;
        } else {
            std::vector<std::pair<haddr_t, const piece*>> rest;
            std::vector<std::size_t> last;
            for (std::size_t k = 0; k < headers.size(); ++k) {
                const haddr_t addr = headers[k].first, end = addr + headers[k].second->bytes.size();
                const auto c = h.counting.lower_bound(addr);
                if (c != h.counting.end() && *c < end)
                    last.push_back(k);
                else
                    rest.push_back(headers[k]);
            }
            if (!rest.empty()) {
                const haddr_t first = rest.front().first;
                const haddr_t end = rest.back().first + rest.back().second->bytes.size();
                if (rest.size() > 1 && end - first <= one_write_span) {
                    std::vector<unsigned char> span(static_cast<std::size_t>(end - first));
                    if (!read_all(h.fd, span.data(), span.size(), first)) return -1;
                    for (const auto& [addr, p] : rest)
                        std::memcpy(span.data() + (addr - first), p->bytes.data(), p->bytes.size());
                    if (!write_all(h.fd, span.data(), span.size(), first)) return -1;
                } else if (!put(rest)) {
                    return -1;
                }
            }
            for (const std::size_t k : last) {
                const auto [from, to] = changed[k];
                if (from < to && !put_range(from, to, k, k + 1)) return -1;
            }
        }
    }
    h.pending.clear();
    return 0;
}

herr_t resize(held_writes& h) {
    if (!h.truncate_wanted) return 0;
    const haddr_t length = disk_length(h.fd);
    if (length == HADDR_UNDEF) return -1;
    if (length != h.eoa && ftruncate(h.fd, static_cast<off_t>(h.eoa)) != 0) return -1;
    h.truncate_wanted = false;
    return 0;
}

H5FD_t* rd_open(const char* name, unsigned flags, hid_t /*fapl*/, haddr_t maxaddr) {
    if (name == nullptr || *name == '\0' || maxaddr == 0 || maxaddr == HADDR_UNDEF) return nullptr;
    int o = (flags & H5F_ACC_RDWR) ? O_RDWR : O_RDONLY;
    if (flags & H5F_ACC_TRUNC) o |= O_TRUNC;
    if (flags & H5F_ACC_CREAT) o |= O_CREAT;
    if (flags & H5F_ACC_EXCL) o |= O_EXCL;
    // A temporary file of the run is opened as the very file it made. A file
    // opened again is the one the run wrote under the name before, or one it
    // takes up now (own_files.hpp), checked on the descriptor itself before a
    // byte is read or written; a file the run makes is made here.
    std::string refused;
    const std::string made = temp_file_path(name);
    const int fd = made != name              ? open(made.c_str(), o | O_CLOEXEC, 0666)
                   : (flags & H5F_ACC_CREAT) ? open(name, o | O_CLOEXEC, 0666)
                                             : own_file_try_open(name, o, &refused);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        close(fd);
        return nullptr;
    }
    auto* f = new record_file{};
    f->d = new held_writes{};
    f->d->fd = fd;
    f->d->device = st.st_dev;
    f->d->inode = st.st_ino;
    {
        const std::lock_guard<std::mutex> lock(open_files_lock);
        open_files().insert(f->d);
    }
    return &f->pub;
}

herr_t rd_close(H5FD_t* file) {
    auto* f = reinterpret_cast<record_file*>(file);
    herr_t st = commit(*f->d);
    if (st >= 0) st = resize(*f->d);
    if (close(f->d->fd) != 0) st = -1;
    {
        const std::lock_guard<std::mutex> lock(open_files_lock);
        open_files().erase(f->d);
    }
    delete f->d;
    delete f;
    return st;
}

int rd_cmp(const H5FD_t* a, const H5FD_t* b) {
    const held_writes &x = of(a), &y = of(b);
    if (x.device != y.device) return x.device < y.device ? -1 : 1;
    if (x.inode != y.inode) return x.inode < y.inode ? -1 : 1;
    return 0;
}

herr_t rd_query(const H5FD_t* /*file*/, unsigned long* flags) {
    if (flags != nullptr)
        *flags = H5FD_FEAT_AGGREGATE_METADATA | H5FD_FEAT_DATA_SIEVE | H5FD_FEAT_AGGREGATE_SMALLDATA;
    return 0;
}

haddr_t rd_get_eoa(const H5FD_t* file, H5FD_mem_t /*type*/) {
    return of(file).eoa;
}

herr_t rd_set_eoa(H5FD_t* file, H5FD_mem_t /*type*/, haddr_t addr) {
    of(file).eoa = addr;
    return 0;
}

haddr_t rd_get_eof(const H5FD_t* file, H5FD_mem_t /*type*/) {
    const held_writes& h = of(file);
    haddr_t n = disk_length(h.fd);
    if (n == HADDR_UNDEF) return n;
    if (!h.pending.empty()) {
        const auto& last = *h.pending.rbegin();
        n = std::max(n, last.first + last.second.bytes.size());
    }
    return n;
}

// Room HDF5 gives back at the end of allocation. It is taken off the end of
// allocation only where nothing on disk can point (at or past the end of
// allocation of the superblock on disk); below that it stays allocated and
// unused, so that no later write of the session is laid over bytes the file
// on disk still reads (a chunk moved by a rewrite at another size, say).
herr_t rd_free(H5FD_t* file, H5FD_mem_t /*type*/, hid_t /*dxpl*/, haddr_t addr, hsize_t size) {
    held_writes& h = of(file);
    if (addr == HADDR_UNDEF || addr + size != h.eoa) return 0;
    const haddr_t length = disk_length(h.fd);
    if (length == HADDR_UNDEF) return 0;
    // (a file with nothing on disk yet: nothing points anywhere)
    const haddr_t on_disk = length == 0 ? 0 : stored_eoa(h.fd);
    if (on_disk != HADDR_UNDEF && addr >= std::min(on_disk, length)) h.eoa = addr;
    return 0;
}

herr_t rd_get_handle(H5FD_t* file, hid_t /*fapl*/, void** handle) {
    if (handle == nullptr) return -1;
    *handle = &of(file).fd;
    return 0;
}

herr_t rd_read(H5FD_t* file, H5FD_mem_t /*type*/, hid_t /*dxpl*/, haddr_t addr, size_t size, void* buf) {
    held_writes& h = of(file);
    if (addr == HADDR_UNDEF || addr + size > h.eoa) return -1;
    auto* out = static_cast<unsigned char*>(buf);
    if (!read_all(h.fd, out, size, addr)) return -1;
    const haddr_t end = addr + size;
    auto it = h.pending.upper_bound(addr);
    if (it != h.pending.begin()) --it;
    for (; it != h.pending.end() && it->first < end; ++it) {
        const haddr_t s = it->first, e = s + it->second.bytes.size();
        if (e <= addr) continue;
        const haddr_t from = std::max(s, addr), to = std::min(e, end);
        std::memcpy(out + (from - addr), it->second.bytes.data() + (from - s),
                    static_cast<std::size_t>(to - from));
    }
    return 0;
}

herr_t rd_write(H5FD_t* file, H5FD_mem_t type, hid_t /*dxpl*/, haddr_t addr, size_t size, const void* buf) {
    held_writes& h = of(file);
    if (addr == HADDR_UNDEF || addr + size > h.eoa) return -1;
    if (size == 0) return 0;
    cut_out(h.pending, addr, size);
    piece p;
    p.type = type;
    const auto* in = static_cast<const unsigned char*>(buf);
    p.bytes.assign(in, in + size);
    h.pending.emplace(addr, std::move(p));
    return 0;
}

herr_t rd_flush(H5FD_t* file, hid_t /*dxpl*/, hbool_t /*closing*/) {
    return commit(of(file));
}

herr_t rd_truncate(H5FD_t* file, hid_t /*dxpl*/, hbool_t /*closing*/) {
    held_writes& h = of(file);
    if (commit(h) < 0) return -1;
    h.truncate_wanted = true;
    return resize(h);
}

herr_t rd_lock(H5FD_t* file, hbool_t rw) {
    if (flock(of(file).fd, (rw ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        // (a file system without locks: as HDF5's own driver, go on unlocked)
        if (errno == ENOSYS) return 0;
        return -1;
    }
    return 0;
}

herr_t rd_unlock(H5FD_t* file) {
    if (flock(of(file).fd, LOCK_UN) != 0 && errno != ENOSYS) return -1;
    return 0;
}

H5FD_class_t make_class() {
    H5FD_class_t c{};
    c.name = "qel_records";
    c.maxaddr = static_cast<haddr_t>(INT64_MAX);
    c.fc_degree = H5F_CLOSE_WEAK;
    c.open = rd_open;
    c.close = rd_close;
    c.cmp = rd_cmp;
    c.query = rd_query;
    c.get_eoa = rd_get_eoa;
    c.free = rd_free;
    c.set_eoa = rd_set_eoa;
    c.get_eof = rd_get_eof;
    c.get_handle = rd_get_handle;
    c.read = rd_read;
    c.write = rd_write;
    c.flush = rd_flush;
    c.truncate = rd_truncate;
    c.lock = rd_lock;
    c.unlock = rd_unlock;
    // (free space kept apart for raw data and for the file's own records, as
    // HDF5's own driver keeps it)
    const H5FD_mem_t map[H5FD_MEM_NTYPES] = H5FD_FLMAP_DICHOTOMY;
    std::copy(std::begin(map), std::end(map), std::begin(c.fl_map));
    return c;
}

}  // namespace

namespace {

hid_t driver_id() {
    static const H5FD_class_t cls = make_class();
    static hid_t id = H5I_INVALID_HID;
    static std::mutex m;
    const std::lock_guard<std::mutex> lock(m);
    if (id < 0 || H5Iis_valid(id) <= 0) id = H5FDregister(&cls);
    return id;
}

}  // namespace

herr_t kop_set_record_driver(hid_t fapl) {
    const hid_t id = driver_id();
    if (id < 0) return -1;
    return H5Pset_driver(fapl, id, nullptr);
}

herr_t kop_record_counting_header(hid_t file, haddr_t header) {
    const hid_t fapl = H5Fget_access_plist(file);
    if (fapl < 0) return -1;
    const hid_t driver = H5Pget_driver(fapl);
    H5Pclose(fapl);
    if (driver < 0 || driver != driver_id()) return 0;  // (not written through the driver)
    void* handle = nullptr;
    if (H5Fget_vfd_handle(file, H5P_DEFAULT, &handle) < 0 || handle == nullptr) return -1;
    const std::lock_guard<std::mutex> lock(open_files_lock);
    for (held_writes* h : open_files())
        if (&h->fd == handle) {
            h->counting.insert(header);
            return 0;
        }
    return -1;
}

}  // namespace qel
