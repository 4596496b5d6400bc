// The web game's files as gira-server serves them: which targets reach a file, the media types,
// gzip by the client's Accept-Encoding, and the ETag that lets a browser keep its copy until a
// new build replaces it.
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Harness.h"
#include "http/StaticFiles.h"

namespace gira::server::test {
namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string gunzip(const std::string& data) {
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, 15 + 16), Z_OK);
    std::string out(1 << 20, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(out.size() - z.avail_out);
    inflateEnd(&z);
    return out;
}

class Site : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::path(freshDir()) / "site";
        writeFile(root / "index.html", "<!doctype html><title>Gira</title>");
        writeFile(root / "gira.wasm", std::string(4096, 'w'));
        writeFile(root / "songs" / "lvl1_1.ogg", "OggS not really");
        writeFile(root / ".hidden", "secret");
        writeFile(root.parent_path() / "outside.txt", "outside");
        fs::create_symlink(root.parent_path() / "outside.txt", root / "link.txt");
    }
    fs::path root;
};

struct TargetCase {
    const char* target;
    const char* file;  // nullptr: not served
};

class Targets : public Site, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(Targets, ReachOnlyPlainNamesBelowTheFolder) {
    StaticFiles files(root);
    const auto reply = files.get(GetParam().target, "", "");
    if (GetParam().file == nullptr) {
        EXPECT_FALSE(reply) << GetParam().target;
        return;
    }
    ASSERT_TRUE(reply) << GetParam().target;
    std::ifstream in(root / GetParam().file, std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(reply->body, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Targets,
    ::testing::Values(TargetCase{"/", "index.html"}, TargetCase{"/index.html", "index.html"},
                      TargetCase{"/songs/lvl1_1.ogg", "songs/lvl1_1.ogg"},
                      TargetCase{"/songs", nullptr},  // a folder
                      TargetCase{"/missing.js", nullptr}, TargetCase{"/../outside.txt", nullptr},
                      TargetCase{"/songs/../index.html", nullptr},
                      TargetCase{"/%2e%2e/outside.txt", nullptr}, TargetCase{"/.hidden", nullptr},
                      TargetCase{"/link.txt", nullptr},  // a link out of the folder
                      TargetCase{"//index.html", nullptr}, TargetCase{"index.html", nullptr},
                      TargetCase{"/songs\\lvl1_1.ogg", nullptr}));

struct TypeCase {
    const char* file;
    const char* type;
};

class Types : public ::testing::TestWithParam<TypeCase> {};

TEST_P(Types, FollowTheExtension) {
    EXPECT_EQ(StaticFiles::typeOf(GetParam().file), GetParam().type);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Types,
    ::testing::Values(TypeCase{"gira.wasm", "application/wasm"},
                      TypeCase{"gira.js", "text/javascript; charset=utf-8"},
                      TypeCase{"index.html", "text/html; charset=utf-8"},
                      TypeCase{"INDEX.HTML", "text/html; charset=utf-8"},
                      TypeCase{"gira.data", "application/octet-stream"},
                      TypeCase{"a.ogg", "audio/ogg"},
                      TypeCase{"x.script", "text/plain; charset=utf-8"},
                      TypeCase{"manifest.webmanifest", "application/manifest+json"},
                      TypeCase{"service-worker.js", "text/javascript; charset=utf-8"},
                      TypeCase{"favicon.ico", "image/x-icon"},
                      TypeCase{"icons/icon-192.png", "image/png"},
                      TypeCase{"noext", "application/octet-stream"}));

struct EncodingCase {
    const char* header;
    bool gzip;
};

class Encodings : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(Encodings, GzipOnlyWhenAccepted) {
    EXPECT_EQ(StaticFiles::acceptsGzip(GetParam().header), GetParam().gzip) << GetParam().header;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Encodings,
    ::testing::Values(EncodingCase{"", false}, EncodingCase{"gzip", true},
                      EncodingCase{"gzip, deflate, br", true}, EncodingCase{"br, GZIP", true},
                      EncodingCase{"deflate", false}, EncodingCase{"gzip;q=0", false},
                      EncodingCase{"gzip; q=0.0, br", false}, EncodingCase{"gzip;q=0.5", true},
                      EncodingCase{"*", true}, EncodingCase{"x-gzip", false}));

TEST_F(Site, CompressesWhatGainsAndKeepsTheRestAsItIs) {
    StaticFiles files(root);
    const auto wasm = files.get("/gira.wasm", "gzip", "");
    ASSERT_TRUE(wasm);
    EXPECT_TRUE(wasm->gzip);
    EXPECT_LT(wasm->body.size(), 4096u);
    EXPECT_EQ(gunzip(wasm->body), std::string(4096, 'w'));
    const auto song = files.get("/songs/lvl1_1.ogg", "gzip", "");
    ASSERT_TRUE(song);
    EXPECT_FALSE(song->gzip);  // already compressed
    EXPECT_EQ(song->body, "OggS not really");
    const auto plain = files.get("/gira.wasm", "", "");
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->gzip);
    EXPECT_NE(plain->etag, wasm->etag);  // one tag per representation
}

TEST_F(Site, ACurrentCopyIsNotSentAgainAndANewBuildIs) {
    StaticFiles files(root);
    const auto first = files.get("/gira.wasm", "gzip", "");
    ASSERT_TRUE(first);
    const auto again = files.get("/gira.wasm", "gzip", "\"other\", " + first->etag);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 304);
    EXPECT_TRUE(again->body.empty());

    // A new build of the file: another size and time, another tag, the new bytes (not the
    // compressed copy of the old ones).
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    writeFile(root / "gira.wasm", std::string(5000, 'n'));
    const auto rebuilt = files.get("/gira.wasm", "gzip", first->etag);
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->status, 200);
    EXPECT_NE(rebuilt->etag, first->etag);
    EXPECT_EQ(gunzip(rebuilt->body), std::string(5000, 'n'));
}

}  // namespace
}  // namespace gira::server::test
