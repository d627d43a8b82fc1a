/*
 * Runs the new and open commands on a document held by reference, which must outlive this object.
 * Both let the document act first and run the optional initial update only when it succeeds.
 */
#include "platform/framework/SingleDocTemplate.h"

#include <utility>

#include "platform/framework/Document.h"
#include "platform/framework/StringTable.h"

SingleDocTemplate::SingleDocTemplate(const QString& docString, Document& document, std::function<void()> initialUpdate)
    : m_docString(docString), m_document(document), m_initialUpdate(std::move(initialUpdate)) {}

QString SingleDocTemplate::GetDocString(DocStringIndex index) const { return StringTable::Field(m_docString, index); }

bool SingleDocTemplate::NewDocument() {
    // The document's name field would replace "Untitled"; ours is empty.
    const QString name = GetDocString(docName);
    // The title is set before OnNewDocument runs and is not put back here if that fails.
    m_document.SetDefaultTitle();
    if (!name.isEmpty()) m_document.SetTitle(name);
    if (!m_document.OnNewDocument()) return false;
    if (m_initialUpdate) m_initialUpdate();
    return true;
}

bool SingleDocTemplate::OpenDocumentFile(const QString& path) {
    if (!m_document.OnOpenDocument(path)) return false;
    // Follows the successful load, so a failed one never changes the path here.
    m_document.SetPathName(path);
    if (m_initialUpdate) m_initialUpdate();
    return true;
}

QString SingleDocTemplate::Caption() const {
    return m_document.GetTitle() + QStringLiteral(" - ") + GetDocString(windowTitle);
}
