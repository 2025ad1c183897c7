/*
 * Checks that a run goes on writing only to the files it noted as its own, even when something
 * else turns up under the same name. The first open of a name takes note of the file, and later
 * opens compare what is there now with that note and refuse with a reason if it differs. These
 * notes are kept only while file claims are on, so the fixture switches claims on before each test
 * and clears notes and claims after it. The tests swap, remove or relink files between two appends
 * and check both the refusal and the contents on disk.
 */
#include "control/own_files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "control/file_claims.hpp"

namespace fs = std::filesystem;
using namespace qel;

namespace {

// Notes kept (claims on) for one test, forgotten at its end.
class OwnFiles : public ::testing::Test {
protected:
    void SetUp() override {
        file_claims_on();
        dir_ = fs::temp_directory_path() / ("qel_own_files_" + std::to_string(::getpid()));
        // The folder name holds only the process id, so tests of one process share it and
        // leftovers must go first.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // Notes and claims outlast a test object; they are cleared so that a path used again by
        // the next test starts unknown.
        own_files_clear();
        file_claims_drop_all();
        file_claims_on(false);
        fs::remove_all(dir_);
    }
    std::string at(const std::string& name) const { return (dir_ / name).string(); }
    static void put(const std::string& file, const std::string& text) { std::ofstream(file) << text; }
    static std::string text_of(const std::string& file) {
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Appends through own_file_try_open; the refusal, empty when written.
    static std::string append(const std::string& file, const std::string& text, int flags = O_CREAT) {
        std::string why;
        // The open can fail in two ways: with a reason in why, or with why left empty, which is
        // reported below as "open failed".
        const int fd = own_file_try_open(file, O_WRONLY | O_APPEND | flags, &why);
        if (fd >= 0) {
            EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
            ::close(fd);
        }
        return fd >= 0 ? std::string() : why.empty() ? "open failed" : why;
    }
    fs::path dir_;
};

TEST_F(OwnFiles, AFilePutInThePlaceOfTheNotedOneIsRefusedAndLeftAsItWas) {
    const std::string head = "It is no longer the file this run writes: ";
    const std::string uid = std::to_string(::geteuid());
    struct swap_case {
        std::string name;
        // Plain function pointers: the lambdas capture nothing and get both paths as arguments,
        // since the paths are built only inside the loop.
        void (*swap)(const std::string& file, const std::string& other);
        std::string now;  // OTHER: the other file's path
    };
    const swap_case rows[] = {
        {"a link",
         [](const std::string& f, const std::string& o) {
             // The run's file is moved aside rather than deleted, so its content can still be
             // checked after the swap.
             fs::rename(f, f + ".moved");
             fs::create_symlink(o, f);
         },
         "a link to OTHER that user " + uid + " made was put in its place"},
        {"another file renamed over it",
         [](const std::string& f, const std::string& o) {
             // A copy with mode 0640 differs from the other file's 0600, so the message shows
             // which file was examined.
             fs::copy_file(o, f + ".new");
             ::chmod((f + ".new").c_str(), 0640);
             fs::rename(f + ".new", f);
         },
         "another file (owner " + uid + ", mode 0640) was put in its place"},
        {"a hard link of another file",
         [](const std::string& f, const std::string& o) {
             // A hard link is the other file itself under a second name, hence its mode 0600 in
             // the message.
             fs::rename(f, f + ".moved");
             fs::create_hard_link(o, f);
         },
         "another file (owner " + uid + ", mode 0600) was put in its place"},
        {"a folder",
         [](const std::string& f, const std::string&) {
             fs::rename(f, f + ".moved");
             fs::create_directory(f);
         },
         "a folder was put in its place"},
    };
    for (const swap_case& r : rows) {
        SCOPED_TRACE(r.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const std::string file = at("run_eta.txt"), other = at("other.txt");
        put(other, "another file\n");
        ::chmod(other.c_str(), 0600);
        // made by the run (a temporary file renamed over the name)
        put(file + ".tmp", "header\n");
        // Announced before the rename, while the temporary name still exists. A rename keeps the
        // file's identity, so the append that follows is accepted under the final name.
        own_file_becomes(file, file + ".tmp");
        fs::rename(file + ".tmp", file);
        EXPECT_EQ(append(file, "record 1\n"), "");
        r.swap(file, other);
        std::string now = r.now;
        // The path is known only now, so the placeholder in the table is filled in here; rows
        // without it stay as they are.
        if (const auto k = now.find("OTHER"); k != std::string::npos) now.replace(k, 5, other);
        EXPECT_EQ(append(file, "record 2\n"), head + now);
        // The same reason can be asked for without trying to open the file.
        EXPECT_EQ(own_file_refusal(file), head + now);
        // The refusal comes before any byte is written, so the file now found under the name is
        // unchanged.
        EXPECT_EQ(text_of(other), "another file\n");
        // the run's own file holds its records to the swap
        if (fs::exists(file + ".moved")) EXPECT_EQ(text_of(file + ".moved"), "header\nrecord 1\n");
    }
}

TEST_F(OwnFiles, TheRunsOwnFileUnderItsLinkIsOpenedAgainAndARemovedOneMadeAnew) {
    // a link of the run's user, there when the file was taken up
    fs::create_directories(dir_ / "keep");
    put(at("keep/eta.txt"), "earlier run\n");
    fs::create_symlink("keep/eta.txt", dir_ / "eta.txt");
    // The link was already there at the first open, so it is followed and its target becomes the
    // noted file.
    EXPECT_EQ(append(at("eta.txt"), "a\n"), "");
    EXPECT_EQ(append(at("./eta.txt"), "b\n"), "");  // (one name however spelled)
    EXPECT_EQ(text_of(at("keep/eta.txt")), "earlier run\na\nb\n");
    // the link led elsewhere: refused
    put(at("keep/else.txt"), "else\n");
    fs::remove(dir_ / "eta.txt");
    fs::create_symlink("keep/else.txt", dir_ / "eta.txt");
    // The name is still a link, but it leads to a different file, and that is what counts.
    EXPECT_NE(append(at("eta.txt"), "c\n"), "");
    EXPECT_EQ(text_of(at("keep/else.txt")), "else\n");

    // removed: made anew where the open may create it, refused where not
    const std::string file = at("u.txt");
    EXPECT_EQ(append(file, "1\n"), "");
    fs::remove(file);
    // Flags of 0 leave out O_CREAT, so the missing file may not be made and the refusal says that
    // it is gone.
    EXPECT_EQ(append(file, "2\n", 0),
              "It is no longer the file this run writes: it is not there any more "
              "(removed or moved away)");
    EXPECT_EQ(append(file, "2\n"), "");
    // Accepted because the newly made file has taken the place of the removed one in the notes.
    EXPECT_EQ(append(file, "3\n"), "");
    EXPECT_EQ(text_of(file), "2\n3\n");
}

TEST_F(OwnFiles, WithoutClaimsANameIsOpenedAsItIs) {
    file_claims_on(false);
    const std::string file = at("x.txt");
    EXPECT_EQ(append(file, "1\n"), "");
    fs::rename(file, file + ".moved");
    // The same kind of swap that is refused above, but with claims off no note is kept to compare
    // with, and the append goes into the new file.
    put(file, "");
    EXPECT_EQ(append(file, "2\n"), "");
    EXPECT_EQ(text_of(file), "2\n");
}

}  // namespace
