#pragma once

#include <QString>
#include <QStringList>

#include <memory>

#include "platform/framework/CommandTable.h"
#include "platform/framework/RecentFileList.h"
#include "platform/framework/StringTable.h"

class CMainFrame;
class CMozaroDoc;
class SingleDocTemplate;

// The application: starts up the document, the main frame and the view, keeps
// the recent-file list, and handles the commands that belong to no window
// (About, New, the fallback Open, Print Setup, Exit, the recent files).
class CMozaroApp : public TableCommandTarget<CMozaroApp> {
public:
    CMozaroApp();
    ~CMozaroApp() override;
    CMozaroApp(const CMozaroApp&) = delete;
    CMozaroApp& operator=(const CMozaroApp&) = delete;

    // Start-up; arguments are the command line without the program's name. False
    // ends the program (a file that cannot be opened, a frame that cannot be made).
    bool InitInstance(const QStringList& arguments);

    // Opens the file as the document; false, after the framework's message, when
    // it cannot be opened.
    bool OpenDocumentFile(const QString& path);

    void OnAppAbout();
    void OnFileNew();
    void OnFileOpen();
    void OnFilePrintSetup();
    void OnAppExit();
    // A recent-file entry; one that cannot be opened leaves the list.
    void OnOpenRecentFile(int id);
    // True for the command ids of the entries the recent-file list holds now.
    bool IsRecentFileCommand(int id) const;

    // About, New, Open, Print Setup, Exit, and the recent-file entries as a range.
    static const CommandTable<CMozaroApp>& CommandHandlers();

    CMainFrame* GetMainFrame() const { return m_pMainWnd.get(); }
    CMozaroDoc* GetDocument() const { return m_pDocument.get(); }
    const RecentFileList& RecentFiles() const { return m_recentFiles; }
    const StringTable& Strings() const { return m_strings; }

private:
    void AddToRecentFileList(const QString& path);
    void SaveRecentFileList();

    StringTable m_strings;
    RecentFileList m_recentFiles;
    std::unique_ptr<CMozaroDoc> m_pDocument;
    std::unique_ptr<SingleDocTemplate> m_pDocTemplate;
    std::unique_ptr<CMainFrame> m_pMainWnd;
};
