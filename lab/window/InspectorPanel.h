#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>

#include "core/PixelBuffer.h"
#include "lab/session/RegionCoding.h"

class QComboBox;
class QLabel;
class QScrollArea;

// The inspector: one unit of a picture as the next step's codec codes it, in the plane
// chosen here. For the block codec an 8 x 8 block: its samples, its coefficients
// before quantisation, the quantiser's steps, the quantised values, and the block the
// step gives back with its error. For the wavelet codec a 16 x 16 tile: each
// position's band, the values after the decomposition, the summed offset of the three
// planes that the threshold is held against (and so which positions it resets), the
// values after the reset, and the tile the step gives back with its error.
//
// The arrow keys, while the panel has the focus, ask for the neighbouring unit.
class InspectorPanel : public QWidget {
    Q_OBJECT
public:
    explicit InspectorPanel(QWidget* parent = nullptr);

    // Shows the block of `picture` that holds the pixel at column `x` and memory row
    // `y`, at `quality`.
    void Show(const PixelBuffer& picture, int x, int y, int quality);
    // Shows the wavelet tile that holds that pixel, for a step at `quality` starting
    // from `planes` (a wavelet codec's over `loaded`), or from the picture as loaded,
    // `loaded`, when `planes` is null.
    void ShowTile(const PixelBuffer& loaded, const std::int32_t* const* planes, int x, int y, int quality);
    // Back to the hint: nothing is inspected.
    void Clear();
    // The words, then the tables' HTML.
    QString Text() const;
    // The unit shown, in memory coordinates; none before the first.
    std::optional<RegionCoding::Rect> Shown() const { return m_shown; }

signals:
    // Another plane was chosen: the unit is to be shown again.
    void planeChanged();
    // The neighbouring unit is asked for: `dx` units to the right, `dy` down the screen.
    void stepRequested(int dx, int dy);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The arrows reach the panel from its scrolled text as well.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The plane chooser's names for the codec shown (Y, Cr, Cb or blue, green, red).
    void NamePlanes(bool wavelet);
    bool StepKey(int key);
    // The tables' HTML, and the height that shows them whole.
    void SetTables(const QString& html);

    QComboBox* m_plane;
    QLabel* m_intro = nullptr;  // what is shown, wrapped to the panel's width
    QLabel* m_text = nullptr;   // the tables, which scroll sideways
    QScrollArea* m_tables = nullptr;
    std::optional<RegionCoding::Rect> m_shown;
    bool m_wavelet = false;
};
