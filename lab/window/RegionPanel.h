#pragma once

#include <QString>
#include <QWidget>

#include <optional>

#include "lab/Metrics.h"
#include "lab/RegionMetrics.h"

class QLabel;
class QPushButton;

// The metrics of the region dragged out with Shift over the compare view: the
// rectangle, then every metric the numbers panel shows of the whole picture, those the
// region is too small for as n/a.
class RegionPanel : public QWidget {
    Q_OBJECT
public:
    explicit RegionPanel(QWidget* parent = nullptr);

    // The rectangle in memory coordinates of a picture `pictureHeight` rows high (it is
    // shown with rows counted from the top, as the readout counts them).
    void Show(const RegionMetrics::Rect& rect, std::int32_t pictureHeight, const Metrics& metrics);
    // No region, or the reason its numbers are missing.
    void Clear(const QString& why = QString());
    const std::optional<Metrics>& Shown() const { return m_metrics; }
    QString Text() const;

signals:
    void clearRequested();

private:
    std::optional<Metrics> m_metrics;
    QLabel* m_text;
    QPushButton* m_clear;
};
