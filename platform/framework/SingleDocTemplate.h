#pragma once

#include <QString>

#include <functional>

class Document;

// Binds the one document of a single-document program to its window: builds the
// caption from the document's title and the window title, and runs the view's
// initial update after every new or opened document. The fields of the document
// string are, in order: window title, document name, file-new name, filter name,
// filter extension, file-type id, file-type name.
class SingleDocTemplate {
public:
    enum DocStringIndex {
        windowTitle = 0,
        docName,
        fileNewName,
        filterName,
        filterExt,
        regFileTypeId,
        regFileTypeName
    };

    SingleDocTemplate(const QString& docString, Document& document, std::function<void()> initialUpdate);

    QString GetDocString(DocStringIndex index) const;
    Document& GetDocument() const { return m_document; }

    // File > New on the one document: default title, OnNewDocument, initial update.
    bool NewDocument();
    // Opens the file as the document; on success the document takes its path and
    // title and the view is updated. On failure the document stays as it was.
    bool OpenDocumentFile(const QString& path);

    // "title - window title".
    QString Caption() const;

private:
    QString m_docString;
    Document& m_document;
    std::function<void()> m_initialUpdate;
};
