#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <memory>

#include "core/Bitmap.h"
#include "lab/window/PaneContent.h"

class CompareView;
class QGridLayout;
class QScrollBar;
class QTimer;

// Two to four pictures of one size side by side, each in a pane of its own with its
// caption and its numbers, under one zoom and one place: zooming or scrolling any pane,
// or the grid's one pair of scroll bars, moves them all. Flicker shows one pane's room only and steps through the original
// and then each pane's picture in turn (Space, Advance or the automatic flicker).
class PaneGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxPanes = 4;

    explicit PaneGrid(QWidget* parent = nullptr);

    // The picture every pane is of; the panes show it until their content comes.
    void SetOriginal(std::shared_ptr<const Bitmap> original, const QString& caption);
    // 2, 3 or 4 panes (clamped to 1..kMaxPanes).
    void SetCount(int count);
    int Count() const { return m_count; }
    void SetContent(int pane, PaneContent content);
    const PaneContent& Content(int pane) const { return m_content[static_cast<std::size_t>(pane)]; }
    // A widget above the pane's picture (its step's controls, say); the grid owns it.
    void SetHeader(int pane, QWidget* header);
    CompareView* View(int pane) const;
    // The bars move every pane; they stay, disabled, while the picture fits a pane.
    QScrollBar* HorizontalBar() const { return m_horizontal; }
    QScrollBar* VerticalBar() const { return m_vertical; }
    // The codec grid over every pane, each pane's in its content's unit.
    void SetGrid(bool on);

    void SetFlicker(bool on);
    bool Flickering() const { return m_flicker; }
    // What flicker shows: 0 the original, k the picture of pane k - 1.
    int Frame() const { return m_frame; }
    void Advance();
    // Advances by itself every `periodMs` milliseconds (and starts flickering); 0 stops.
    void SetAutoFlicker(int periodMs);
    int AutoFlickerPeriod() const { return m_period; }

signals:
    void frameShown(int frame);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Gives every other pane the zoom and place of pane `from`.
    void Follow(int from);
    void Relayout();
    // Sets the bars to the panes' zoom and place.
    void UpdateBars();
    // Draws pane `pane`'s room with the content of `shown` (flicker borrows pane 0's).
    void Show(int pane, int shown);
    void ShowFrame();

    struct Pane {
        QWidget* cell = nullptr;
        QWidget* header = nullptr;
        CompareView* view = nullptr;
    };
    std::array<Pane, kMaxPanes> m_panes;
    std::array<PaneContent, kMaxPanes> m_content;
    std::shared_ptr<const Bitmap> m_original;
    QString m_originalCaption;
    QGridLayout* m_layout;
    QScrollBar* m_horizontal;
    QScrollBar* m_vertical;
    bool m_updatingBars = false;
    QTimer* m_timer;
    bool m_gridOn = false;
    int m_count = 2;
    bool m_flicker = false;
    int m_frame = 0;
    int m_period = 0;
    bool m_following = false;
};
