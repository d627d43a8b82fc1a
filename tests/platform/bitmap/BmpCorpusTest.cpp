#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/bitmap/BmpReader.h"
#include "tests/support/StatusAssert.h"

#ifdef MOZARO_TEST_HAVE_QT
#include <QImage>
#include <QString>
#endif

// The BMP suite corpus: g/ files must decode to their reference pictures, q/ and b/
// files may decode or be refused, but never crash, hang or read outside the file.

namespace {

namespace fs = std::filesystem;

fs::path CorpusDir() { return fs::path(MOZARO_TESTDATA_DIR) / "bmpsuite"; }

std::vector<std::uint8_t> ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// references.tsv: "<dir>/<name>.bmp<TAB><ref> <ref> ...", references possibly empty.
std::map<std::string, std::vector<std::string>> ReadReferences()
{
    std::map<std::string, std::vector<std::string>> out;
    std::ifstream in(CorpusDir() / "references.tsv");
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            continue;
        }
        std::istringstream names(line.substr(tab + 1));
        std::vector<std::string> refs;
        for (std::string name; names >> name;) {
            refs.push_back(name);
        }
        out[line.substr(0, tab)] = refs;
    }
    return out;
}

std::vector<std::string> CorpusFiles(const char* dir)
{
    std::vector<std::string> out;
    for (const fs::directory_entry& entry : fs::directory_iterator(CorpusDir() / dir)) {
        if (entry.path().extension() == ".bmp") {
            out.push_back(std::string(dir) + "/" + entry.path().filename().string());
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The corpus is part of the repository: a missing copy is a broken checkout, not a skip.
#define ASSERT_CORPUS_PRESENT() \
    ASSERT_TRUE(fs::exists(CorpusDir() / "references.tsv")) << "BMP corpus not found at " << CorpusDir().string()

// Both entry points share one decoder, but the file path streams through pread and the
// memory path copies; they must agree exactly, error or picture.
void ExpectSameResult(const BmpReader::Result& a, const BmpReader::Result& b)
{
    ASSERT_EQ(a.status.Message(), b.status.Message());
    ASSERT_EQ(static_cast<bool>(a.bitmap), static_cast<bool>(b.bitmap));
    if (a.bitmap) {
        const PixelBuffer& p = a.bitmap->Pixels();
        const PixelBuffer& q = b.bitmap->Pixels();
        ASSERT_EQ(p.width, q.width);
        ASSERT_EQ(p.height, q.height);
        EXPECT_EQ(0, std::memcmp(p.base, q.base, p.stride * static_cast<std::size_t>(p.height)));
    }
}

#ifdef MOZARO_TEST_HAVE_QT
// Empty when the picture matches the reference, else a description of the first
// difference. References are top-down RGB; our memory is bottom-up BGR.
std::string CompareWithReference(const PixelBuffer& pixels, const fs::path& reference)
{
    QImage image(QString::fromStdString(reference.string()));
    if (image.isNull()) {
        return "reference " + reference.filename().string() + " does not load";
    }
    // We drop alpha and keep the stored colours, while the references of pictures with
    // alpha show see-through pixels as they chose to: only opaque ones are compared.
    image = image.convertToFormat(QImage::Format_RGBA8888);
    if (image.width() != pixels.width || image.height() != pixels.height) {
        return "size " + std::to_string(pixels.width) + "x" + std::to_string(pixels.height) + " vs reference " +
               std::to_string(image.width()) + "x" + std::to_string(image.height());
    }
    for (int y = 0; y < image.height(); ++y) {
        const uchar* ref = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            const std::uint8_t* ours = pixels.Pixel(x, pixels.height - 1 - y);
            const uchar* rgb = ref + 4 * x;
            if (rgb[3] != 255) {
                continue;
            }
            if (ours[2] != rgb[0] || ours[1] != rgb[1] || ours[0] != rgb[2]) {
                std::ostringstream msg;
                msg << "pixel (" << x << ", " << y << ") is rgb(" << int(ours[2]) << "," << int(ours[1]) << ","
                    << int(ours[0]) << ") but " << reference.filename().string() << " has rgb(" << int(rgb[0]) << ","
                    << int(rgb[1]) << "," << int(rgb[2]) << ")";
                return msg.str();
            }
        }
    }
    return {};
}

// Empty when one of the listed references matches.
std::string MatchAnyReference(const PixelBuffer& pixels, const std::vector<std::string>& references)
{
    std::string mismatches;
    for (const std::string& name : references) {
        const std::string difference = CompareWithReference(pixels, CorpusDir() / "reference" / name);
        if (difference.empty()) {
            return {};
        }
        mismatches += (mismatches.empty() ? "" : "; ") + difference;
    }
    return mismatches;
}
#endif

TEST(BmpCorpusTest, GoodFilesDecodeToTheirReferences)
{
    ASSERT_CORPUS_PRESENT();
    const auto references = ReadReferences();
    for (const std::string& name : CorpusFiles("g")) {
        SCOPED_TRACE(name);
        const BmpReader::Result result = BmpReader::LoadFile((CorpusDir() / name).string());
        ASSERT_TRUE(result.bitmap) << result.status.Message();
        const PixelBuffer& pixels = result.bitmap->Pixels();
        EXPECT_EQ(pixels.stride, PixelBuffer::StrideFor(pixels.width));
        const auto found = references.find(name);
        if (found == references.end() || found->second.empty()) {
            continue;
        }
#ifdef MOZARO_TEST_HAVE_QT
        EXPECT_EQ(MatchAnyReference(pixels, found->second), "");
#endif
    }
#ifndef MOZARO_TEST_HAVE_QT
    GTEST_SKIP() << "built without Qt: g/ files decoded but not compared with their PNG references";
#endif
}

// q/ and b/ files that we choose to decode must still look like their references, where
// the suite gives one. The exceptions, and why they differ:
const std::set<std::string> kKnownDifferences = {
    // Its 11-bit channels hold values between two 8-bit levels (1690 of 2047 is 210.53):
    // we round to nearest, the reference was made by truncating.
    "q/rgb32-111110.bmp",
};

TEST(BmpCorpusTest, QuestionableAndBadFilesDecodeOrGiveAReason)
{
    ASSERT_CORPUS_PRESENT();
    const auto references = ReadReferences();
    std::vector<std::string> files = CorpusFiles("q");
    const std::vector<std::string> bad = CorpusFiles("b");
    files.insert(files.end(), bad.begin(), bad.end());
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        const BmpReader::Result result = BmpReader::LoadFile((CorpusDir() / name).string());
        if (!result.bitmap) {
            EXPECT_FALSE(result.status.Ok());
            std::printf("  %-28s refused: %s\n", name.c_str(), result.status.Message().c_str());
            continue;
        }
        EXPECT_TRUE(result.status.Ok());
        std::printf("  %-28s decoded %dx%d\n", name.c_str(), result.bitmap->Width(), result.bitmap->Height());
#ifdef MOZARO_TEST_HAVE_QT
        const auto found = references.find(name);
        if (found != references.end() && !found->second.empty() && !kKnownDifferences.count(name)) {
            EXPECT_EQ(MatchAnyReference(result.bitmap->Pixels(), found->second), "");
        }
#endif
    }
}

TEST(BmpCorpusTest, FileAndMemoryAgreeOnEveryFile)
{
    ASSERT_CORPUS_PRESENT();
    for (const char* dir : {"g", "q", "b"}) {
        for (const std::string& name : CorpusFiles(dir)) {
            SCOPED_TRACE(name);
            const std::vector<std::uint8_t> bytes = ReadAll(CorpusDir() / name);
            ExpectSameResult(BmpReader::LoadFile((CorpusDir() / name).string()),
                             BmpReader::Decode(bytes.data(), bytes.size()));
            // With the rows left to be read as they are needed, then all at once.
            const BmpReader::Allocated any{[](void*, const PixelBuffer&) { return true; }, nullptr};
            const BmpReader::Result deferred = BmpReader::LoadFile((CorpusDir() / name).string(), {}, any, true);
            if (deferred.rows) {
                EXPECT_TRUE(Succeeded(deferred.rows->Finish()));
            }
            ExpectSameResult(deferred, BmpReader::Decode(bytes.data(), bytes.size()));
            // Every cut of the first kilobyte or so, and of the last bytes: a short file
            // is refused or decoded, never read past its end (the sanitizer build checks).
            for (std::size_t size = 0; size < bytes.size(); size += size < 160 ? 1 : 97) {
                const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(size));
                const BmpReader::Result result = BmpReader::Decode(cut.data(), cut.size());
                EXPECT_NE(static_cast<bool>(result.bitmap), !result.status.Ok()) << "cut at " << size;
            }
        }
    }
}

}  // namespace
