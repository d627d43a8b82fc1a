#pragma once

#include <QAbstractScrollArea>

#include "platform/framework/CommandTarget.h"

// The one view of the main window: shows the loaded picture in a scrolling area and
// handles File > Open, printing and the two transform commands.
class CMozaroView : public QAbstractScrollArea, public CommandTarget {
    Q_OBJECT

public:
    explicit CMozaroView(QWidget* parent = nullptr);
    ~CMozaroView() override;

    // Called when the view is attached to its document and each time the document
    // is re-initialised (File > New, opening a document).
    void OnInitialUpdate();

    bool HandlesCommand(int id) const override;
    void OnCommand(int id) override;
};
