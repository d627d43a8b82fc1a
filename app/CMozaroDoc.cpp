/*
 * Answers the framework for a document without content, leaving creation to the base class; the
 * one thing worked out here is the question put before a file is replaced.
 */
#include "app/CMozaroDoc.h"

#include <QFile>
#include <QFileInfo>

#include <cstdint>

#include "platform/bitmap/BmpReader.h"
#include "platform/framework/UiProvider.h"

CMozaroDoc::CMozaroDoc(QObject* parent) : Document(parent) {}

CMozaroDoc::~CMozaroDoc() = default;

void CMozaroDoc::Serialize(Archive&) {}

bool CMozaroDoc::OnNewDocument() { return Document::OnNewDocument(); }

bool CMozaroDoc::MayReplace(const QString& path) {
    // Only the headers are read: a large picture is described as quickly as a small one.
    std::int32_t width = 0;
    std::int32_t height = 0;
    const QString contents = BmpReader::ReadSize(QFile::encodeName(path).toStdString(), &width, &height)
                                 ? QStringLiteral("一幅 %1 × %2 的图片").arg(width).arg(height)
                                 : QStringLiteral("%1 字节").arg(QFileInfo(path).size());
    // Both arguments go in with one call, so a file name that itself contains %2 is not taken for
    // the second placeholder.
    const QString text = QStringLiteral("“%1”的内容（%2）将被一个空文档替换。\n是否替换？")
                             .arg(QFileInfo(path).fileName(), contents);
    return UiProvider::Current().AskYesNo(DialogParent(), text, QStringLiteral("是(&Y)"), QStringLiteral("否(&N)"));
}
