#pragma once

#include <QObject>
#include <QString>

#include "platform/framework/CommandTable.h"

class Archive;
class QWidget;

// The framework's document: a title, an optional path, and saving and opening
// through Serialize. It handles File > Save and File > Save As. Failures are
// reported with the framework's own messages through UiProvider.
class Document : public QObject, public TableCommandTarget<Document> {
    Q_OBJECT

public:
    explicit Document(QObject* parent = nullptr);
    ~Document() override;

    const QString& GetTitle() const { return m_title; }
    void SetTitle(const QString& title);
    const QString& GetPathName() const { return m_pathName; }
    // Takes the absolute form of the path, the file's name as title, and
    // announces the path for the recent-file list.
    void SetPathName(const QString& path);
    // Title "Untitled", no path.
    void SetDefaultTitle();

    // The window that owns this document's dialogs and messages.
    void SetDialogParent(QWidget* parent) { m_pDialogParent = parent; }

    virtual bool OnNewDocument();
    // Opens the file for reading and serialises from it; false, after telling the
    // user, when it cannot be opened or read. Path and title are left to the caller.
    virtual bool OnOpenDocument(const QString& path);
    // Serialises into a new file that replaces the one at path only when it is
    // complete (see OutputFile); false, after telling the user, when it cannot be
    // written.
    virtual bool OnSaveDocument(const QString& path);
    virtual void DeleteContents() {}
    virtual void Serialize(Archive& archive) = 0;
    // Asked once a name has been chosen in the save dialog (which has asked its own
    // question about an existing file) when that file holds bytes this document did
    // not write there: false keeps the file and saves nothing. The framework's answer
    // is yes.
    virtual bool MayReplace(const QString& path);

    // Saves under path, or asks for a name first when path is empty. On success
    // the document takes the path; on failure path and title stay as they were.
    bool DoSave(const QString& path);
    // Save: rewrites the document's file without a question only when that cannot
    // lose anything, that is when the file is gone, empty, or still exactly what
    // this document last wrote there. Any other file (one opened as the document,
    // or changed since) is saved as Save As does, with its dialog and questions.
    bool DoFileSave();

    // File > Save and File > Save As.
    static const CommandTable<Document>& CommandHandlers();
    void OnFileSave() { DoFileSave(); }
    void OnFileSaveAs() { DoSave(QString()); }

    // A path as a message shows it: at most 120 characters, leading folders giving
    // way first; a name that alone is too long keeps its start and end.
    static QString ShownPath(const QString& path);

protected:
    QWidget* DialogParent() const { return m_pDialogParent; }

signals:
    void TitleChanged(const QString& title);
    // A path the document was opened from or saved to.
    void PathEntered(const QString& path);

private:
    void Report(int messageId, const QString& path, const QString& reason) const;
    bool MayRewrite(const QString& path) const;

    // The file this document last wrote, as the system identifies it.
    struct WrittenFile {
        bool known = false;
        unsigned long long device = 0;
        unsigned long long inode = 0;
        long long size = 0;
        long long modifiedSeconds = 0;
        long long modifiedNanoseconds = 0;
    };
    void RememberWritten(const QString& path);

    QString m_title;
    QString m_pathName;
    QWidget* m_pDialogParent = nullptr;
    WrittenFile m_written;
};
