// The wavelet coder on photographs: for each picture and quality (30..90 in steps of
// 10, and 100), the lab's zeroth-order estimate of the thresholded decomposition
// (RateEstimate::Wavelet), the coded bytes and their ratio; at quality 100 also the
// picture's PNG size and the ratio to it. Every band is decoded again and checked.
// Times: the encoding (hooks and coder) and the decoding (coder and reconstruction)
// of the whole picture on the threads, best of a few runs.
//
// Bands are the container's segments (CodedFile::SegmentRows) unless --band-rows
// gives another height.
//
//   wavelet_coder_ratio [--threads N] [--band-rows R] BMP...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/coding/PngSize.h"
#include "codec/CodecRun.h"
#include "codec/wavelet/CWaveletCodec.h"
#include "codec/wavelet/WaveletTiles.h"
#include "core/CWorkerPool.h"
#include "lab/RateEstimate.h"
#include "lab/coding/CodedFile.h"
#include "lab/coding/WaveletCoder.h"
#include "platform/bitmap/BmpReader.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The times start far above a real run, so the first measurement replaces them through min. The
// exact flag starts true and is only ever cleared, so one mismatch in one run is enough.
struct Coded {
    std::size_t bytes = 0;
    double encodeSeconds = 1e9;
    double decodeSeconds = 1e9;
    bool exact = true;
};

// Encodes and decodes the picture three times band by band, keeping the best time of each
// direction. Two checks decide exactness: the decoded coefficients must equal the encoded ones,
// and the rebuilt pixels must equal those of the codec's own round trip at the same threshold.
Coded Code(const PixelBuffer& pixels, float threshold, int threads, std::int32_t bandRows) {
    const std::int32_t w = pixels.width;
    const std::int32_t h = pixels.height;
    // Rounds up so that leftover rows get a band: 100 rows in bands of 32 make 4 bands, the last
    // with 4 rows.
    const std::int64_t bands = (h + bandRows - 1) / bandRows;
    const std::size_t plane = static_cast<std::size_t>(w) * h;
    std::vector<std::int16_t> values(3 * plane);
    std::vector<std::int16_t> decoded(3 * plane);
    std::vector<std::vector<std::uint8_t>> segments(static_cast<std::size_t>(bands));
    std::vector<std::uint8_t> memory(pixels.stride * h);
    PixelBuffer out{memory.data(), w, h, pixels.stride};
    // Describes band b inside a buffer that holds three whole planes one after the other. The
    // pointers are moved to the band's first row in each plane, and the stride is the picture
    // width. Bands cover separate rows, so the threads fill one shared buffer without locking.
    auto bandOf = [&](std::vector<std::int16_t>& v, std::int64_t b) {
        const std::int32_t y0 = static_cast<std::int32_t>(b * bandRows);
        const std::size_t at = static_cast<std::size_t>(y0) * w;
        return WaveletCoder::Band{w, h, y0, std::min(h, y0 + bandRows), {v.data() + at, v.data() + plane + at, v.data() + 2 * plane + at}, w};
    };
    Coded coded;
    for (int run = 0; run < 3; ++run) {
        auto start = std::chrono::steady_clock::now();
        CWorkerPool::For(threads, bands, [&](std::int64_t b) {
            const WaveletCoder::Band band = bandOf(values, b);
            WaveletTiles::Coefficients(pixels, threshold, band.rowBegin, band.rowEnd, band.planes, band.stride);
            // Each run starts from an empty segment; clear keeps the capacity, so later runs can
            // reuse the memory.
            segments[static_cast<std::size_t>(b)].clear();
            WaveletCoder::Encode(band, segments[static_cast<std::size_t>(b)]);
        });
        coded.encodeSeconds = std::min(coded.encodeSeconds, Seconds(start));
        start = std::chrono::steady_clock::now();
        // One int per band and not vector<bool>, whose packed bits would make threads write to the
        // same byte for neighbouring bands.
        std::vector<int> failed(static_cast<std::size_t>(bands), 0);
        CWorkerPool::For(threads, bands, [&](std::int64_t b) {
            const WaveletCoder::Band band = bandOf(decoded, b);
            const auto& segment = segments[static_cast<std::size_t>(b)];
            if (!WaveletCoder::Decode(segment.data(), segment.size(), band).Ok()) failed[static_cast<std::size_t>(b)] = 1;
            const std::int16_t* const planes[3] = {band.planes[0], band.planes[1], band.planes[2]};
            WaveletTiles::FromCoefficients(planes, band.stride, band.rowBegin, band.rowEnd, out);
        });
        coded.decodeSeconds = std::min(coded.decodeSeconds, Seconds(start));
        // Compared after the clock has been read, so the check does not count as decoding time.
        if (std::count(failed.begin(), failed.end(), 1) != 0 || decoded != values) coded.exact = false;
    }
    coded.bytes = 0;
    for (const auto& segment : segments) coded.bytes += segment.size();
    // The reference comes from the codec's direct round trip, which involves neither the bands nor
    // the coded segments made here.
    std::vector<std::uint8_t> expected(pixels.stride * h);
    CWaveletCodec::RoundTrip(pixels, PixelBuffer{expected.data(), w, h, pixels.stride}, threshold,
                             CodecExecution::SimdPath::Plain, threads);
    // Compares width * 3 bytes per row, leaving any padding up to the stride out of the verdict.
    for (std::int32_t y = 0; y < h; ++y)
        if (std::memcmp(out.Pixel(0, y), expected.data() + y * pixels.stride, static_cast<std::size_t>(w) * 3) != 0)
            coded.exact = false;
    return coded;
}

}  // namespace

int main(int argc, char* argv[]) {
    int threads = 15;
    std::int32_t bandRows = 0;  // the container's
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--threads" && i + 1 < argc) {
            threads = std::atoi(argv[++i]);
        } else if (arg == "--band-rows" && i + 1 < argc) {
            // Rounds down to a multiple of 16 and takes at least 16: 50 gives 48, and 10 gives 0
            // and then 16. The result is therefore never 0, which stays free to mean the
            // container's own height.
            bandRows = std::max(16, std::atoi(argv[++i]) / 16 * 16);
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) {
        std::fputs("usage: wavelet_coder_ratio [--threads N] [--band-rows R] BMP...\n", stderr);
        return 2;
    }
    std::printf("%-22s %4s %12s %12s %7s %12s %7s %9s %9s\n", "picture", "q", "estimate", "coded", "ratio", "png",
                "to png", "enc s", "dec s");
    bool allExact = true;
    for (const std::string& file : files) {
        BmpReader::Result loaded = BmpReader::LoadFile(file);
        // The first unreadable picture ends the whole run; rows already printed remain.
        if (!loaded.bitmap) {
            std::fprintf(stderr, "wavelet_coder_ratio: %s: %s\n", file.c_str(), loaded.status.Message().c_str());
            return 1;
        }
        const PixelBuffer& pixels = loaded.bitmap->Pixels();
        // Without a slash find_last_of returns npos, and npos + 1 wraps to 0, so the whole name is
        // kept.
        const std::string name = file.substr(file.find_last_of('/') + 1);
        for (const std::int32_t quality : {30, 40, 50, 60, 70, 80, 90, 100}) {
            const float threshold = CodecRun::ThresholdForQuality(quality);
            // A new codec for each quality, so each threshold meets a fresh decomposition of the
            // original pixels. Decompose has to come before Threshold, and the estimate after
            // both, since it is taken from the thresholded planes.
            CWaveletCodec codec(pixels, CodecExecution::SimdPath::Plain, threads);
            codec.Decompose(WaveletTiles::kLevels, threads);
            codec.Threshold(WaveletTiles::kLevels, threshold);
            // The estimate is in bits; dividing by 8 puts it in the same unit as the coded size.
            const double estimate =
                RateEstimate::Wavelet(codec.Planes(), pixels.width, pixels.height, WaveletTiles::kLevels, threads)
                    .bits /
                8.0;
            const std::int32_t rows = bandRows != 0 ? bandRows : CodedFile::SegmentRows(pixels.width, pixels.height);
            const Coded coded = Code(pixels, threshold, threads, rows);
            // A mismatch is remembered but does not stop the table; it shows in its row and in the
            // exit code.
            allExact = allExact && coded.exact;
            std::printf("%-22s %4d %12.0f %12zu %7.3f", name.c_str(), quality, estimate, coded.bytes,
                        static_cast<double>(coded.bytes) / estimate);
            if (quality == 100) {
                const std::size_t png = PngSize(pixels);
                std::printf(" %12zu %7.3f", png, static_cast<double>(coded.bytes) / static_cast<double>(png));
            } else {
                // Blanks of the same widths as the two PNG columns keep the times aligned.
                std::printf(" %12s %7s", "", "");
            }
            std::printf(" %9.4f %9.4f%s\n", coded.encodeSeconds, coded.decodeSeconds, coded.exact ? "" : "  NOT EXACT");
        }
    }
    return allExact ? 0 : 1;
}
