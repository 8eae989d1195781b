#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/digest.h"
#include "core/files.h"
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
