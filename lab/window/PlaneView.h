#pragma once

#include <QString>

#include <memory>
#include <vector>

#include "core/Bitmap.h"
#include "lab/HeatMap.h"
#include "lab/PlanePicture.h"
#include "lab/window/CompareView.h"

// What the compare view shows of one plane (View > Plane): the original and the result
// each as a grey picture of the plane, and their difference on the plane in false
// colour (PlanePicture::kDifferenceScale) with its key. For RGB the pictures are the
// ones given. The pictures are kept here, as the view only borrows them.
class PlaneView {
public:
    using Plane = PlanePicture::Plane;

    // The planes in the menu's order, and their names there.
    static const std::vector<Plane>& Planes();
    static QString Name(Plane plane);

    void SetPlane(Plane plane);
    Plane Current() const { return m_plane; }
    bool IsGrey() const { return m_plane != Plane::Rgb; }
    // A new original: its plane is made again.
    void Reset();

    // The original, or its grey plane (made once per original and plane).
    const PixelBuffer& Left(const PixelBuffer& original);
    // The result, or its grey plane made afresh (the result changes as it is made).
    const PixelBuffer& Right(const PixelBuffer& result);
    // The plane's difference in false colour into `out` (the same size), and the value
    // of each pixel (top row first) for the readout.
    void Difference(const PixelBuffer& original, const PixelBuffer& result, const PixelBuffer& out);
    const std::vector<float>& DifferenceValues() const { return m_values; }
    CompareView::Key DifferenceKey() const;

    // A colour key for a scale's stops.
    static CompareView::Key KeyOf(const QString& title, const HeatMap::Scale& scale);

private:
    Plane m_plane = Plane::Rgb;
    std::unique_ptr<Bitmap> m_left;
    std::unique_ptr<Bitmap> m_right;
    std::vector<float> m_values;
};
