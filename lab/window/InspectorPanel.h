#pragma once

#include <QString>
#include <QWidget>

#include "core/PixelBuffer.h"

class QComboBox;
class QLabel;
class QScrollArea;

// The block inspector: one 8 x 8 block of a picture as the block codec sees it at a
// quality, in the plane chosen here: its samples, its coefficients before
// quantisation, the quantiser's steps and the quantised values.
class InspectorPanel : public QWidget {
    Q_OBJECT
public:
    explicit InspectorPanel(QWidget* parent = nullptr);

    // Shows the block of `picture` that holds the pixel at column `x` and memory row
    // `y`, at `quality`.
    void Show(const PixelBuffer& picture, int x, int y, int quality);
    // The words, then the tables' HTML.
    QString Text() const;

signals:
    // Another plane was chosen: the block is to be shown again.
    void planeChanged();

private:
    QComboBox* m_plane;
    QLabel* m_intro = nullptr;
    QLabel* m_text = nullptr;
    QScrollArea* m_tables = nullptr;
};
