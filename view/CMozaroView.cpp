#include "view/CMozaroView.h"

CMozaroView::CMozaroView(QWidget* parent) : QAbstractScrollArea(parent) {}

CMozaroView::~CMozaroView() = default;

void CMozaroView::OnInitialUpdate() {}

bool CMozaroView::HandlesCommand(int) const { return false; }

void CMozaroView::OnCommand(int) {}
