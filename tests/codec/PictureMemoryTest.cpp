/*
 * Builds each combination of codecs over a small picture while a hook adds up the large buffers
 * they obtain, then requires the memory estimate to equal that sum plus the pixels.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "codec/PictureMemory.h"
#include "codec/block/CBlockCodec.h"
#include "codec/wavelet/CWaveletCodec.h"
#include "core/LargeBuffers.h"

namespace {

std::uint64_t g_obtained = 0;

void Count(void*, std::size_t bytes) { g_obtained += bytes; }

// The estimate is the codecs' own storage, as they obtain it, for every combination
// and for sizes that do and do not fill whole 8 x 8 blocks.
TEST(PictureMemoryTest, NeedIsWhatThePixelsAndTheCodecsObtain)
{
    const PictureMemory::Codecs combinations[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (auto [width, height] : {std::pair{1, 1}, std::pair{13, 9}, std::pair{64, 40}}) {
        std::vector<std::uint8_t> memory(PixelBuffer::StrideFor(width) * static_cast<std::size_t>(height));
        const PixelBuffer pixels{memory.data(), width, height, PixelBuffer::StrideFor(width)};
        for (const PictureMemory::Codecs codecs : combinations) {
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + " block " +
                         std::to_string(codecs.block) + " wavelet " + std::to_string(codecs.wavelet));
            // The pixel memory was obtained before the hook is set, so its size is put in by hand;
            // the assignment also drops the sum of the previous combination.
            g_obtained = pixels.stride * static_cast<std::uint64_t>(height);
            LargeBuffers::SetLargeBufferHook(&Count);
            {
                // A codec left out of the combination stays an empty optional and obtains nothing.
                // The inner scope destroys both while the hook is still set.
                std::optional<CBlockCodec> block;
                std::optional<CWaveletCodec> wavelet;
                if (codecs.block) block.emplace(pixels);
                if (codecs.wavelet) wavelet.emplace(pixels);
            }
            LargeBuffers::SetLargeBufferHook(nullptr);
            EXPECT_EQ(PictureMemory::Need(width, height, codecs), g_obtained);
            // The stack figure must be 0 exactly when neither codec is asked for.
            EXPECT_EQ(PictureMemory::ThreadStacks(codecs) == 0, !codecs.block && !codecs.wavelet);
        }
    }
}

}  // namespace
