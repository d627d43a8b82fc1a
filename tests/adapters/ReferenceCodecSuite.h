#pragma once

// What every reference codec does, as one typed suite: each adapter's tests
// instantiate it with their codec class, which has a default constructor and a static
// Available(). Without its library, a codec's every call fails saying so and the rest
// is skipped.
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(Avif, ReferenceCodecSuite, AvifCodec);

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Bitmap.h"
#include "lab/ReferenceCodec.h"
#include "tests/lab/LabPicture.h"
#include "tests/support/StatusAssert.h"

namespace ReferenceCodecTesting {

// A scene with edges, gradients and texture at any size.
inline std::unique_ptr<Bitmap> Scene(std::int32_t width, std::int32_t height) {
    auto picture = std::make_unique<Bitmap>(width, height);
    LabPicture::FillScene(*picture);
    return picture;
}

// Peak signal-to-noise ratio over all samples, in dB (99 for equal pictures).
inline double Psnr(const PixelBuffer& a, const PixelBuffer& b) {
    double sum = 0.0;
    for (std::int32_t y = 0; y < a.height; ++y)
        for (std::int32_t x = 0; x < a.width * 3; ++x) {
            const double d = static_cast<double>(a.Pixel(0, y)[x]) - b.Pixel(0, y)[x];
            sum += d * d;
        }
    if (sum == 0.0) return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 * a.width * a.height * 3 / sum);
}

inline bool SamePixels(const PixelBuffer& a, const PixelBuffer& b) {
    if (a.width != b.width || a.height != b.height) return false;
    for (std::int32_t y = 0; y < a.height; ++y)
        if (!std::equal(a.Pixel(0, y), a.Pixel(0, y) + 3 * a.width, b.Pixel(0, y))) return false;
    return true;
}

// Coded at `quality`, decoded into a picture of the same size.
struct RoundTrip {
    std::vector<std::uint8_t> file;
    std::unique_ptr<Bitmap> decoded;
    double psnr = 0.0;
};

inline RoundTrip Code(const ReferenceCodec& codec, const Bitmap& picture, std::int32_t quality, int threads) {
    RoundTrip trip;
    EXPECT_TRUE(Succeeded(codec.Encode(picture.Pixels(), quality, threads, &trip.file)))
        << codec.Name() << " q" << quality << " " << picture.Width() << "x" << picture.Height();
    trip.decoded = std::make_unique<Bitmap>(picture.Width(), picture.Height());
    EXPECT_TRUE(Succeeded(codec.Decode(trip.file.data(), trip.file.size(), threads, trip.decoded->Pixels())))
        << codec.Name() << " q" << quality << " " << picture.Width() << "x" << picture.Height();
    trip.psnr = Psnr(picture.Pixels(), trip.decoded->Pixels());
    return trip;
}

}  // namespace ReferenceCodecTesting

template <typename Codec>
class ReferenceCodecSuite : public ::testing::Test {
protected:
    Codec codec_;
};

TYPED_TEST_SUITE_P(ReferenceCodecSuite);

TYPED_TEST_P(ReferenceCodecSuite, WithoutItsLibraryEveryCallSaysSo) {
    if (TypeParam::Available()) GTEST_SKIP() << "built with the library";
    Bitmap picture(8, 8);
    std::vector<std::uint8_t> file;
    const Status encoded = this->codec_.Encode(picture.Pixels(), 50, 1, &file);
    EXPECT_NE(encoded.Message().find("not available"), std::string::npos) << encoded.Message();
    const std::uint8_t bytes[16] = {};
    const Status decoded = this->codec_.Decode(bytes, sizeof bytes, 1, picture.Pixels());
    EXPECT_NE(decoded.Message().find("not available"), std::string::npos) << decoded.Message();
    EXPECT_FALSE(this->codec_.Name().empty());
}

TYPED_TEST_P(ReferenceCodecSuite, DescribesItself) {
    if (!TypeParam::Available()) GTEST_SKIP() << "built without the library";
    const ReferenceCodec& codec = this->codec_;
    // The running library with a version number, its settings, and a knob for every
    // quality that moves with it.
    EXPECT_NE(codec.Library().find_first_of("0123456789"), std::string::npos) << codec.Library();
    EXPECT_FALSE(codec.Settings().empty());
    EXPECT_EQ(codec.Extension().front(), '.');
    EXPECT_NE(codec.Knob(1), codec.Knob(100));
    EXPECT_NE(codec.Knob(50), codec.Knob(51));
}

TYPED_TEST_P(ReferenceCodecSuite, QualityBuysFidelityWithBytes) {
    if (!TypeParam::Available()) GTEST_SKIP() << "built without the library";
    using namespace ReferenceCodecTesting;
    // Large enough that even quality 1 asks for more than a file's headers.
    const auto picture = Scene(256, 160);
    std::size_t lastSize = 0;
    double lastPsnr = 0.0;
    for (const std::int32_t quality : {1, 20, 50, 75, 90, 100}) {
        const RoundTrip trip = Code(this->codec_, *picture, quality, 2);
        EXPECT_GT(trip.file.size(), lastSize) << "q" << quality;
        EXPECT_GT(trip.psnr, lastPsnr) << "q" << quality;
        lastSize = trip.file.size();
        lastPsnr = trip.psnr;
        // Sane fidelity: recognisable at the lowest quality, close at the high ones.
        EXPECT_GT(trip.psnr, quality >= 90 ? 32.0 : 14.0) << "q" << quality;
    }
}

TYPED_TEST_P(ReferenceCodecSuite, SameBytesAndPixelsForEveryThreadCount) {
    if (!TypeParam::Available()) GTEST_SKIP() << "built without the library";
    using namespace ReferenceCodecTesting;
    // Large enough for several of each library's units of work (libjxl's 256 x 256
    // groups, OpenJPEG's 64 x 64 code blocks, AV1's superblock rows).
    const auto picture = Scene(600, 280);
    for (const std::int32_t quality : {30, 85}) {
        const RoundTrip one = Code(this->codec_, *picture, quality, 1);
        const RoundTrip again = Code(this->codec_, *picture, quality, 1);
        const RoundTrip eight = Code(this->codec_, *picture, quality, 8);
        EXPECT_EQ(one.file, again.file) << "q" << quality;
        EXPECT_EQ(one.file, eight.file) << "q" << quality;
        EXPECT_TRUE(SamePixels(one.decoded->Pixels(), eight.decoded->Pixels())) << "q" << quality;
        Bitmap decodedOnEight(picture->Width(), picture->Height());
        ASSERT_TRUE(Succeeded(this->codec_.Decode(one.file.data(), one.file.size(), 8, decodedOnEight.Pixels())));
        EXPECT_TRUE(SamePixels(one.decoded->Pixels(), decodedOnEight.Pixels())) << "q" << quality;
    }
}

TYPED_TEST_P(ReferenceCodecSuite, TinyAndOddSizes) {
    if (!TypeParam::Available()) GTEST_SKIP() << "built without the library";
    using namespace ReferenceCodecTesting;
    const std::int32_t sizes[][2] = {{1, 1}, {2, 1}, {1, 2}, {17, 9}, {9, 17}, {1, 33}, {65, 3}};
    for (const auto& size : sizes)
        for (const std::int32_t quality : {1, 60, 100}) {
            const auto picture = Scene(size[0], size[1]);
            const RoundTrip trip = Code(this->codec_, *picture, quality, 3);
            // Recognisable at the top quality where the picture has the bytes for it:
            // a codec cut at a bit rate gets a handful for a few pixels, not all of
            // them for its headers (OpenJPEG: 21.5 dB for 17 x 9 at 8 bits a pixel).
            if (quality == 100 && size[0] * size[1] >= 100) {
                EXPECT_GT(trip.psnr, 20.0) << size[0] << "x" << size[1];
            }
        }
}

TYPED_TEST_P(ReferenceCodecSuite, RefusesWhatIsNotItsPictureWithAReason) {
    if (!TypeParam::Available()) GTEST_SKIP() << "built without the library";
    using namespace ReferenceCodecTesting;
    const ReferenceCodec& codec = this->codec_;
    const auto picture = Scene(40, 24);
    std::vector<std::uint8_t> file;
    ASSERT_TRUE(Succeeded(codec.Encode(picture->Pixels(), 70, 1, &file)));
    Bitmap out(40, 24);
    const auto decode = [&](const std::vector<std::uint8_t>& bytes, const PixelBuffer& into) {
        return codec.Decode(bytes.data(), bytes.size(), 2, into);
    };

    // Other sizes, one side at a time.
    for (const auto& size : {std::pair{39, 24}, {41, 24}, {40, 23}, {40, 25}, {24, 40}}) {
        Bitmap other(size.first, size.second);
        EXPECT_TRUE(FailedWithReason(decode(file, other.Pixels()))) << size.first << "x" << size.second;
    }
    // Cut short anywhere: in the header, in the data, by a byte.
    for (const std::size_t keep : {std::size_t{0}, std::size_t{1}, std::size_t{4}, std::size_t{12}, std::size_t{30},
                                   file.size() / 2, file.size() - 8, file.size() - 1}) {
        const std::vector<std::uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(keep));
        EXPECT_TRUE(FailedWithReason(decode(cut, out.Pixels()))) << "kept " << keep << " of " << file.size();
    }
    // Not this codec's: zeros, text, another picture format's start, its own start
    // damaged.
    std::vector<std::uint8_t> zeros(file.size(), 0);
    const std::string text = "this is not a picture file, only some text that is long enough";
    std::vector<std::uint8_t> bmp = {'B', 'M', 0x36, 0x10, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0, 0x28, 0, 0, 0};
    bmp.resize(file.size(), 0x55);
    std::vector<std::uint8_t> damaged = file;
    damaged[0] ^= 0xFF;
    damaged[1] ^= 0x5A;
    for (const auto& bytes : {zeros, std::vector<std::uint8_t>(text.begin(), text.end()), bmp, damaged})
        EXPECT_TRUE(FailedWithReason(decode(bytes, out.Pixels())));
    // The file itself still decodes, after all that.
    EXPECT_TRUE(Succeeded(decode(file, out.Pixels())));
}

TYPED_TEST_P(ReferenceCodecSuite, RefusesBadArguments) {
    if (!TypeParam::Available()) GTEST_SKIP() << "built without the library";
    const ReferenceCodec& codec = this->codec_;
    Bitmap picture(8, 8);
    std::vector<std::uint8_t> file;
    EXPECT_TRUE(FailedWithReason(codec.Encode(picture.Pixels(), 0, 1, &file)));
    EXPECT_TRUE(FailedWithReason(codec.Encode(picture.Pixels(), 101, 1, &file)));
    EXPECT_TRUE(FailedWithReason(codec.Encode(picture.Pixels(), 50, 0, &file)));
    EXPECT_TRUE(FailedWithReason(codec.Encode(PixelBuffer(), 50, 1, &file)));
    EXPECT_TRUE(FailedWithReason(codec.Encode(picture.Pixels(), 50, 1, nullptr)));
    ASSERT_TRUE(Succeeded(codec.Encode(picture.Pixels(), 50, 1, &file)));
    EXPECT_TRUE(FailedWithReason(codec.Decode(nullptr, 0, 1, picture.Pixels())));
    EXPECT_TRUE(FailedWithReason(codec.Decode(file.data(), file.size(), 0, picture.Pixels())));
    EXPECT_TRUE(FailedWithReason(codec.Decode(file.data(), file.size(), 1, PixelBuffer())));
}

REGISTER_TYPED_TEST_SUITE_P(ReferenceCodecSuite, WithoutItsLibraryEveryCallSaysSo, DescribesItself,
                            QualityBuysFidelityWithBytes, SameBytesAndPixelsForEveryThreadCount, TinyAndOddSizes,
                            RefusesWhatIsNotItsPictureWithAReason, RefusesBadArguments);
