/*
 * Checks which files a server offers to joining players and what it holds of them. Lines of
 * sys/servertransfer.lst go through loadServerTransfer, script requests through addScriptTransfer,
 * and accepted names gather in e_server_files. Tres::add makes the entries of Tres::list, with the
 * file's data compressed in a buffer while hosting. These lists and settings are global and paths
 * are relative to the working folder, so the fixture resets them around each test.
 */
#include "core/transfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include <unistd.h>

#include "console/con.h"
#include "console/settings.h"
#include "core/bank_compress.h"
#include "core/state.h"
#include "testkit/scratch.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

// A scratch working folder, entered for the test; console lines are captured.
class Transfer : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_.emplace("transfer");
        dir_ = scratch_->path();
        set_debuglog = 0;
        set_silent = 0;
        set_debug = 0;
        // File data is read into entries only while this is set; the last test clears it to show
        // the difference.
        e_server = 1;
        e_server_files.clear();
        lua_filetransfer_cache.clear();
        Tres::freeall();
    }
    void TearDown() override {
        Tres::freeall();
        e_server_files.clear();
        lua_filetransfer_cache.clear();
        e_server = 0;
        scratch_.reset();
    }
    void put(const std::string& rel, const std::string& content = "data") { scratch_->put(rel, content); }
    // Console output of `f`, colour codes removed.
    std::string output(const std::function<void()>& f) { return testkit::capture_stdout(f); }
    // Replaces the list file, loads it and returns just what the loading printed.
    std::string list_file(const std::string& lines) {
        put("sys/servertransfer.lst", lines);
        return output([] { Tres::loadServerTransfer(); });
    }
    std::optional<testkit::ScratchFolder> scratch_;
    fs::path dir_;
};

TEST_F(Transfer, ListedPictureIsOfferedOnceWithItsDataCompressed) {
    put("gfx/logo.png", std::string(300, 'x'));
    // The second line differs only in spaces, a tab and the line end; once trimmed it is a
    // duplicate, dropped without a word because set_debug is 0.
    EXPECT_EQ(list_file("gfx/logo.png\r\n  gfx/logo.png\t\r\n"), "");
    EXPECT_EQ(e_server_files, std::vector<String>{u"gfx/logo.png"});
    ASSERT_EQ(Tres::list.size(), 1u);
    auto r = Tres::list.first();
    EXPECT_EQ(r->typ, 1);
    EXPECT_EQ(r->mode, 1);
    // The size is that of the file itself, not of the compressed buffer.
    EXPECT_EQ(r->size, 300);
    ASSERT_TRUE(r->buffer);
    EXPECT_EQ(UncompressBank(*r->buffer).bytes(), std::vector<uint8_t>(300, 'x'));
    EXPECT_EQ(Tres::isres(u"gfx/logo.png"), 1);
    EXPECT_EQ(Tres::get(u"gfx/logo.png", 1), r);
    // The kind is part of the lookup: the same name under another typ is not found.
    EXPECT_EQ(Tres::get(u"gfx/logo.png", 2), nullptr);
}

TEST_F(Transfer, FolderLineOffersPicturesAndSoundsButNotTheInterface) {
    put("gfx/a.png");
    put("gfx/gui_c.bmp");     // interface picture at the top: never offered
    put("gfx/splash.png");
    put("gfx/sub/gui_c.png");  // below a subfolder it is
    put("gfx/sub/b.ogg");
    put("gfx/readme.txt");
    // The star takes in the folder with its subfolders. A file of the wrong kind is reported,
    // while the interface pictures are passed over silently.
    std::string out = list_file("gfx*\n");
    EXPECT_EQ(out, "ERROR: Can't add 'gfx/readme.txt' to transfer list: no valid file type!\n");
    std::vector<String> want{u"gfx/a.png", u"gfx/sub/b.ogg", u"gfx/sub/gui_c.png"};
    // Folder listings come in no fixed order, so the names are sorted before they are compared.
    std::sort(e_server_files.begin(), e_server_files.end());
    EXPECT_EQ(e_server_files, want);
    // The pictures are a.png and sub/gui_c.png; the one sound is sub/b.ogg.
    EXPECT_EQ(Tres::counttype(1), 2);
    EXPECT_EQ(Tres::counttype(2), 1);
}

TEST_F(Transfer, KindComesFromTheFileNameNotFromItsFolder) {
    // The whole extension of the file's own name decides, as for the join
    // offer and the joining client: no extension, or a piece of one, is no
    // picture, also inside a folder whose name holds a dot.
    for (const char* f : {"gfx/a.b/noext", "gfx/a.b/c.wav", "gfx/a.wav/c.txt", "gfx/a.pn", "gfx/b.JPEG"}) put(f);
    EXPECT_EQ(list_file("gfx/a.b/noext\ngfx/a.b/c.wav\ngfx/a.wav/c.txt\ngfx/a.pn\ngfx/b.JPEG\n"),
              "ERROR: Can't add 'gfx/a.b/noext' to transfer list: no valid file type!\n"
              "ERROR: Can't add 'gfx/a.wav/c.txt' to transfer list: no valid file type!\n"
              "ERROR: Can't add 'gfx/a.pn' to transfer list: no valid file type!\n");
    // The case of an extension does not matter, and the name is kept as it was written.
    EXPECT_EQ(e_server_files, (std::vector<String>{u"gfx/a.b/c.wav", u"gfx/b.JPEG"}));
    EXPECT_TRUE(Tres::get(u"gfx/a.b/c.wav", 2));
    EXPECT_TRUE(Tres::get(u"gfx/b.JPEG", 1));
    EXPECT_EQ(Tres::list.size(), 2u);
}

TEST_F(Transfer, RefusedSkippedAndHttpLines) {
    // Comments and blank lines are skipped silently, and the mod folder is recognised in upper
    // case too. A line with '>' is a web download: it is kept whole and needs no local file.
    std::string out = list_file("MODS/m/gfx/a.png\n// comment\n\n   \ngfx/x.png>http://example.com/x.png\nno/such.png\n");
    EXPECT_EQ(out,
              "ERROR: mod files are not allowed in servertransfer.lst: MODS/m/gfx/a.png\n"
              "ERROR: Can't add 'no/such.png' to transfer list: file does not exist!\n");
    EXPECT_EQ(e_server_files, std::vector<String>{u"gfx/x.png>http://example.com/x.png"});
    // Web downloads are only named in e_server_files; they get no entry with data here.
    EXPECT_TRUE(Tres::list.empty());
}

TEST_F(Transfer, MissingListFileLeavesNothingSilently) {
    // A name left from an earlier load must go even when there is no list file to replace it.
    e_server_files.push_back(u"old");
    EXPECT_EQ(output([] { Tres::loadServerTransfer(); }), "");
    EXPECT_TRUE(e_server_files.empty());
}

TEST_F(Transfer, DebugLinesNameEachFile) {
    set_debug = 1;
    put("sfx/a.wav");
    // The list file may name a download target without a known extension, such as y; the same
    // thing from a script is refused in a later test.
    EXPECT_EQ(list_file("sfx/a.wav\nsfx/a.wav\nx>y\n"),
              "adding transfer file: sfx/a.wav\nignoring duplicate transfer file: sfx/a.wav\n"
              "adding HTTP transfer file: x>y\n");
    set_debug = 0;
}

TEST_F(Transfer, SpriteSheetsAndLoadParameters) {
    put("gfx/sheet.png", "sheet");
    // One number is not enough: a sheet needs both frame width and frame height, otherwise no
    // entry is made.
    std::string out = output([] { EXPECT_EQ(Tres::add(u"spritesheet:gfx/sheet.png:32", 1, 0), nullptr); });
    EXPECT_EQ(out, "ERROR: Spritesheet frame dimensions not set\n");
    // The angle brackets around the whole are optional decoration; rpath is left with the bare
    // path to read.
    auto s = Tres::add(u"<spritesheet:gfx/sheet.png:32:16>", 1, 0);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->rpath, u"gfx/sheet.png");
    ASSERT_TRUE(s->buffer);
    EXPECT_EQ(UncompressBank(*s->buffer).bytes(), std::vector<uint8_t>({'s', 'h', 'e', 'e', 't'}));

    // The load parameter stays in file, which identifies the entry, but is cut from rpath, which
    // names the file on disk.
    auto m = Tres::add(u"gfx/sheet.png<m>", 1, 4);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->file, u"gfx/sheet.png<m>");
    EXPECT_EQ(m->rpath, u"gfx/sheet.png");
    EXPECT_EQ(Tres::add(u"gfx/sheet.png<m>", 1, 4), m);  // same file, typ and mode
    EXPECT_NE(Tres::add(u"gfx/sheet.png<m>", 1, 3), m);
    EXPECT_EQ(Tres::add(u"", 1, 0), nullptr);

    // A file that was downloaded under another name is redirected: file keeps the requested name
    // and rpath points into the cache folder.
    lua_filetransfer_cache[u"gfx/other.png"] = u"1234.png";
    EXPECT_EQ(Tres::add(u"gfx/other.png", 1, 0)->rpath, u"sys/cache/transfer/1234.png");
}

TEST_F(Transfer, MapsAndScriptsCannotOfferConfigurationOrOutsideFiles) {
    put("sys/server.cfg", "sv_rconpassword secret");
    put("sys/login", "stored login");
    put("gfx/ok.png");
    fs::create_directories(dir_ / "inner");
    // The two "../" targets exist, so their missing buffers show a refusal and not a failed
    // lookup.
    fs::current_path(dir_ / "inner");  // "../gfx/ok.png" now names a file outside

    for (auto path : {u"../gfx/ok.png", u"../sys/server.cfg", u"/etc/passwd"}) {
        auto r = Tres::add(path, 1, 0);
        ASSERT_TRUE(r);  // the entry exists so the game goes on, but nothing is read
        EXPECT_FALSE(r->buffer);
        EXPECT_EQ(r->size, -1);
    }
    // Back in the scratch folder, the configuration files are reached by plain relative paths, so
    // now their kind is what keeps them unread.
    fs::current_path(dir_);
    // The sprite sheet form is judged by the path inside it, so wrapping a configuration file
    // changes nothing.
    for (auto path : {u"sys/server.cfg", u"sys/login", u"spritesheet:sys/server.cfg:1:1"}) {
        auto r = Tres::add(path, 2, 0);
        ASSERT_TRUE(r);
        EXPECT_FALSE(r->buffer) << to_utf8(path);
    }
    // The counterpart: the picture refused as "../gfx/ok.png" is read once it is named from inside
    // the folder.
    EXPECT_TRUE(Tres::add(u"gfx/ok.png", 1, 0)->buffer);

    std::string out = output([] {
        Tres::addScriptTransfer(u"sys/server.cfg");
        Tres::addScriptTransfer(u"sys/login");
        Tres::addScriptTransfer(u"../gfx/ok.png");
        Tres::addScriptTransfer(u"../*");
        Tres::addScriptTransfer(u"gfx/ok.png");
        // Download entries name the file a client stores as any offered file must, once.
        Tres::addScriptTransfer(u"http://h/a.png>sys/server.cfg");
        Tres::addScriptTransfer(u"http://h/a.png>../gfx/a.png");
        Tres::addScriptTransfer(u"maps/x>gfx/noext");
        Tres::addScriptTransfer(u"http://h/a.png>gfx/a.png");
        Tres::addScriptTransfer(u"http://h/a.png>gfx/a.png");
    });
    EXPECT_EQ(out,
              "ERROR: Can't add 'sys/server.cfg' to transfer list: no valid file type!\n"
              "ERROR: Can't add 'sys/login' to transfer list: no valid file type!\n"
              "ERROR: Can't add '../gfx/ok.png' to transfer list: path not allowed!\n"
              "ERROR: Can't add '../' to transfer list: path not allowed!\n"
              "ERROR: Can't add 'http://h/a.png>sys/server.cfg' to transfer list: no valid file type!\n"
              "ERROR: Can't add 'http://h/a.png>../gfx/a.png' to transfer list: path not allowed!\n"
              "ERROR: Can't add 'maps/x>gfx/noext' to transfer list: no valid file type!\n");
    EXPECT_EQ(e_server_files, (std::vector<String>{u"gfx/ok.png", u"http://h/a.png>gfx/a.png"}));
}

TEST_F(Transfer, NothingIsReadWhileNotHosting) {
    e_server = 0;
    put("gfx/ok.png");
    auto r = Tres::add(u"gfx/ok.png", 1, 0);
    EXPECT_FALSE(r->buffer);
    // The size is still measured, 4 for the default content "data", though nothing is loaded.
    EXPECT_EQ(r->size, 4);
    Tres::freeall();
    EXPECT_EQ(Tres::isres(u"gfx/ok.png"), 0);
}

}  // namespace
}  // namespace zk
