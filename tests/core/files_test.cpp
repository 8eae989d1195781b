#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/digest.h"
#include "core/files.h"
#include "core/stream.h"
#include "testkit/scratch.h"

using namespace zk;  // NOLINT: test brevity

// Only regular files are read: a folder or a pipe named like a file is "no
// file" (a folder once hashed as a huge zero-filled file and a pipe blocked).
TEST(Files, OnlyRegularFilesAreOpenedForReading) {
    testkit::ScratchFolder dir("files_kinds");
    ASSERT_TRUE(create_dir(u"maps/folder.map", true));
    ASSERT_EQ(::mkfifo("maps/pipe.map", 0600), 0);
    for (const char16_t* path : {u"maps/folder.map", u"maps/FOLDER.MAP", u"maps/pipe.map"}) {
        SCOPED_TRACE(to_utf8(path));
        EXPECT_EQ(open_read_stream(path), nullptr);
        EXPECT_FALSE(load_bytes(path));
        EXPECT_FALSE(read_lines(path));
        EXPECT_FALSE(is_readable_file(path));
        EXPECT_EQ(Checksum(path), DigestWords(8, 0));
    }
    EXPECT_EQ(file_type(u"maps/pipe.map"), FILETYPE_NONE);
    EXPECT_EQ(file_type(u"maps/folder.map"), FILETYPE_DIR);
}

TEST(Files, AtomicRewriteKeepsTheModeAndWritesEmptyContent) {
    testkit::ScratchFolder dir("files_atomic");
    ASSERT_TRUE(write_file_atomic(u"sys/server.cfg", "rcon_pw secret\n"));
    ASSERT_EQ(::chmod("sys/server.cfg", 0600), 0);
    ASSERT_TRUE(write_file_atomic(u"sys/server.cfg", std::string_view()));
    struct stat st;
    ASSERT_EQ(::stat("sys/server.cfg", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(load_bytes(u"sys/server.cfg"), std::string());
    EXPECT_FALSE(file_type(u"sys/server.cfg.tmp"));
}

// What the program writes (logs, ban list, statistics) is the owner's only,
// even under a zero umask; a file it replaces keeps the mode its owner gave.
TEST(Files, NewFilesAndFoldersArePrivateWhateverTheUmask) {
    testkit::ScratchFolder dir("files_private");
    const mode_t old_umask = ::umask(0);
    auto mode_of = [](const char* path) {
        struct stat st;
        return ::stat(path, &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 01000u;
    };
    EXPECT_TRUE(create_dir(u"sys/stats/deep", true));
    EXPECT_TRUE(create_dir(u"sys/logs"));
    EXPECT_TRUE(write_file_atomic(u"sys/bans.lst", "banip 1.2.3.4\n"));
    EXPECT_TRUE(FileStream::open_write(u"sys/logs/new.txt"));
    EXPECT_TRUE(FileStream::open_append(u"sys/logs/appended.txt"));
    ASSERT_TRUE(write_file_atomic(u"sys/kept.cfg", "x"));
    ASSERT_EQ(::chmod("sys/kept.cfg", 0640), 0);
    EXPECT_TRUE(write_file_atomic(u"sys/kept.cfg", "y"));
    EXPECT_TRUE(FileStream::open_append(u"sys/kept.cfg"));
    ::umask(old_umask);
    for (const char* folder : {"sys/stats", "sys/stats/deep", "sys/logs"}) EXPECT_EQ(mode_of(folder), 0700u) << folder;
    for (const char* file : {"sys/bans.lst", "sys/logs/new.txt", "sys/logs/appended.txt"})
        EXPECT_EQ(mode_of(file), 0600u) << file;
    EXPECT_EQ(mode_of("sys/kept.cfg"), 0640u);
}
