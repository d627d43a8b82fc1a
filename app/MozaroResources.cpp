/*
 * Holds the user interface as constant tables of texts, menus, keys, toolbar buttons and status
 * panes, tied together by command ids. The functions at the end hand them out: CMozaroApp takes
 * the strings at construction, and CMainFrame::OnCreate builds its bars from the others. A new
 * command needs its id in each table where it should appear, and a handler in a target on the
 * frame's command chain.
 */
#include "app/MozaroResources.h"

#include "app/Resource.h"

namespace {

#include "app/res/toolbar.xpm"

using Entry = StringTable::Entry;

// A command's text mostly has two parts split by a line break, a full sentence and then a short
// name, as in 保存活动文档 and 保存 for ID_FILE_SAVE. The IDR_MAINFRAME text has seven fields split the
// same way, three of them empty, so its line breaks must stay even where nothing stands between
// them.
constexpr Entry kStrings[] = {
    {IDR_MAINFRAME, "Mozaro\n\nMozaro\n\n\nMozaro.Document\nMozaro.Document"},
    {AFX_IDS_APP_TITLE, "Mozaro"},
    {AFX_IDS_IDLEMESSAGE, "就绪"},
    {ID_FILE_NEW, "创建新文档\n新建"},
    {ID_FILE_OPEN, "打开现有文档\n打开"},
    {ID_FILE_CLOSE, "关闭活动文档\n关闭"},
    {ID_FILE_SAVE, "保存活动文档\n保存"},
    {ID_FILE_SAVE_AS, "用新名称保存活动文档\n另存为"},
    {ID_FILE_PAGE_SETUP, "更改打印选项\n页面设置"},
    {ID_FILE_PRINT_SETUP, "更改打印机选项和打印选项\n打印设置"},
    {ID_FILE_PRINT, "打印活动文档\n打印"},
    {ID_FILE_PRINT_PREVIEW, "显示整页\n打印预览"},
    // The sixteen recent-file entries share one prompt.
    {ID_FILE_MRU_FILE1 + 0, "打开此文档"},
    {ID_FILE_MRU_FILE1 + 1, "打开此文档"},
    {ID_FILE_MRU_FILE1 + 2, "打开此文档"},
    {ID_FILE_MRU_FILE1 + 3, "打开此文档"},
    {ID_FILE_MRU_FILE1 + 4, "打开此文档"},
    {ID_FILE_MRU_FILE1 + 5, "打开此文档"},
    {ID_FILE_MRU_FILE1 + 6, "打开此文档"},
    {ID_FILE_MRU_FILE1 + 7, "打开此文档"},
    {ID_FILE_MRU_FILE1 + 8, "打开此文档"},
    {ID_FILE_MRU_FILE1 + 9, "打开此文档"},
    {ID_FILE_MRU_FILE1 + 10, "打开此文档"},
    {ID_FILE_MRU_FILE1 + 11, "打开此文档"},
    {ID_FILE_MRU_FILE1 + 12, "打开此文档"},
    {ID_FILE_MRU_FILE1 + 13, "打开此文档"},
    {ID_FILE_MRU_FILE1 + 14, "打开此文档"},
    {ID_FILE_MRU_LAST, "打开此文档"},
    {ID_EDIT_CLEAR, "清除选定内容\n清除"},
    {ID_EDIT_CLEAR_ALL, "清除全部内容\n全部清除"},
    {ID_EDIT_COPY, "复制选定内容并将其放到剪贴板上\n复制"},
    {ID_EDIT_CUT, "剪切选定内容并将其放到剪贴板上\n剪切"},
    {ID_EDIT_FIND, "查找指定的文本\n查找"},
    {ID_EDIT_PASTE, "插入剪贴板内容\n粘贴"},
    {ID_EDIT_REPEAT, "重复上一操作\n重复"},
    {ID_EDIT_REPLACE, "用其他文本替换特定的文本\n替换"},
    {ID_EDIT_SELECT_ALL, "选定整个文档\n全选"},
    {ID_EDIT_UNDO, "撤消上一操作\n撤消"},
    {ID_EDIT_REDO, "恢复上次撤消的操作\n重做"},
    {ID_WINDOW_SPLIT, "将活动窗口拆分为多个窗格\n拆分"},
    {ID_APP_ABOUT, "显示程序信息、版本号和版权\n关于"},
    {ID_APP_EXIT, "退出应用程序；提示保存文档\n退出"},
    {ID_NEXT_PANE, "切换到下一个窗格\n下一窗格"},
    {ID_PREV_PANE, "切换回上一个窗格\n上一窗格"},
    {ID_VIEW_TOOLBAR, "显示或隐藏工具栏\n切换工具栏"},
    {ID_VIEW_STATUS_BAR, "显示或隐藏状态栏\n切换状态栏"},
    {ID_INDICATOR_EXT, "EXT"},
    {ID_INDICATOR_CAPS, "CAP"},
    {ID_INDICATOR_NUM, "NUM"},
    {ID_INDICATOR_SCRL, "SCRL"},
    {ID_INDICATOR_OVR, "OVR"},
    {ID_INDICATOR_REC, "REC"},
    {AFX_IDS_SCSIZE, "更改窗口大小"},
    {AFX_IDS_SCMOVE, "更改窗口位置"},
    {AFX_IDS_SCMINIMIZE, "将窗口缩小为图标"},
    {AFX_IDS_SCMAXIMIZE, "使窗口最大化显示"},
    {AFX_IDS_SCNEXTWINDOW, "切换到下一个文档窗口"},
    {AFX_IDS_SCPREVWINDOW, "切换到前一个文档窗口"},
    {AFX_IDS_SCCLOSE, "关闭活动窗口并提示保存文档"},
    {AFX_IDS_SCRESTORE, "将窗口恢复到正常大小"},
    {AFX_IDS_SCTASKLIST, "激活任务列表"},
    {AFX_IDS_PREVIEW_CLOSE, "关闭打印预览模式\n取消预览"},
};

// A row with a null text and id 0 parts two groups. The key names after the tab are only label
// text; the keys themselves are in kAccelerators, so change both together. The recent-file row is
// the placeholder that CMainFrame::UpdateCommandUi looks up by id and hands to the recent-file
// list.
constexpr MenuItem kFileMenu[] = {
    {"新建\tCtrl+N(&N)", ID_FILE_NEW},
    {"打开...\tCtrl+O(&O)", ID_FILE_OPEN},
    {nullptr, 0},
    {"打印...\tCtrl+P(&P)", ID_FILE_PRINT},
    {"打印预览(&V)", ID_FILE_PRINT_PREVIEW},
    {"打印设置(&R)...", ID_FILE_PRINT_SETUP},
    {nullptr, 0},
    {"最近的文件", ID_FILE_MRU_FILE1, true},
    {nullptr, 0},
    {"退出(&X)", ID_APP_EXIT},
};

// Neither id is in the frame's or the application's command table.
constexpr MenuItem kTransformMenu[] = {
    {"DCT(&D)", ID_TRANSFORM_COSINE},
    {"Wavelet(&W)", ID_TRANSFORM_WAVELET},
};

// CMainFrame::OnCreate makes both items checkable once the menu is built, and UpdateCommandUi sets
// their marks from whether each bar is hidden.
constexpr MenuItem kViewMenu[] = {
    {"工具栏(&T)", ID_VIEW_TOOLBAR},
    {"状态栏(&S)", ID_VIEW_STATUS_BAR},
};

constexpr MenuItem kHelpMenu[] = {
    {"关于 Mozaro(&A)...", ID_APP_ABOUT},
};

constexpr MenuPopup kMainMenu[] = {
    {"文件(&F)", kFileMenu},
    {"变换(&T)", kTransformMenu},
    {"视图(&V)", kViewMenu},
    {"帮助(&H)", kHelpMenu},
};

// clang-format off
constexpr Accelerator kAccelerators[] = {
    {Qt::ControlModifier, Qt::Key_N, ID_FILE_NEW},
    {Qt::ControlModifier, Qt::Key_O, ID_FILE_OPEN},
    {Qt::ControlModifier, Qt::Key_S, ID_FILE_SAVE},
    {Qt::ControlModifier, Qt::Key_P, ID_FILE_PRINT},
    {Qt::ControlModifier, Qt::Key_Z, ID_EDIT_UNDO},
    {Qt::ControlModifier, Qt::Key_X, ID_EDIT_CUT},
    {Qt::ControlModifier, Qt::Key_C, ID_EDIT_COPY},
    {Qt::ControlModifier, Qt::Key_V, ID_EDIT_PASTE},
    {Qt::AltModifier, Qt::Key_Backspace, ID_EDIT_UNDO},
    {Qt::ShiftModifier, Qt::Key_Delete, ID_EDIT_CUT},
    {Qt::ControlModifier, Qt::Key_Insert, ID_EDIT_COPY},
    {Qt::ShiftModifier, Qt::Key_Insert, ID_EDIT_PASTE},
    {Qt::NoModifier, Qt::Key_F6, ID_NEXT_PANE},
    {Qt::ShiftModifier, Qt::Key_F6, ID_PREV_PANE},
};
// clang-format on

constexpr ToolBarEntry kToolBar[] = {
    {ID_FILE_NEW},  {ID_FILE_OPEN},  {ID_FILE_SAVE}, {ID_SEPARATOR},  {ID_EDIT_CUT},
    {ID_EDIT_COPY}, {ID_EDIT_PASTE}, {ID_SEPARATOR}, {ID_FILE_PRINT}, {ID_APP_ABOUT},
};

// ID_SEPARATOR stands for the message pane here, not for a gap; the other three ids have their
// captions CAP, NUM and SCRL in kStrings.
constexpr int kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};

}  // namespace

namespace MozaroResources {

StringTable Strings() { return StringTable(kStrings); }
// The spans point into constants with static storage, so they stay valid for the whole run.
std::span<const StringTable::Entry> StringEntries() { return kStrings; }
std::span<const MenuPopup> MainMenu() { return kMainMenu; }
std::span<const Accelerator> Accelerators() { return kAccelerators; }
std::span<const ToolBarEntry> ToolBar() { return kToolBar; }
// Each call parses the XPM data anew and returns an image of its own.
QImage ToolBarStrip() { return QImage(toolbar_xpm); }
std::span<const int> Indicators() { return kIndicators; }

}  // namespace MozaroResources
