#include "platform/framework/Document.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/OutputFile.h"
#include "platform/framework/Archive.h"
#include "platform/framework/FrameworkStrings.h"
#include "platform/framework/RecentFileList.h"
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
    m_written = {};
    SetTitle(FrameworkString(AFX_IDS_UNTITLED));
}

bool Document::OnNewDocument() {
    DeleteContents();
    m_pathName.clear();
    m_written = {};
    return true;
}

bool Document::OnOpenDocument(const QString& path) {
    // Only regular files are documents. The file is opened without waiting, so that
    // a FIFO is refused at once instead of blocking until some process writes it;
    // folders and devices are refused the same way.
    // A device is refused before it is opened, since opening one may act (a watchdog
    // starts counting, a tape rewinds).
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) == 0 && !S_ISREG(info.st_mode)) {
        Report(AFX_IDP_FAILED_TO_OPEN_DOC, path, QStringLiteral("not a regular file"));
        return false;
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        Report(AFX_IDP_FAILED_TO_OPEN_DOC, path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        Report(AFX_IDP_FAILED_TO_OPEN_DOC, path, QStringLiteral("not a regular file"));
        return false;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        Report(AFX_IDP_FAILED_TO_OPEN_DOC, path, file.errorString());
        return false;
    }
    m_written = {};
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
    // Serialised into memory first (documents here are small), then written whole.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        Archive archive(buffer, Archive::Mode::Store);
        Serialize(archive);
    }
    const QByteArray& bytes = buffer.data();
    const Status written = OutputFile::WriteWhole(QFile::encodeName(path).toStdString(), bytes.constData(),
                                                  static_cast<std::size_t>(bytes.size()));
    if (!written.Ok()) {
        Report(AFX_IDP_FAILED_TO_SAVE_DOC, path, QString::fromStdString(written.Message()));
        return false;
    }
    return true;
}

bool Document::DoFileSave() {
    if (!m_pathName.isEmpty() && !MayRewrite(m_pathName)) return DoSave(QString());
    return DoSave(m_pathName);
}

bool Document::MayReplace(const QString&) { return true; }

bool Document::MayRewrite(const QString& path) const {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return true;  // gone: nothing to lose
    if (info.st_size == 0) return true;
    return m_written.known && m_written.device == info.st_dev && m_written.inode == info.st_ino &&
           m_written.size == info.st_size && m_written.modifiedSeconds == info.st_mtim.tv_sec &&
           m_written.modifiedNanoseconds == info.st_mtim.tv_nsec;
}

void Document::RememberWritten(const QString& path) {
    struct stat info {};
    m_written = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return;
    m_written = {true,
                 static_cast<unsigned long long>(info.st_dev),
                 static_cast<unsigned long long>(info.st_ino),
                 static_cast<long long>(info.st_size),
                 static_cast<long long>(info.st_mtim.tv_sec),
                 static_cast<long long>(info.st_mtim.tv_nsec)};
}

bool Document::DoSave(const QString& path) {
    QString target = path;
    if (target.isEmpty()) {
        const QString proposed = m_pathName.isEmpty() ? m_title : m_pathName;
        target = UiProvider::Current().GetSaveFileName(m_pDialogParent, FrameworkString(AFX_IDS_SAVEFILE), proposed,
                                                       FrameworkString(AFX_IDS_ALLFILTER));
        if (target.isEmpty()) return false;  // cancelled
        if (!MayRewrite(target) && !MayReplace(target)) return false;
    }
    if (!OnSaveDocument(target)) return false;
    RememberWritten(target);
    SetPathName(target);
    return true;
}

const CommandTable<Document>& Document::CommandHandlers() {
    // clang-format off
    static constexpr CommandRow<Document> kRows[] = {
        {ID_FILE_SAVE, &Document::OnFileSave},
        {ID_FILE_SAVE_AS, &Document::OnFileSaveAs},
    };
    // clang-format on
    static constexpr CommandTable<Document> kTable{kRows};
    return kTable;
}

namespace {

// A path as a message shows it: at most kShownPathLength characters, so that a
// damaged or absurd path (megabytes long) neither stalls the message box's layout nor
// hides the message. Leading folders give way first, as in the recent-file menu; a
// file name that alone is too long keeps its start and its end.
constexpr int kShownPathLength = 120;

}  // namespace

QString Document::ShownPath(const QString& path) {
    QString shown = RecentFileList::Abbreviate(QDir::toNativeSeparators(path), kShownPathLength);
    if (shown.size() > kShownPathLength) {
        const int half = (kShownPathLength - 3) / 2;
        shown = shown.left(half) + QStringLiteral("...") + shown.right(half);
    }
    return shown;
}

void Document::Report(int messageId, const QString& path, const QString& reason) const {
    QString text = FrameworkString(messageId);
    text += QLatin1Char('\n') + ShownPath(path);
    if (!reason.isEmpty()) text += QLatin1Char('\n') + reason;
    UiProvider::Current().ShowMessage(m_pDialogParent, text);
}
