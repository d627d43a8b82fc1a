#pragma once

#include <QString>

#include <memory>

#include "core/Bitmap.h"
#include "lab/BlockGrid.h"
#include "lab/HeatMap.h"
#include "lab/window/CompareView.h"

// The per-block maps of the Show list, one value for each 8 x 8 block drawn in false
// colour with a key: the mean squared error of each block of the result (over its
// pixels' three channels), or the bits each block costs in the block step's coded
// file (BlockCodedBits). The readout gives the value of the block under the cursor.
class BlockMapView {
public:
    enum class Kind { Error, Bits };
    // MSE: 0, 1, 4, 16, 64 and 256 or more (about 48, 42, 36, 30 and 24 dB).
    static constexpr HeatMap::Scale kErrorScale{{0.0, 1.0, 4.0, 16.0, 64.0, 256.0}};
    // Bits per block: 0, 16, 48, 128, 320 and 640 or more (640 is 10 bits a pixel).
    static constexpr HeatMap::Scale kBitsScale{{0.0, 16.0, 48.0, 128.0, 320.0, 640.0}};

    // The error map of `result` against `original` (the same size).
    bool MakeError(const PixelBuffer& original, const PixelBuffer& result);
    // The bits map of `input` coded by the block codec at `quality` (1..99).
    bool MakeBits(const PixelBuffer& input, int quality, int threads);
    void Clear();

    bool Shown() const { return m_picture != nullptr; }
    Kind ShownKind() const { return m_kind; }
    const PixelBuffer& Picture() const { return m_picture->Pixels(); }
    CompareView::Key Key() const;
    // "block 3, 7: MSE 12.5" for pixel (x, memory row y); empty without a map.
    QString Readout(int x, int y) const;
    const BlockGrid& Grid() const { return m_grid; }

private:
    bool Draw();

    Kind m_kind = Kind::Error;
    BlockGrid m_grid;
    std::unique_ptr<Bitmap> m_picture;
};
