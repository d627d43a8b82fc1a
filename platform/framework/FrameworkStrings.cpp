/*
 * Maps a few of the framework's string ids to fixed English literals through one switch, keeping
 * no state.
 */
#include "platform/framework/FrameworkStrings.h"

#include "platform/framework/StandardIds.h"

QString FrameworkString(int id) {
    switch (id) {
    case AFX_IDS_OPENFILE: return QStringLiteral("Open");
    case AFX_IDS_SAVEFILE: return QStringLiteral("Save As");
    case AFX_IDS_ALLFILTER: return QStringLiteral("All Files (*.*)");
    case AFX_IDS_UNTITLED: return QStringLiteral("Untitled");
    case AFX_IDP_FAILED_TO_CREATE_DOC: return QStringLiteral("Failed to create empty document.");
    case AFX_IDP_FAILED_TO_OPEN_DOC: return QStringLiteral("Failed to open document.");
    case AFX_IDP_FAILED_TO_SAVE_DOC: return QStringLiteral("Failed to save document.");
    // An id without a case, such as AFX_IDS_PREVIEW_CLOSE, gives a null string and no error.
    default: return QString();
    }
}
