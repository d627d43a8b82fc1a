#include "lab/window/ReferenceChoice.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QStandardItemModel>

#include "adapters/codecs/ReferenceCodecs.h"

namespace {

// The item data that names a reference codec; the lab's own items have none.
constexpr int kNameRole = Qt::UserRole + 1;

// The built-in codecs' settings as their adapters word them, for the translations to
// find; a setting worded otherwise shows as the adapter gives it.
[[maybe_unused]] constexpr const char* kSettings[] = {
    QT_TRANSLATE_NOOP("ReferenceChoice",
                      "cjpeg -quality Q -optimize: YCbCr 4:2:0, the standard tables scaled by Q, "
                      "optimised Huffman tables, islow DCT"),
    QT_TRANSLATE_NOOP("ReferenceChoice",
                      "cjpeg -quality Q -sample 1x1 -optimize: YCbCr 4:4:4, the standard tables "
                      "scaled by Q, optimised Huffman tables, islow DCT"),
    QT_TRANSLATE_NOOP("ReferenceChoice",
                      "lossy VP8, WebPConfigInit defaults as cwebp -q Q (method 4, sns 50, filter strength 60, "
                      "sharpness 0, 4 segments, 1 pass, no sharp YUV, no metadata); quality Q -> WebP quality Q; "
                      "decoded as dwebp decodes (fancy upsampling)"),
    QT_TRANSLATE_NOOP("ReferenceChoice",
                      "libaom speed 6 on one thread, 8-bit YCbCr 4:4:4, full range, BT.601 matrix, sRGB; min and max "
                      "quantizer both round((100 - Q) * 63 / 100); decoded by dav1d"),
    QT_TRANSLATE_NOOP("ReferenceChoice",
                      "VarDCT, effort 7, 8-bit sRGB in; distance as cjxl 0.7 -q Q: 0.1 + (100 - Q) * 0.09 from Q 30, "
                      "6.4 + 2.5^((30 - Q) / 5) / 6.25 below, at most 25 (Q 1..4); Q 100 at 0.1, not lossless"),
    QT_TRANSLATE_NOOP("ReferenceChoice",
                      "raw codestream, irreversible 9/7, colour transform, one layer, one tile, 64x64 code blocks, up "
                      "to 6 resolutions; rate 0.05 * 160^((Q - 1) / 99) bits a pixel (0.05..8), ratio 24 / rate"),
};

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
                          .arg(QString::fromStdString(codec->Library()),
                               QCoreApplication::translate("ReferenceChoice", codec->Settings().c_str()));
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
