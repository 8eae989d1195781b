// Update packages (packing, fetching, unpacking with the entry conditions)
// and the downloads of server-information pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "client/menus/browser.h"
#include "client/menus/update.h"
#include "core/bank_compress.h"
#include "net/smartsocket.h"
#include "testkit/http_server.h"
#include "testkit/scratch.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, so comparing with a non-empty text also
// proves that the file exists.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One package entry: the name line, the length and the compressed contents.
std::string entry(const std::string& name, const std::string& content) {
    // The length that goes in front of the data counts the compressed bytes, not the original
    // content.
    const Bank packed = CompressBank(Bank(std::vector<uint8_t>(content.begin(), content.end())));
    std::string out = name + "\r\n";
    const auto n = static_cast<uint32_t>(packed.size());
    // The length is stored with its lowest byte first: 300 (0x12C) becomes 2C 01 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
    out.append(reinterpret_cast<const char*>(packed.data()), packed.size());
    return out;
}

class UpdatePackage : public ::testing::Test {
protected:
    // The package goes into the scratch folder but is unpacked by a relative name, so these tests
    // rely on that folder being the working directory. The return value is that of au_unpack, 1
    // for a package read to its end and 0 for a damaged one.
    int unpack(const std::string& package, std::string* printed = nullptr) {
        dir.put("pkg.aup", package);
        int result = 0;
        const std::string out = testkit::capture_stdout([&] { result = au_unpack(u"pkg.aup", u"target"); });
        if (printed) *printed = out;
        return result;
    }
    testkit::ScratchFolder dir{"aup"};
};

// The last character of an entry name can be a condition on the file already there. With '*' the
// entry is written if no file exists, with '>' or '<' if the new content is larger or smaller,
// with '}' or '{' if it is at least or at most as large, and with '=' if the sizes match.
TEST_F(UpdatePackage, ConditionMarksDecideOverAnExistingFile) {
    struct Case {
        char mark;
        int existing;  // -1: no file
        int size;
        bool written;
    } cases[] = {
        {'*', -1, 5, true},  {'*', 10, 5, false},  {'>', 10, 20, true}, {'>', 10, 10, false}, {'>', 10, 5, false},
        {'<', 10, 5, true},  {'<', 10, 10, false}, {'}', 10, 10, true}, {'}', 10, 20, true},  {'}', 10, 5, false},
        {'{', 10, 10, true}, {'{', 10, 20, false}, {'=', 10, 10, true}, {'=', 10, 11, false}, {'x', 10, 3, true},
    };
    for (const auto& c : cases) {
        // A file left by the case before would count as the existing one, so the target is emptied
        // first.
        fs::remove_all("target");
        // Old content is made of 'o' and new content of 'n', so a rewrite shows even where both
        // have the same size, as in the '=' case with 10 and 10.
        if (c.existing >= 0) dir.put("target/sys/a.cfg", std::string(static_cast<size_t>(c.existing), 'o'));
        // The result is 1 for skipped entries too: an unmet condition is not an error.
        ASSERT_EQ(unpack(entry(std::string("sys\\a.cfg") + c.mark, std::string(static_cast<size_t>(c.size), 'n'))), 1);
        const bool mark = c.mark != 'x';
        // 'x' is no condition mark and stays part of the name, so a.cfgx is created next to the
        // untouched a.cfg.
        const std::string path = mark ? "target/sys/a.cfg" : "target/sys/a.cfgx";
        const std::string got = slurp(path);
        EXPECT_EQ(got == std::string(static_cast<size_t>(c.size), 'n'), c.written)
            << c.mark << " " << c.existing << " " << c.size;
    }
}

// A sound entry comes first in each package, followed by a tail cut off at a later point: inside
// the name line, after one of the four length bytes, or after 3 of 64 promised data bytes. The
// result is 0, yet a.txt stays unpacked, since nothing is rolled back.
TEST_F(UpdatePackage, DamagedPackagesStopAfterTheCompleteEntries) {
    struct Case {
        std::string tail;
        std::string message;
    } cases[] = {
        {"\n", "aup file is damaged (wrapper incomplete)!\n"},
        {"b.txt\r\n\x05", "aup file is damaged (header missing)!\n"},
        {std::string("b.txt\r\n\x40\x00\x00\x00", 11) + "abc", "aup file is damaged (data missing)!\n"},
    };
    for (const auto& c : cases) {
        fs::remove_all("target");
        std::string printed;
        EXPECT_EQ(unpack(entry("a.txt", "first") + c.tail, &printed), 0);
        EXPECT_EQ(printed, c.message);
        EXPECT_EQ(slurp("target/a.txt"), "first");
        EXPECT_FALSE(fs::exists("target/b.txt"));
    }
    std::string printed;
    fs::remove("pkg.aup");
    EXPECT_EQ(testkit::capture_stdout([] { EXPECT_EQ(au_unpack(u"missing.aup", u"target"), 0); }),
              "failed to read aup file\n");
}

TEST_F(UpdatePackage, AnEntryOfLengthZeroWritesNothing) {
    // Four zero bytes are a complete length field with no data after it. The reader has to go on
    // right behind them, or b.txt would be lost.
    const std::string empty = std::string("a.txt\r\n") + std::string(4, '\0');
    EXPECT_EQ(unpack(empty + entry("b.txt", "bee")), 1);
    EXPECT_FALSE(fs::exists("target/a.txt"));
    EXPECT_EQ(slurp("target/b.txt"), "bee");
}

// The names try a parent folder, absolute paths with either slash, a climb out of a subfolder and
// a drive prefix. A refused entry is skipped without failing the package, so sub\ok.txt at the end
// is still unpacked and the result is 1.
TEST_F(UpdatePackage, PathsOutOfTheTargetAreNeverWritten) {
    std::string package;
    for (const char* name : {"../evil.txt", "/abs.txt", "\\abs.txt", "sub\\..\\..\\evil.txt", "c:evil.txt"})
        package += entry(name, "x");
    package += entry("sub\\ok.txt", "ok");
    EXPECT_EQ(unpack(package), 1);
    EXPECT_FALSE(fs::exists("evil.txt"));
    EXPECT_FALSE(fs::exists("/abs.txt"));
    EXPECT_EQ(slurp("target/sub/ok.txt"), "ok");
}

// Packing stores names relative to the source folder, with backslashes and no condition mark.
// Unpacking has to turn sub\x into a real subfolder again.
TEST_F(UpdatePackage, PackedFoldersUnpackToTheSameFiles) {
    dir.put("src/top.txt", "top");
    dir.put("src/sub/x", "inner");
    testkit::capture_stdout([] { au_pack(u"src", u"out.aup"); });
    const std::string package = slurp("out.aup");
    EXPECT_NE(package.find("sub\\x\r\n"), std::string::npos);
    EXPECT_NE(package.find("top.txt\r\n"), std::string::npos);
    EXPECT_EQ(unpack(package), 1);
    EXPECT_EQ(slurp("target/top.txt"), "top");
    EXPECT_EQ(slurp("target/sub/x"), "inner");
    // A folder without files gives a message and no package file at all.
    fs::create_directories("empty");
    EXPECT_EQ(testkit::capture_stdout([] { au_pack(u"empty", u"none.aup"); }), "no files found\n");
    EXPECT_FALSE(fs::exists("none.aup"));
}

// The addresses and redirect targets name no port, so the port argument has to hold for the
// followed redirect as well. Without a limit the /loop address would keep the fetch running for
// ever.
TEST_F(UpdatePackage, FetchesStopAfterAFewRedirectsAndTries) {
    testkit::HttpServer http;
    http.body("/pkg.aup", "package bytes");
    http.body("/empty", "");
    http.redirect("/moved", "http://127.0.0.1/pkg.aup");
    http.redirect("/loop", "http://127.0.0.1/loop");
    const int port = http.port();
    EXPECT_EQ(au_get_port(u"http://127.0.0.1/pkg.aup", u"got.aup", port), 1);
    EXPECT_EQ(slurp("got.aup"), "package bytes");
    EXPECT_EQ(au_get_port(u"127.0.0.1/moved", u"moved.aup", port), 1);
    EXPECT_EQ(slurp("moved.aup"), "package bytes");
    EXPECT_EQ(au_get_port(u"127.0.0.1/missing", u"missing.aup", port), 0);
    EXPECT_EQ(au_get_port(u"127.0.0.1/loop", u"loop.aup", port), 0);
    // The direct fetch needs one request and the moved one two. That leaves at most seven for the
    // missing page and the loop together.
    EXPECT_LE(http.requests().size(), 3u + 6u + 1u);
    EXPECT_EQ(au_get_port(u"127.0.0.1/x", u"refused.aup", testkit::HttpServer::closed_port()), 0);
}

class ImageDownloads : public ::testing::Test {
protected:
    // Both lists are static and outlive a test, so leftover downloads would be counted and updated
    // by the next one.
    void TearDown() override {
        GetImageProcess::list.clear();
        TSmartSocket::list.clear();
    }
};

// The failure is noticed and the entry dropped within a single update. The stage is read after
// that, so the handle from Create has to keep the object alive outside the list.
TEST_F(ImageDownloads, AnAddressWithoutSlashFailsAtOnce) {
    auto p = GetImageProcess::Create(u"example", nullptr);
    GetImageProcess::UpdateAll();
    EXPECT_EQ(p->stage, -1);
    EXPECT_EQ(GetImageProcess::GetCount(), 0);
}

// Three entries show one update at work: the failed one leaves the list, the next goes from stage
// 0 to 1 and opens its socket, and the third waits at 0.
TEST_F(ImageDownloads, OneUpdateDropsTheFailedAndAdvancesOnlyTheNext) {
    auto failed = GetImageProcess::Create(u"a/b.png", nullptr);
    failed->stage = -1;
    auto second = GetImageProcess::Create(u"127.0.0.1/img/b.png", nullptr);
    auto third = GetImageProcess::Create(u"127.0.0.1/c.png", nullptr);
    GetImageProcess::UpdateAll();
    EXPECT_EQ(GetImageProcess::GetCount(), 2);
    EXPECT_EQ(second->stage, 1);
    ASSERT_TRUE(second->Socket);
    // The address is split at its first slash, and the path keeps that slash.
    EXPECT_EQ(second->Socket->URL, u"127.0.0.1");
    EXPECT_EQ(second->Socket->Path, u"/img/b.png");
    EXPECT_EQ(third->stage, 0);
}

}  // namespace
}  // namespace zk
