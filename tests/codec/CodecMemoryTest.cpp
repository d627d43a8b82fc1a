/*
 * Checks that a hook set in LargeBuffers before a codec is built receives the start and byte count
 * of that codec's storage, with g_seen carrying what the hook saw back to the test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "codec/block/CBlockCodec.h"
#include "codec/wavelet/CWaveletCodec.h"
#include "core/LargeBuffers.h"
#include "tests/codec/TestPicture.h"

namespace {

struct Seen {
    void* memory;
    std::size_t bytes;
};

std::vector<Seen> g_seen;

void Record(void* memory, std::size_t bytes) { g_seen.push_back({memory, bytes}); }

// The program's hook sees the codecs' storage, whole, and the codecs work as before.
TEST(CodecMemory, HookSeesEachCodecsStorage) {
    TestPicture picture(37, 21);
    picture.FillPattern(2);
    g_seen.clear();
    LargeBuffers::SetLargeBufferHook(&Record);
    CBlockCodec block(picture.Buffer());
    CWaveletCodec wavelet(picture.Buffer());
    LargeBuffers::SetLargeBufferHook(nullptr);
    // The block codec is built first, so entry 0 is its single allocation of 5 * 3 * 3 = 45
    // blocks, and entry 1 is the wavelet planes, 37 * 21 * 3 * 4 = 9324 bytes.
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].memory, static_cast<const void*>(block.Blocks(0)));
    EXPECT_EQ(g_seen[0].bytes, block.BlockCount() * 3 * sizeof(FloatBlock));
    EXPECT_EQ(g_seen[1].memory, static_cast<const void*>(wavelet.Planes()[0]));
    EXPECT_EQ(g_seen[1].bytes, std::size_t{37} * 21 * 3 * sizeof(std::int32_t));
    EXPECT_EQ(block.Blocks(0)[0].m_data[0], 0.0f);  // still zeroed storage
    EXPECT_EQ(wavelet.Planes()[2][0], picture.Pixel(0, 0)[2]);

    CBlockCodec unhooked(picture.Buffer());
    EXPECT_EQ(g_seen.size(), 2u);  // removed
}

}  // namespace
