#include "app/CMozaroApp.h"

#include <QApplication>
#include <QPageSetupDialog>
#include <QSettings>

#include "app/AppIcons.h"
#include "app/CAboutDialog.h"
#include "app/CMainFrame.h"
#include "app/CMozaroDoc.h"
#include "app/MozaroResources.h"
#include "app/Resource.h"
#include "app/Settings.h"
#include "platform/framework/FrameworkStrings.h"
#include "platform/framework/SharedPrinter.h"
#include "platform/framework/SingleDocTemplate.h"
#include "platform/framework/UiProvider.h"
#include "view/CMozaroView.h"

CMozaroApp::CMozaroApp()
    : m_strings(MozaroResources::Strings()),
      m_recentFiles(ID_FILE_MRU_FILE1, QString::fromUtf8(Settings::kRecentFileSection),
                    QString::fromUtf8(Settings::kRecentFileEntry), Settings::kRecentFileCount) {}

CMozaroApp::~CMozaroApp() {
    // The frame and its view go before the document they show.
    m_pMainWnd.reset();
}

bool CMozaroApp::InitInstance(const QStringList& arguments) {
    // Common controls: Qt's widgets need no initialisation of their own.

    // The base start-up: the application's name (string 57344), version and icon.
    QCoreApplication::setApplicationName(m_strings.Text(AFX_IDS_APP_TITLE));
    QCoreApplication::setApplicationVersion(QStringLiteral(MOZARO_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("mozaro"));
    QApplication::setWindowIcon(AppIcons::ApplicationIcon());

    // OLE: nothing here embeds or automates, so there is nothing to initialise.
    // Control container: no foreign controls are hosted.

    // The settings key; Qt keeps the settings under organisation, then application.
    QCoreApplication::setOrganizationName(QString::fromUtf8(Settings::kRegistryKey));
    UiProvider::RememberFileDialogSize(QString::fromUtf8(Settings::kFileDialogSize));

    // The recent-file list (the other keys are read where they are used, all
    // named in app/Settings.h). A settings file that cannot be read reads as empty.
    {
        QSettings settings;
        m_recentFiles.ReadList(settings);
    }

    // The single-document template: document, frame, view.
    m_pDocument = std::make_unique<CMozaroDoc>();
    m_pDocTemplate = std::make_unique<SingleDocTemplate>(m_strings.Text(IDR_MAINFRAME), *m_pDocument, [this] {
        if (m_pMainWnd) m_pMainWnd->View()->OnInitialUpdate();
    });
    QObject::connect(m_pDocument.get(), &Document::PathEntered, m_pDocument.get(),
                     [this](const QString& path) { AddToRecentFileList(path); });

    // The command line: the first argument that is no switch names a document.
    QString fileName;
    for (const QString& argument : arguments) {
        if (!argument.startsWith(QLatin1Char('-'))) {
            fileName = argument;
            break;
        }
    }

    m_pMainWnd = std::make_unique<CMainFrame>(m_strings);
    if (!m_pMainWnd->OnCreate()) {
        m_pMainWnd.reset();
        UiProvider::Current().ShowMessage(nullptr, FrameworkString(AFX_IDP_FAILED_TO_CREATE_DOC));
        return false;
    }
    m_pMainWnd->SetCommandChain(m_pDocument.get(), this);
    m_pMainWnd->SetRecentFileList(&m_recentFiles);
    m_pDocument->SetDialogParent(m_pMainWnd.get());
    QObject::connect(m_pDocument.get(), &Document::TitleChanged, m_pMainWnd.get(),
                     [this] { m_pMainWnd->setWindowTitle(m_pDocTemplate->Caption()); });

    const bool processed = fileName.isEmpty() ? m_pDocTemplate->NewDocument() : OpenDocumentFile(fileName);
    if (!processed) {
        m_pMainWnd.reset();
        return false;
    }
    m_pMainWnd->setWindowTitle(m_pDocTemplate->Caption());
    m_pMainWnd->UpdateCommandUi();

    m_pMainWnd->resize(760, 560);
    m_pMainWnd->show();
    // Without a window manager the window gets the keyboard only when asked.
    m_pMainWnd->activateWindow();
    m_pMainWnd->View()->setFocus();
    return true;
}

bool CMozaroApp::OpenDocumentFile(const QString& path) { return m_pDocTemplate->OpenDocumentFile(path); }

void CMozaroApp::OnAppAbout() {
    CAboutDialog dialog(m_pMainWnd.get());
    UiProvider::Current().RunModal(dialog);
}

void CMozaroApp::OnFileNew() { m_pDocTemplate->NewDocument(); }

void CMozaroApp::OnFileOpen() {
    const QStringList paths = UiProvider::Current().GetOpenFileNames(
        m_pMainWnd.get(), FrameworkString(AFX_IDS_OPENFILE), FrameworkString(AFX_IDS_ALLFILTER));
    if (!paths.isEmpty()) OpenDocumentFile(paths.first());
}

void CMozaroApp::OnFilePrintSetup() {
    QPageSetupDialog dialog(&SharedPrinter(), m_pMainWnd.get());
    UiProvider::Current().RunModal(dialog);
}

void CMozaroApp::OnAppExit() {
    if (m_pMainWnd) m_pMainWnd->close();
}

void CMozaroApp::OnOpenRecentFile(int id) {
    const int index = m_recentFiles.IndexOfCommand(id);
    if (!OpenDocumentFile(m_recentFiles.Path(index))) {
        m_recentFiles.Remove(index);
        SaveRecentFileList();
    }
}

bool CMozaroApp::IsRecentFileCommand(int id) const { return m_recentFiles.IndexOfCommand(id) >= 0; }

const CommandTable<CMozaroApp>& CMozaroApp::CommandHandlers() {
    // clang-format off
    static constexpr CommandRow<CMozaroApp> kRows[] = {
        {ID_APP_ABOUT, &CMozaroApp::OnAppAbout},
        {ID_FILE_NEW, &CMozaroApp::OnFileNew},
        {ID_FILE_OPEN, &CMozaroApp::OnFileOpen},
        {ID_FILE_PRINT_SETUP, &CMozaroApp::OnFilePrintSetup},
        {ID_APP_EXIT, &CMozaroApp::OnAppExit},
    };
    // clang-format on
    static constexpr CommandTable<CMozaroApp> kTable{kRows,
                                                     {&CMozaroApp::IsRecentFileCommand, &CMozaroApp::OnOpenRecentFile}};
    return kTable;
}

void CMozaroApp::AddToRecentFileList(const QString& path) {
    m_recentFiles.Add(path);
    SaveRecentFileList();
}

void CMozaroApp::SaveRecentFileList() {
    QSettings settings;
    m_recentFiles.WriteList(settings);
    if (m_pMainWnd) m_pMainWnd->UpdateCommandUi();
}
