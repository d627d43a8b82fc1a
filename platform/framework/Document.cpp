#include "platform/framework/Document.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/framework/Archive.h"
#include "platform/framework/FrameworkStrings.h"
#include "platform/framework/StandardIds.h"
#include "platform/framework/UiProvider.h"

Document::Document(QObject* parent) : QObject(parent) { m_title = FrameworkString(AFX_IDS_UNTITLED); }

Document::~Document() = default;

void Document::SetTitle(const QString& title) {
    m_title = title;
    emit TitleChanged(m_title);
}

void Document::SetPathName(const QString& path) {
    const QFileInfo info(path);
    m_pathName = info.absoluteFilePath();
    SetTitle(info.fileName());
    emit PathEntered(m_pathName);
}

void Document::SetDefaultTitle() {
    m_pathName.clear();
    SetTitle(FrameworkString(AFX_IDS_UNTITLED));
}

bool Document::OnNewDocument() {
    DeleteContents();
    m_pathName.clear();
    return true;
}

bool Document::OnOpenDocument(const QString& path) {
    QFile file(path);
    // A folder opens for reading on this platform but is no document.
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
        Report(AFX_IDP_FAILED_TO_OPEN_DOC, path, file.errorString());
        return false;
    }
    DeleteContents();
    Archive archive(file, Archive::Mode::Load);
    Serialize(archive);
    if (file.error() != QFileDevice::NoError) {
        Report(AFX_IDP_FAILED_TO_OPEN_DOC, path, file.errorString());
        DeleteContents();
        return false;
    }
    return true;
}

bool Document::OnSaveDocument(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        Report(AFX_IDP_FAILED_TO_SAVE_DOC, path, file.errorString());
        return false;
    }
    Archive archive(file, Archive::Mode::Store);
    Serialize(archive);
    // Buffered bytes reach the disk only here; a full disk shows up at this point.
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        Report(AFX_IDP_FAILED_TO_SAVE_DOC, path, file.errorString());
        return false;
    }
    file.close();
    return true;
}

bool Document::DoSave(const QString& path) {
    QString target = path;
    if (target.isEmpty()) {
        const QString proposed = m_pathName.isEmpty() ? m_title : m_pathName;
        target = UiProvider::Current().GetSaveFileName(m_pDialogParent, FrameworkString(AFX_IDS_SAVEFILE), proposed,
                                                       FrameworkString(AFX_IDS_ALLFILTER));
        if (target.isEmpty()) return false;  // cancelled
    }
    if (!OnSaveDocument(target)) return false;
    SetPathName(target);
    return true;
}

bool Document::HandlesCommand(int id) const { return id == ID_FILE_SAVE || id == ID_FILE_SAVE_AS; }

void Document::OnCommand(int id) {
    if (id == ID_FILE_SAVE) {
        DoFileSave();
    } else if (id == ID_FILE_SAVE_AS) {
        DoSave(QString());
    }
}

void Document::Report(int messageId, const QString& path, const QString& reason) const {
    QString text = FrameworkString(messageId);
    text += QLatin1Char('\n') + QDir::toNativeSeparators(path);
    if (!reason.isEmpty()) text += QLatin1Char('\n') + reason;
    UiProvider::Current().ShowMessage(m_pDialogParent, text);
}
