#include "lab/window/ReferenceChoice.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QStandardItemModel>

#include "adapters/codecs/ReferenceCodecs.h"

namespace {

// The item data that names a reference codec; the lab's own items have none.
constexpr int kNameRole = Qt::UserRole + 1;

}  // namespace

void ReferenceChoice::AddTo(QComboBox* box) {
    box->insertSeparator(box->count());
    for (const ReferenceCodecs::Entry& entry : ReferenceCodecs::Known()) {
        const QString name = QString::fromStdString(entry.name);
        QString tip;
        if (entry.available) {
            std::string why;
            if (const auto codec = ReferenceCodecs::Make(entry.name, &why)) {
                // The library goes in the tool tip: a long name (avif's lists three
                // libraries) would widen the list, and with it the controls.
                tip = QCoreApplication::translate("ReferenceChoice",
                                                  "%1: the whole picture through a real file and back. %2")
                          .arg(QString::fromStdString(codec->Library()), QString::fromStdString(codec->Settings()));
            }
        } else {
            tip = QCoreApplication::translate("ReferenceChoice", "Not available: %1")
                      .arg(QString::fromStdString(entry.missing));
        }
        box->addItem(name);
        const int index = box->count() - 1;
        box->setItemData(index, name, kNameRole);
        // As rich text, which a tool tip wraps: the settings run to a few lines.
        box->setItemData(index, QStringLiteral("<p>%1</p>").arg(tip.toHtmlEscaped()), Qt::ToolTipRole);
        if (!entry.available)
            if (auto* model = qobject_cast<QStandardItemModel*>(box->model())) model->item(index)->setEnabled(false);
    }
}

std::string ReferenceChoice::Chosen(const QComboBox* box) {
    return box->currentData(kNameRole).toString().toStdString();
}

bool ReferenceChoice::Choose(QComboBox* box, const std::string& name) {
    const int index = box->findData(QString::fromStdString(name), kNameRole);
    if (index < 0) return false;
    if (const auto* model = qobject_cast<QStandardItemModel*>(box->model()))
        if (!model->item(index)->isEnabled()) return false;
    box->setCurrentIndex(index);
    return true;
}
