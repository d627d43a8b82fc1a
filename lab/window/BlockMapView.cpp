/*
 * Turns one value per block into a false-colour picture: a Make call sets the kind and fills the
 * grid, then Draw paints it. The kind selects the scale, the key and the readout's wording alike,
 * so it must be set before Draw runs. A picture exists only after a Draw that succeeded, which is
 * what Shown() reports.
 */
#include "lab/window/BlockMapView.h"

#include <QCoreApplication>

#include <new>

#include "lab/session/BlockCodedBits.h"
#include "lab/window/PlaneView.h"

bool BlockMapView::MakeError(const PixelBuffer& original, const PixelBuffer& result) {
    m_kind = Kind::Error;
    m_grid = BlockGrid::MeanSquaredError(original, result);
    return Draw();
}

bool BlockMapView::MakeBits(const PixelBuffer& input, int quality, int threads) {
    m_kind = Kind::Bits;
    try {
        m_grid = BlockCodedBits::Huffman(input, quality, threads);
    } catch (const std::bad_alloc&) {
        // The kind is already Bits here, so an error map left from before would appear under the
        // bits key.
        Clear();
        return false;
    }
    return Draw();
}

bool BlockMapView::Draw() {
    // Dropped first, so that an early return leaves no map shown instead of the previous one.
    m_picture.reset();
    const std::vector<float> values = m_grid.PixelValues();
    if (values.empty()) return false;
    const std::int32_t width = m_grid.Width();
    const std::int32_t height = m_grid.Height();
    m_picture = Bitmap::Create(width, height);
    if (!m_picture) return false;
    HeatMap::Draw(values, m_kind == Kind::Error ? kErrorScale : kBitsScale, m_picture->Pixels());
    return true;
}

void BlockMapView::Clear() {
    m_picture.reset();
    m_grid = BlockGrid();
}

CompareView::Key BlockMapView::Key() const {
    return m_kind == Kind::Error
               ? PlaneView::KeyOf(QCoreApplication::translate("BlockMapView", "MSE per 8 × 8 block"), kErrorScale)
               : PlaneView::KeyOf(QCoreApplication::translate("BlockMapView", "Coded bits per 8 × 8 block"),
                                  kBitsScale);
}

QString BlockMapView::Readout(int x, int y) const {
    if (!Shown() || m_grid.Empty()) return QString();
    // Pixel (30, 60) falls in column 30 / 8 = 3 and row 60 / 8 = 7.
    const int j = x / BlockGrid::kBlock;
    const int i = y / BlockGrid::kBlock;
    if (j < 0 || i < 0 || j >= m_grid.Columns() || i >= m_grid.Rows()) return QString();
    const double v = m_grid.At(j, i);
    return m_kind == Kind::Error
               ? QCoreApplication::translate("BlockMapView", "block %1, %2: MSE %3").arg(j).arg(i).arg(v, 0, 'f', 2)
               : QCoreApplication::translate("BlockMapView", "block %1, %2: %3 bits").arg(j).arg(i).arg(v, 0, 'f', 0);
}
