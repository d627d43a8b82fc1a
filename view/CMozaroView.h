#pragma once

#include <QAbstractScrollArea>
#include <QSize>

#include <cstdint>

#include "platform/framework/CommandTable.h"

class QPainter;
class QPrinter;
class QRect;
class StringTable;

// The one view of the main window: shows the loaded picture in a scrolling area and
// handles File > Open, printing and the two transform commands. The picture itself
// lives in the module's picture state (view/PictureState.h), not in the view.
class CMozaroView : public QAbstractScrollArea, public TableCommandTarget<CMozaroView> {
    Q_OBJECT

public:
    explicit CMozaroView(QWidget* parent = nullptr);
    // Releases the picture state.
    ~CMozaroView() override;

    // Called when the view is attached to its document and each time the document
    // is re-initialised (File > New, opening a document): the scroll range goes back
    // to 100 x 100; the picture stays.
    void OnInitialUpdate();

    // The program's strings, for the print preview's close command (not owned; may
    // be null, and the command then has no prompt or tool tip).
    void SetStrings(const StringTable* strings) { m_pStrings = strings; }

    // The view's commands: Open, the three ways to print, the two transforms.
    static const CommandTable<CMozaroView>& CommandHandlers();

    // The command handlers (reached through OnCommand).
    void OnFileOpen();
    void OnFilePrint();
    void OnFilePrintDirect();
    void OnFilePrintPreview();
    void OnTransformCosine();
    void OnTransformWavelet();

    // Draws the picture with its top-left corner at (0, 0) of the painter's
    // coordinates; `exposed` (in the same coordinates) is the part that needs
    // painting. Used for the screen, for printing and for the preview.
    void OnDraw(QPainter& painter, const QRect& exposed);

    // The scrolled content's size: 100 x 100 after an initial update, the picture's
    // size after an open.
    QSize TotalSize() const { return m_totalSize; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // Asks for a quality and runs one codec step over the picture, if there is one.
    template <class Codec>
    void RunTransform(Codec* codec, void (*step)(Codec&, std::int32_t quality));
    // Prints one page, asking first unless `direct` and a printer is ready.
    void Print(bool direct);
    void SetScrollSizes(const QSize& total);
    void UpdateScrollBars();
    // One printed page: the picture at the page's top-left corner, one printer
    // pixel per picture pixel.
    void PrintPage(QPrinter& printer);

    QSize m_totalSize{100, 100};
    const StringTable* m_pStrings = nullptr;
};
