/*
 * Runs a codec several times over a generated picture and keeps what the passes leave, so that a
 * SIMD path at a given thread count can be compared with the loops as written. MakePicture gives
 * the same pixels for the same size and kind, which makes separate runs comparable. RunBlock and
 * RunWavelet build a fresh picture and codec on each call and return copies of the coefficients or
 * planes and of the pixels. The AsWritten functions cache the single-threaded reference for each
 * set of parameters.
 */
#include "tests/codec/CodecPaths.h"

#include <cstring>
#include <map>
#include <random>
#include <tuple>

#include "codec/CodecRun.h"

namespace CodecPaths {

TestPicture MakePicture(int w, int h, int kind) {
    TestPicture picture(w, h);
    if (kind == 0) {
        picture.FillPattern(static_cast<std::uint32_t>(w * 1000 + h));
    } else if (kind == 1) {
        std::mt19937 random(static_cast<std::uint32_t>(w + 7 * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 3; ++k) picture.Pixel(x, y)[k] = static_cast<std::uint8_t>(random());
    } else if (kind == 2) {
        picture.Fill(128, 128, 128);
    } else if (kind == 4) {
        std::mt19937 random(static_cast<std::uint32_t>(w * h));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // The amplitude runs from 1 to 48 and is constant within an 8 x 8 block. Block
                // column 1 of row 0 gets 1 + 7 = 8, so its noise is random() % 17 - 8, from -8 to
                // 8. Samples stay within 80..176 and cannot wrap as bytes.
                const int amplitude = 1 + ((y / 8) * 13 + (x / 8) * 7) % 48;
                for (int k = 0; k < 3; ++k) {
                    const int noise = static_cast<int>(random() % (2 * amplitude + 1)) - amplitude;
                    picture.Pixel(x, y)[k] = static_cast<std::uint8_t>(128 + noise);
                }
            }
        }
    } else {
        std::mt19937 random(static_cast<std::uint32_t>(3 * w + h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 3; ++k) picture.Pixel(x, y)[k] = static_cast<std::uint8_t>(126 + random() % 5);
    }
    return picture;
}

std::vector<std::uint32_t> CoefficientBits(const CBlockCodec& codec) {
    const std::size_t n = codec.BlockCount() * 64;
    std::vector<std::uint32_t> bits(n * 3);
    // Copying the bits makes later comparisons stricter than float equality: 0.0 and -0.0 differ,
    // and NaNs with the same bits match.
    std::memcpy(bits.data(), codec.Blocks(0)[0].m_data, n * sizeof(float));
    std::memcpy(bits.data() + n, codec.Blocks(1)[0].m_data, n * sizeof(float));
    std::memcpy(bits.data() + 2 * n, codec.Blocks(2)[0].m_data, n * sizeof(float));
    return bits;
}

BlockResult RunBlock(int w, int h, int kind, int quality, std::optional<SimdPath> simd, int threads) {
    TestPicture picture = MakePicture(w, h, kind);
    CBlockCodec codec(picture.Buffer());
    const CBlockCodec::Run pass{CodecRun::ScaleForQuality(quality), {simd.value_or(SimdPath::Plain), threads}};
    BlockResult result;
    for (int run = 0; run < 2; ++run) {
        simd ? codec.Compress(pass) : codec.CompressAsWritten(pass);
        result.coefficients.push_back(CoefficientBits(codec));
        simd ? codec.Decompress(pass) : codec.DecompressAsWritten(pass);
        result.coefficients.push_back(CoefficientBits(codec));
        result.pixels.push_back(picture.Bytes());
    }
    return result;
}

const BlockResult& AsWrittenBlock(int w, int h, int kind, int quality) {
    static std::map<std::tuple<int, int, int, int>, BlockResult> cache;
    const auto key = std::make_tuple(w, h, kind, quality);
    auto it = cache.find(key);
    // References into a std::map stay valid as it grows, so a caller can hold one result while
    // others are computed.
    if (it == cache.end()) it = cache.emplace(key, RunBlock(w, h, kind, quality, std::nullopt, 1)).first;
    return it->second;
}

std::vector<std::int32_t> Planes(const CWaveletCodec& codec) {
    const std::size_t n = static_cast<std::size_t>(codec.Width()) * codec.Height();
    const std::int32_t* const* planes = codec.Planes();
    std::vector<std::int32_t> all(planes[0], planes[0] + n);
    all.insert(all.end(), planes[1], planes[1] + n);
    all.insert(all.end(), planes[2], planes[2] + n);
    return all;
}

WaveletResult RunWavelet(int w, int h, int kind, int quality, int levels, std::optional<SimdPath> simd, int threads) {
    TestPicture picture = MakePicture(w, h, kind);
    // A path under test loads its planes in its first pass, from the pixels.
    CWaveletCodec codec(picture.Buffer(), simd.value_or(SimdPath::Plain), threads,
                        simd ? CWaveletCodec::Load::WithFirstPass : CWaveletCodec::Load::Now);
    WaveletResult result;
    for (int run = 0; run < 3; ++run) {
        if (run == 2) {
            // Samples up to about 2^28: the three planes' sums then exceed what the
            // vector kernels add in 32 bits, and those tiles take the 64-bit way.
            std::mt19937 random(static_cast<std::uint32_t>(w * h));
            // Only every third sample is replaced, with a value from -2^28 to 2^28 - 1.
            for (int k = 0; k < 3; ++k)
                for (int i = 0; i < w * h; i += 3)
                    codec.Planes()[k][i] = static_cast<std::int32_t>(random() % (1u << 29)) - (1 << 28);
        }
        // From the second run on the codec works from its planes, so the pixels can be
        // overwritten; before the first run this would destroy what a path under test has yet to
        // load.
        if (run > 0) picture.Fill(static_cast<std::uint8_t>(run), 7, 250);
        const CodecExecution::Settings execution{simd.value_or(SimdPath::Plain), threads};
        // Later runs use about half the quality: 100 becomes 51 and 50 becomes 26, while 1 stays 1
        // because of the + 1.
        const CWaveletCodec::Run pass{CodecRun::ThresholdForQuality(run == 0 ? quality : quality / 2 + 1), execution};
        if (!simd) {
            codec.CompressAsWritten(levels, pass.threshold);
            result.planes.push_back(Planes(codec));
            codec.WriteBack(execution);
        } else if (run == 1) {
            codec.Compress(levels, pass);
            result.planes.push_back(Planes(codec));
            codec.WriteBack(execution);
        } else {
            codec.CompressAndWriteBack(levels, pass);
            // Taken after the write-back here but before it in the other branches, so the planes
            // match the reference only if writing back leaves them unchanged.
            result.planes.push_back(Planes(codec));
        }
        result.pixels.push_back(picture.Bytes());
    }
    return result;
}

const WaveletResult& AsWrittenWavelet(int w, int h, int kind, int quality, int levels) {
    static std::map<std::tuple<int, int, int, int, int>, WaveletResult> cache;
    const auto key = std::make_tuple(w, h, kind, quality, levels);
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.emplace(key, RunWavelet(w, h, kind, quality, levels, std::nullopt, 1)).first;
    return it->second;
}

}  // namespace CodecPaths
