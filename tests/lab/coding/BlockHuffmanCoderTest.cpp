#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "codec/block/BlockTables.h"
#include "codec/block/CBlockCodec.h"
#include "lab/coding/BitWriter.h"
#include "lab/coding/BlockHuffmanCoder.h"
#include "tests/codec/TestPicture.h"

namespace {

using Coder = BlockHuffmanCoder;
constexpr std::size_t kBlock = Coder::kBlockValues;

// A picture's quantised coefficients as the coder takes them: block after block in
// grid order, each Y[64], Cr[64], Cb[64].
struct Coefficients {
    std::vector<std::int16_t> values;
    std::size_t blocks = 0;
    std::size_t blocksPerRow = 0;
};

Coefficients FromCodec(const CBlockCodec& codec) {
    Coefficients c;
    c.blocks = codec.BlockCount();
    c.blocksPerRow = static_cast<std::size_t>(codec.BlockCols());
    c.values.resize(c.blocks * kBlock);
    for (std::size_t b = 0; b < c.blocks; ++b)
        for (int p = 0; p < 3; ++p)
            for (int k = 0; k < 64; ++k) {
                const float v = codec.Blocks(p)[b].m_data[k];
                c.values[b * kBlock + static_cast<std::size_t>(64 * p + k)] = static_cast<std::int16_t>(std::lround(v));
            }
    return c;
}

Coefficients Compressed(TestPicture& picture, int quality) {
    CBlockCodec codec(picture.Buffer());
    codec.Compress({(100 - quality) * 0.02f, {CodecExecution::SimdPath::Plain, 1}});
    return FromCodec(codec);
}

// The picture coded in bands of `rowsPerBand` block rows, each band decoded again;
// expects every coefficient back. Returns the segments' total size.
std::size_t ExpectRoundTrip(const Coefficients& c, std::size_t rowsPerBand) {
    const std::size_t bandBlocks = rowsPerBand * c.blocksPerRow;
    Coder::Counts counts;
    Coder::Counts whole;
    for (std::size_t first = 0; first < c.blocks; first += bandBlocks) {
        Coder::Counts band;
        Coder::Count(c.values.data() + first * kBlock, std::min(bandBlocks, c.blocks - first), band);
        counts += band;
    }
    EXPECT_TRUE(counts.InRange());
    const Coder::Tables built = Coder::Build(counts);
    // The tables as the file carries them.
    std::vector<std::uint8_t> tableBytes;
    Coder::WriteTables(built, tableBytes);
    Coder::Tables tables;
    std::size_t used = 0;
    const Status read = Coder::ReadTables(tableBytes.data(), tableBytes.size(), &used, &tables);
    EXPECT_TRUE(read.Ok()) << read.Message();
    EXPECT_EQ(used, tableBytes.size());

    std::size_t total = 0;
    for (std::size_t first = 0; first < c.blocks; first += bandBlocks) {
        const std::size_t blocks = std::min(bandBlocks, c.blocks - first);
        const std::int16_t* band = c.values.data() + first * kBlock;
        std::vector<std::uint8_t> segment = {0x5A};  // Encode appends
        Coder::Encode(band, blocks, tables, segment);
        EXPECT_EQ(segment[0], 0x5A);
        std::vector<std::int16_t> back(blocks * kBlock, 12345);
        const Status status = Coder::Decode(segment.data() + 1, segment.size() - 1, tables, back.data(), blocks);
        EXPECT_TRUE(status.Ok()) << status.Message();
        EXPECT_TRUE(std::equal(back.begin(), back.end(), band)) << "band at block " << first;
        total += segment.size() - 1;
    }
    return total;
}

TEST(BlockHuffmanCoderTest, CodecOutputComesBack) {
    struct Size {
        std::int32_t width;
        std::int32_t height;
    };
    for (const Size size : {Size{1, 1}, Size{7, 9}, Size{17, 33}, Size{80, 56}}) {
        TestPicture picture(size.width, size.height);
        picture.FillPattern(static_cast<std::uint32_t>(size.width * 31 + size.height));
        for (int quality : {1, 50, 90, 99}) {
            SCOPED_TRACE(::testing::Message() << size.width << "x" << size.height << " quality " << quality);
            const Coefficients c = Compressed(picture, quality);
            for (std::size_t rows : {std::size_t{1}, std::size_t{2}, std::size_t{1000}}) ExpectRoundTrip(c, rows);
        }
    }
}

TEST(BlockHuffmanCoderTest, BandCountsAddUpToThePictureCounts) {
    TestPicture picture(40, 40);
    picture.FillPattern(3);
    const Coefficients c = Compressed(picture, 75);
    Coder::Counts whole;
    Coder::Count(c.values.data(), c.blocks, whole);
    // One band is one DC prediction chain; the same blocks counted as two bands differ
    // only in the second band's first DC differences.
    Coder::Counts halves;
    Coder::Count(c.values.data(), 10, halves);
    Coder::Count(c.values.data() + 10 * kBlock, c.blocks - 10, halves);
    for (int t = 0; t < 2; ++t) {
        for (int s = 0; s < 257; ++s) EXPECT_EQ(halves.ac[t][s], whole.ac[t][s]);
        std::uint64_t a = 0;
        std::uint64_t b = 0;
        for (int s = 0; s < 17; ++s) a += halves.dc[t][s], b += whole.dc[t][s];
        EXPECT_EQ(a, b);
    }
    Coder::Counts sum;
    Coder::Counts second;
    Coder::Count(c.values.data(), 10, sum);
    Coder::Count(c.values.data() + 10 * kBlock, c.blocks - 10, second);
    sum += second;
    for (int t = 0; t < 2; ++t)
        for (int s = 0; s < 17; ++s) EXPECT_EQ(sum.dc[t][s], halves.dc[t][s]);
}

// Blocks at the coder's limits: the largest magnitudes everywhere, DC swinging from one
// end to the other, the longest runs, full blocks and empty ones.
Coefficients ExtremeBlocks() {
    Coefficients c;
    const int m = Coder::kMaxCoefficient;
    std::mt19937 random(9);
    for (int b = 0; b < 40; ++b) {
        std::vector<std::int16_t> block(kBlock, 0);
        for (int p = 0; p < 3; ++p) {
            std::int16_t* plane = block.data() + 64 * p;
            plane[0] = static_cast<std::int16_t>(b % 2 == 0 ? m : -m);
            switch (b % 5) {
            case 0:  // every value at full size, no end of block
                for (int k = 1; k < 64; ++k) plane[k] = static_cast<std::int16_t>((k + b) % 2 == 0 ? m : -m);
                break;
            case 1: plane[63] = static_cast<std::int16_t>(-m); break;  // 62 zeros: three runs of 16, then 14
            case 2: plane[8 * 7 + 6] = 1, plane[1] = -1; break;
            case 3: break;  // DC alone
            default:
                for (int k = 1; k < 64; ++k)
                    if (random() % 3 == 0) plane[k] = static_cast<std::int16_t>(static_cast<int>(random() % (2 * m + 1)) - m);
            }
        }
        c.values.insert(c.values.end(), block.begin(), block.end());
    }
    c.blocks = 40;
    c.blocksPerRow = 8;
    return c;
}

TEST(BlockHuffmanCoderTest, ExtremeMagnitudesComeBack) {
    const Coefficients c = ExtremeBlocks();
    ExpectRoundTrip(c, 1);
    ExpectRoundTrip(c, 100);
    Coder::Counts counts;
    Coder::Count(c.values.data(), c.blocks, counts);
    EXPECT_TRUE(counts.InRange());
    EXPECT_GT(counts.dc[0][Coder::kMaxDcCategory], 0u);  // 2 * kMaxCoefficient apart
    EXPECT_GT(counts.ac[0][Coder::kMaxAcCategory], 0u);
    EXPECT_GT(counts.ac[0][0xF0], 0u);
    // One past the limit is out of range.
    Coefficients over = c;
    over.values[5] = static_cast<std::int16_t>(Coder::kMaxCoefficient + 1);
    Coder::Counts overCounts;
    Coder::Count(over.values.data(), over.blocks, overCounts);
    EXPECT_FALSE(overCounts.InRange());
}

// The largest magnitudes the codec itself can give, searched for: at the finest scale
// (quality 99), for every plane, coefficient and sign, a block of that plane's two
// extreme colours placed by the sign of the coefficient's weights; as whole blocks and
// as blocks cut by the picture's right or bottom edge, whose missing samples are 0.
TEST(BlockHuffmanCoderTest, CodecMagnitudesStayWithinTheDerivedBounds) {
    FillCosTable();
    // The extreme colours (blue, green, red) of Y, Cr and Cb: lowest, highest.
    const std::uint8_t extreme[3][2][3] = {
        {{0, 255, 0}, {255, 0, 255}},  // Y -281, -26
        {{255, 0, 0}, {0, 255, 255}},  // Cr -143.44, 79.69
        {{0, 0, 255}, {255, 255, 0}},  // Cb -165.75, 63.75
    };
    constexpr int kCases = 3 * 2 * 64;  // plane, sign, coefficient
    int largestDc[3] = {};
    int largestAc[3] = {};
    int largestDifference[3] = {};
    for (int kept = 1; kept <= 8; ++kept) {
        for (bool across : {false, true}) {
            // One column of kCases blocks `kept` pixels wide, or one row of them `kept`
            // pixels high.
            TestPicture picture(across ? 8 * kCases : kept, across ? kept : 8 * kCases);
            const PixelBuffer& buffer = picture.Buffer();
            for (std::int32_t y = 0; y < buffer.height; ++y)
                for (std::int32_t x = 0; x < buffer.width; ++x) {
                    const int n = across ? x / 8 : y / 8;
                    const int plane = n / 128;
                    const bool positive = n / 64 % 2 == 0;
                    const int u = n % 64 / 8;
                    const int v = n % 8;
                    const double w = static_cast<double>(g_cosTable[(2 * (y % 8) + 1) * u]) *
                                     g_cosTable[(2 * (x % 8) + 1) * v];
                    const std::uint8_t* colour = extreme[plane][(w > 0) == positive ? 1 : 0];
                    std::copy(colour, colour + 3, picture.Pixel(x, y));
                }
            const Coefficients c = Compressed(picture, 99);
            int previous[3] = {};
            for (std::size_t b = 0; b < c.blocks; ++b)
                for (int p = 0; p < 3; ++p) {
                    const std::int16_t* plane = c.values.data() + b * kBlock + 64 * static_cast<std::size_t>(p);
                    largestDc[p] = std::max(largestDc[p], std::abs(static_cast<int>(plane[0])));
                    largestDifference[p] = std::max(largestDifference[p], std::abs(plane[0] - previous[p]));
                    previous[p] = plane[0];
                    for (int k = 1; k < 64; ++k) largestAc[p] = std::max(largestAc[p], std::abs(static_cast<int>(plane[k])));
                }
            ExpectRoundTrip(c, 1000);
        }
    }
    // The bounds of the coder's limit comment, and the search comes close to them.
    EXPECT_EQ(largestDc[0], 7023);  // a saturated green block
    EXPECT_LE(largestDc[1], 3374);
    EXPECT_LE(largestDc[2], 3899);
    EXPECT_LE(largestAc[0], 5191);
    EXPECT_GE(largestAc[0], 4711);  // the whole-block bound is reached
    EXPECT_LE(std::max(largestAc[1], largestAc[2]), 2310);
    EXPECT_GE(std::max(largestAc[1], largestAc[2]), 2300);
    EXPECT_LE(largestDifference[0], 7023);
    EXPECT_LE(largestDifference[1], 5248);
    EXPECT_LE(largestDifference[2], 5399);
    for (int p = 0; p < 3; ++p) EXPECT_LT(std::max({largestDc[p], largestAc[p], largestDifference[p]}), 1 << 13);
}

// A segment and its tables for the damage tests.
struct Coded {
    Coefficients c;
    Coder::Tables tables;
    std::vector<std::uint8_t> segment;
};

Coded CodedPicture() {
    Coded coded;
    TestPicture picture(48, 24);
    picture.FillPattern(21);
    coded.c = Compressed(picture, 80);
    Coder::Counts counts;
    Coder::Count(coded.c.values.data(), coded.c.blocks, counts);
    coded.tables = Coder::Build(counts);
    Coder::Encode(coded.c.values.data(), coded.c.blocks, coded.tables, coded.segment);
    return coded;
}

// Decodes into a buffer with guard values after the blocks; expects the guards kept.
Status DecodeGuarded(const std::uint8_t* data, std::size_t size, const Coder::Tables& tables, std::size_t blocks) {
    constexpr std::int16_t kGuard = -31111;
    std::vector<std::int16_t> out(blocks * kBlock + 4 * kBlock, kGuard);
    const Status status = Coder::Decode(data, size, tables, out.data(), blocks);
    for (std::size_t i = blocks * kBlock; i < out.size(); ++i)
        if (out[i] != kGuard) {
            ADD_FAILURE() << "wrote past its blocks at " << i;
            break;
        }
    return status;
}

TEST(BlockHuffmanCoderTest, TruncatedAndOverlongSegmentsAreRefused) {
    const Coded coded = CodedPicture();
    const std::size_t n = coded.segment.size();
    for (std::size_t size = 0; size < n; ++size) {
        // A copy of exactly that size, so a read past it is caught by the sanitizers.
        const std::vector<std::uint8_t> cut(coded.segment.begin(), coded.segment.begin() + static_cast<std::ptrdiff_t>(size));
        const Status status = DecodeGuarded(cut.data(), cut.size(), coded.tables, coded.c.blocks);
        ASSERT_FALSE(status.Ok()) << "cut to " << size;
    }
    std::vector<std::uint8_t> empty;
    EXPECT_EQ(DecodeGuarded(empty.data(), 0, coded.tables, coded.c.blocks).Message(), "segment ends early");
    EXPECT_TRUE(DecodeGuarded(empty.data(), 0, coded.tables, 0).Ok());

    std::vector<std::uint8_t> longer = coded.segment;
    longer.push_back(0xFF);
    EXPECT_EQ(DecodeGuarded(longer.data(), longer.size(), coded.tables, coded.c.blocks).Message(),
              "segment longer than its blocks");
    // Fewer blocks than the segment holds.
    EXPECT_EQ(DecodeGuarded(coded.segment.data(), n, coded.tables, coded.c.blocks - 1).Message(),
              "segment longer than its blocks");
    // More blocks than it holds.
    EXPECT_FALSE(DecodeGuarded(coded.segment.data(), n, coded.tables, coded.c.blocks + 1).Ok());
}

TEST(BlockHuffmanCoderTest, DamagedSegmentsNeverWritePastTheirBlocks) {
    const Coded coded = CodedPicture();
    std::mt19937 random(77);
    int refused = 0;
    for (int trial = 0; trial < 2000; ++trial) {
        std::vector<std::uint8_t> bytes = coded.segment;
        const int flips = 1 + trial % 4;
        for (int f = 0; f < flips; ++f) bytes[random() % bytes.size()] ^= static_cast<std::uint8_t>(1u << (random() % 8));
        if (trial % 3 == 0) bytes.resize(random() % bytes.size());
        refused += DecodeGuarded(bytes.data(), bytes.size(), coded.tables, coded.c.blocks).Ok() ? 0 : 1;
    }
    EXPECT_GT(refused, 1000);  // a flipped bit may well give another valid segment
    // Bytes of no segment at all.
    for (int trial = 0; trial < 300; ++trial) {
        std::vector<std::uint8_t> bytes(random() % 3000);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
        (void)DecodeGuarded(bytes.data(), bytes.size(), coded.tables, coded.c.blocks);
    }
}

// Segments written symbol by symbol, to reach the refusals a coder never produces.
TEST(BlockHuffmanCoderTest, ImpossibleContentIsRefusedWithItsReason) {
    // Codes for every symbol of the alphabets.
    Coder::Counts counts;
    for (int t = 0; t < 2; ++t) {
        for (int s = 0; s <= Coder::kMaxDcCategory; ++s) counts.dc[t][s] = 1;
        for (int run = 0; run < 16; ++run)
            for (int s = 1; s <= Coder::kMaxAcCategory; ++s) counts.ac[t][run << 4 | s] = 1;
        counts.ac[t][0x00] = counts.ac[t][0xF0] = 1;
    }
    const Coder::Tables tables = Coder::Build(counts);
    for (int t = 0; t < 2; ++t) {
        ASSERT_EQ(tables.dc[t].ValueCount(), 16);
        ASSERT_EQ(tables.ac[t].ValueCount(), 226);
    }
    struct Symbol {
        bool dc;
        int symbol;
        std::uint32_t extra;
    };
    struct Case {
        const char* what;
        std::vector<Symbol> symbols;
        std::size_t blocks;
        const char* message;
    };
    const int top = Coder::kMaxCoefficient;
    const std::vector<Symbol> emptyChroma = {{true, 0, 0}, {false, 0x00, 0}, {true, 0, 0}, {false, 0x00, 0}};
    auto withChroma = [&](std::vector<Symbol> y) {
        y.insert(y.end(), emptyChroma.begin(), emptyChroma.end());
        return y;
    };
    const Case cases[] = {
        {"a valid block", withChroma({{true, 14, static_cast<std::uint32_t>(top)}, {false, 0x00, 0}}), 1, nullptr},
        {"value 63 after runs", withChroma({{true, 0, 0}, {false, 0xF0, 0}, {false, 0xF0, 0}, {false, 0xF0, 0}, {false, 0xE1, 1}}),
         1, nullptr},
        {"run past 63", withChroma({{true, 0, 0}, {false, 0xF1, 1}, {false, 0xF1, 1}, {false, 0xF1, 1}, {false, 0xF1, 1}}), 1,
         "run past the end of a block"},
        {"runs of zeros to the end", withChroma({{true, 0, 0}, {false, 0xF0, 0}, {false, 0xF0, 0}, {false, 0xF0, 0}, {false, 0xF0, 0}}),
         1, "run past the end of a block"},
        {"DC past the limit", withChroma({{true, 15, static_cast<std::uint32_t>(top + 1)}, {false, 0x00, 0}}), 1,
         "coefficient out of range"},
        {"DC past the limit by prediction",  // -16383, then 3 lower
         withChroma({{true, 14, 0}, {false, 0x00, 0}, {true, 0, 0}, {false, 0x00, 0}, {true, 0, 0}, {false, 0x00, 0},
                     {true, 2, 0}, {false, 0x00, 0}}),
         2, "coefficient out of range"},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes;
        BitWriter writer(bytes);
        for (const Symbol& s : c.symbols) {
            const HuffmanCode& code = s.dc ? tables.dc[0] : tables.ac[0];
            writer.Put(code.Code(s.symbol), code.Length(s.symbol));
            writer.Put(s.extra, s.dc ? s.symbol : s.symbol & 15);
        }
        writer.Finish();
        const Status status = DecodeGuarded(bytes.data(), bytes.size(), tables, c.blocks);
        if (c.message == nullptr) {
            EXPECT_TRUE(status.Ok()) << c.what << ": " << status.Message();
        } else {
            EXPECT_EQ(status.Message(), c.message) << c.what;
        }
    }

    // A code the tables do not hold, and padding that is not 1 bits.
    std::uint64_t one[256] = {};
    one[0] = 1;
    Coder::Tables sparse;
    sparse.dc[0] = sparse.dc[1] = sparse.ac[0] = sparse.ac[1] = HuffmanCode::FromCounts(one);  // "0": category 0 / EOB
    const std::uint8_t ones[] = {0xFF};
    EXPECT_EQ(DecodeGuarded(ones, 1, sparse, 1).Message(), "Huffman code not in table");
    const std::uint8_t zeros[] = {0x03};  // six 1-bit codes, then 1 bits
    EXPECT_TRUE(DecodeGuarded(zeros, 1, sparse, 1).Ok());
    const std::uint8_t badFill[] = {0x02};
    EXPECT_EQ(DecodeGuarded(badFill, 1, sparse, 1).Message(), "segment's last byte is not filled with 1 bits");
}

TEST(BlockHuffmanCoderTest, ForgedTablesAreRefused) {
    const Coded coded = CodedPicture();
    std::vector<std::uint8_t> bytes;
    Coder::WriteTables(coded.tables, bytes);
    Coder::Tables tables;
    std::size_t used = 0;
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        ASSERT_FALSE(Coder::ReadTables(cut.data(), cut.size(), &used, &tables).Ok()) << size;
    }
    // Symbols outside the alphabets: DC category 16, AC size 15, a run with size 0.
    auto single = [](std::uint8_t symbol) {
        std::vector<std::uint8_t> t(16, 0);
        t[0] = 1;
        t.push_back(symbol);
        return t;
    };
    const std::vector<std::uint8_t> dcOk = single(3);
    const std::vector<std::uint8_t> acOk = single(0x00);
    const std::vector<std::uint8_t> cases[][4] = {
        {single(16), acOk, dcOk, acOk},
        {dcOk, single(0x0F), dcOk, acOk},
        {dcOk, acOk, dcOk, single(0x10)},
        {dcOk, acOk, single(0xF0), acOk},
    };
    for (const auto& forged : cases) {
        std::vector<std::uint8_t> all;
        for (const auto& t : forged) all.insert(all.end(), t.begin(), t.end());
        const Status status = Coder::ReadTables(all.data(), all.size(), &used, &tables);
        EXPECT_EQ(status.Message(), "Huffman table has a symbol outside its alphabet");
    }
    std::vector<std::uint8_t> all;
    for (const auto* t : {&dcOk, &acOk, &dcOk, &acOk}) all.insert(all.end(), t->begin(), t->end());
    EXPECT_TRUE(Coder::ReadTables(all.data(), all.size(), &used, &tables).Ok());
    EXPECT_EQ(used, all.size());
}

}  // namespace
