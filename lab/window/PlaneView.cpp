/*
 * Turns the original and the result into grey pictures of one plane, and their difference into
 * false colours with a matching key. For RGB, or when there is no picture, Left and Right hand
 * back the buffer they were given. Left keeps its picture until the plane or the size changes or
 * Reset is called, while Right redraws on each call into a bitmap it reuses. The references
 * returned for grey planes point into bitmaps owned here, so they end with a Reset or a change of
 * size.
 */
#include "lab/window/PlaneView.h"

#include <QCoreApplication>

namespace {

// A picture of the same size as `like` in `kept`, made when it has none of that size.
const PixelBuffer* SizedLike(std::unique_ptr<Bitmap>& kept, const PixelBuffer& like) {
    // A kept bitmap of the right size still holds its old pixels, so the caller decides whether to
    // redraw it. Null means that none could be made.
    if (!kept || kept->Pixels().width != like.width || kept->Pixels().height != like.height)
        kept = Bitmap::Create(like.width, like.height);
    return kept ? &kept->Pixels() : nullptr;
}

}  // namespace

const std::vector<PlaneView::Plane>& PlaneView::Planes() {
    static const std::vector<Plane> planes = {Plane::Rgb, Plane::R, Plane::G, Plane::B,
                                              Plane::Y,   Plane::Cr, Plane::Cb, Plane::CodecY,
                                              Plane::CodecCr, Plane::CodecCb};
    return planes;
}

QString PlaneView::Name(Plane plane) {
    switch (plane) {
    case Plane::Rgb: return QCoreApplication::translate("PlaneView", "RGB");
    case Plane::R: return QCoreApplication::translate("PlaneView", "R");
    case Plane::G: return QCoreApplication::translate("PlaneView", "G");
    case Plane::B: return QCoreApplication::translate("PlaneView", "B");
    case Plane::Y: return QCoreApplication::translate("PlaneView", "Y");
    case Plane::Cr: return QCoreApplication::translate("PlaneView", "Cr");
    case Plane::Cb: return QCoreApplication::translate("PlaneView", "Cb");
    case Plane::CodecY: return QCoreApplication::translate("PlaneView", "Block codec Y");
    case Plane::CodecCr: return QCoreApplication::translate("PlaneView", "Block codec Cr");
    case Plane::CodecCb: return QCoreApplication::translate("PlaneView", "Block codec Cb");
    }
    return QString();
}

void PlaneView::SetPlane(Plane plane) {
    if (plane == m_plane) return;
    m_plane = plane;
    // Only the left picture is cached by content; the right one is redrawn on each call and needs
    // no reset.
    m_left.reset();
}

void PlaneView::Reset() {
    m_left.reset();
    m_right.reset();
    m_values.clear();
}

const PixelBuffer& PlaneView::Left(const PixelBuffer& original) {
    if (!IsGrey() || original.base == nullptr) return original;
    // Checked before SizedLike, after which the size would match in any case. Only sizes are
    // compared, so another original of the same size needs a Reset first, or the old plane would
    // be shown.
    const bool made = m_left && m_left->Pixels().width == original.width && m_left->Pixels().height == original.height;
    const PixelBuffer* out = SizedLike(m_left, original);
    if (out == nullptr) return original;
    if (!made) PlanePicture::Grey(original, m_plane, *out);
    return *out;
}

const PixelBuffer& PlaneView::Right(const PixelBuffer& result) {
    if (!IsGrey() || result.base == nullptr) return result;
    const PixelBuffer* out = SizedLike(m_right, result);
    if (out == nullptr) return result;
    PlanePicture::Grey(result, m_plane, *out);
    return *out;
}

void PlaneView::Difference(const PixelBuffer& original, const PixelBuffer& result, const PixelBuffer& out) {
    // The values are kept beside the drawn colours, so the readout gives numbers from the same
    // computation.
    m_values = PlanePicture::Difference(original, result, m_plane);
    HeatMap::Draw(m_values, PlanePicture::kDifferenceScale, out);
}

CompareView::Key PlaneView::DifferenceKey() const {
    return KeyOf(QCoreApplication::translate("PlaneView", "|difference| on %1").arg(Name(m_plane)),
                 PlanePicture::kDifferenceScale);
}

CompareView::Key PlaneView::KeyOf(const QString& title, const HeatMap::Scale& scale) {
    CompareView::Key key;
    key.title = title;
    for (double stop : scale.stops) {
        std::uint8_t bgr[3];
        HeatMap::Colour(stop, scale, bgr);
        key.stops.push_back(stop);
        // Colour fills the bytes as blue, green, red, while QColor takes red first.
        key.colours.push_back(QColor(bgr[2], bgr[1], bgr[0]));
    }
    return key;
}
