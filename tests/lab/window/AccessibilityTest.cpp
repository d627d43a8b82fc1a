#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDockWidget>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLegendMarker>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTranslator>
#include <QValueAxis>

#include <string_view>

#include "lab/window/CompareView.h"
#include "lab/window/LabTranslations.h"
#include "lab/window/LabWindow.h"
#include "lab/window/RdChartView.h"
#include "platform/bitmap/BmpWriter.h"
#include "tests/lab/session/LabPictures.h"
#include "tests/support/StatusAssert.h"
#include "tests/support/TestApplication.h"

namespace {

// A text as the user reads it: rich text as plain, the mnemonic's ampersand gone.
QString Plain(const QString& text) {
    QString plain = Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
    return plain.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QChar('&')).replace('\x01', '&');
}

// Every text the window shows, speaks or puts in a tooltip, each with where it was
// found.
QList<std::pair<QString, QString>> WindowTexts(LabWindow& window) {
    QList<std::pair<QString, QString>> texts;
    auto add = [&texts](const QString& where, const QString& text) {
        if (!text.trimmed().isEmpty()) texts.append({where, Plain(text)});
    };
    add(QStringLiteral("window title"), window.windowTitle());
    for (QAction* a : window.findChildren<QAction*>()) {
        add(QStringLiteral("action"), a->text());
        // A tooltip Qt makes from the text is the text.
        add(QStringLiteral("action tooltip"), a->toolTip());
        add(QStringLiteral("action status tip"), a->statusTip());
    }
    for (QWidget* w : window.findChildren<QWidget*>()) {
        const QString where = QString::fromLatin1(w->metaObject()->className()) + ' ' + w->objectName();
        add(where + " tooltip", w->toolTip());
        add(where + " accessible name", w->accessibleName());
        add(where + " accessible description", w->accessibleDescription());
        add(where + " what's this", w->whatsThis());
        if (auto* dock = qobject_cast<QDockWidget*>(w)) add(where + " title", dock->windowTitle());
        if (auto* label = qobject_cast<QLabel*>(w)) add(where + " text", label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(w)) add(where + " text", button->text());
        if (auto* box = qobject_cast<QGroupBox*>(w)) add(where + " title", box->title());
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) add(where + " special value", spin->specialValueText());
        if (auto* combo = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < combo->count(); ++i) {
                add(where + " item", combo->itemText(i));
                add(where + " item tooltip", combo->itemData(i, Qt::ToolTipRole).toString());
            }
        if (auto* tabs = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < tabs->count(); ++i) {
                add(where + " tab", tabs->tabText(i));
                add(where + " tab tooltip", tabs->tabToolTip(i));
            }
        if (auto* list = qobject_cast<QListWidget*>(w))
            for (int i = 0; i < list->count(); ++i) add(where + " item", list->item(i)->text());
        if (auto* header = qobject_cast<QHeaderView*>(w); header != nullptr && header->model() != nullptr)
            for (int i = 0; i < header->count(); ++i)
                add(where + " heading", header->model()->headerData(i, header->orientation()).toString());
        if (auto* chartView = qobject_cast<QChartView*>(w)) {
            QChart* chart = chartView->chart();
            add(where + " chart title", chart->title());
            for (QAbstractAxis* axis : chart->axes()) add(where + " axis title", axis->titleText());
            for (QLegendMarker* marker : chart->legend()->markers()) add(where + " legend", marker->label());
        }
    }
    for (const CompareView::Caption& caption : window.View()->Captions())
        add(QStringLiteral("compare view caption"), caption.text);
    add(QStringLiteral("numbers"), window.NumbersText());
    add(QStringLiteral("inspector"), window.InspectorText());
    add(QStringLiteral("pixel readout"), window.PixelText());
    return texts;
}

// The English words left in a text, other than the names that stay as they are in
// every language: the metrics', the codecs' and the file kinds', units, and the
// command-line program's.
QStringList EnglishWords(const QString& text) {
    static const QSet<QString> names = {
        QStringLiteral("Mozaro"),
        QStringLiteral("mozaro"),
        QStringLiteral("cli"),
        QStringLiteral("PSNR"),
        // The command line's metric names, as --target-metric takes them.
        QStringLiteral("psnr"),
        QStringLiteral("ssim"),
        QStringLiteral("msssim"),
        QStringLiteral("ssimulacra"),
        QStringLiteral("SSIM"),
        QStringLiteral("MS"),
        QStringLiteral("SSIMULACRA"),
        QStringLiteral("Butteraugli"),
        QStringLiteral("MSE"),
        QStringLiteral("BD"),
        QStringLiteral("DCT"),
        QStringLiteral("RGB"),
        QStringLiteral("Cr"),
        QStringLiteral("Cb"),
        QStringLiteral("BMP"),
        QStringLiteral("PNG"),
        QStringLiteral("SVG"),
        QStringLiteral("CSV"),
        QStringLiteral("JPEG"),
        QStringLiteral("XL"),
        QStringLiteral("WebP"),
        QStringLiteral("AVIF"),
        QStringLiteral("jpeg"),
        QStringLiteral("webp"),
        QStringLiteral("avif"),
        QStringLiteral("jxl"),
        QStringLiteral("libjxl"),
        QStringLiteral("dev"),
        QStringLiteral("dct"),
        QStringLiteral("wavelet"),
        QStringLiteral("dB"),
        QStringLiteral("bpp"),
        QStringLiteral("mzc"),
        QStringLiteral("mozlab"),
        QStringLiteral("bmp"),
        QStringLiteral("png"),
        QStringLiteral("svg"),
        QStringLiteral("csv"),
        QStringLiteral("Huffman"),
        QStringLiteral("Ctrl"),
        QStringLiteral("Alt"),
        QStringLiteral("Shift"),
        QStringLiteral("DC"),
        QStringLiteral("PCHIP"),
        // The reference codecs' libraries, tools and the settings' own names.
        QStringLiteral("libjpeg"),
        QStringLiteral("turbo"),
        QStringLiteral("libwebp"),
        QStringLiteral("libavif"),
        QStringLiteral("libaom"),
        QStringLiteral("dav"),
        QStringLiteral("OpenJPEG"),
        QStringLiteral("cjpeg"),
        QStringLiteral("cwebp"),
        QStringLiteral("dwebp"),
        QStringLiteral("cjxl"),
        QStringLiteral("YCbCr"),
        QStringLiteral("YUV"),
        QStringLiteral("sRGB"),
        QStringLiteral("BT"),
        QStringLiteral("islow"),
        QStringLiteral("VarDCT"),
        QStringLiteral("VP"),
        QStringLiteral("WebPConfigInit"),
    };
    // The metric's name whole, the command-line options and the picture's file.
    static const QRegularExpression kept(QStringLiteral("BD-rate|(^|[^A-Za-z0-9])--?[a-z]+|\\bin\\.bmp"));
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    QStringList left;
    for (const QRegularExpressionMatch& m : word.globalMatch(QString(text).remove(kept)))
        if (!names.contains(m.captured())) left << m.captured();
    return left;
}

// The menus' actions, submenus' too, without separators.
void MenuActions(QMenu* menu, QList<std::pair<QMenu*, QAction*>>& out) {
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        out.append({menu, a});
        if (a->menu() != nullptr) MenuActions(a->menu(), out);
    }
}

QList<std::pair<QMenu*, QAction*>> MenuActions(LabWindow& window) {
    QList<std::pair<QMenu*, QAction*>> out;
    for (QAction* top : window.menuBar()->actions()) {
        out.append({nullptr, top});
        if (top->menu() != nullptr) MenuActions(top->menu(), out);
    }
    return out;
}

// The widgets the keyboard reaches: those that take the focus by Tab, less the parts
// of another widget that hand the focus on (a spin box's line edit).
QList<QWidget*> FocusWidgets(LabWindow& window) {
    QList<QWidget*> out;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        // Not the pop-ups of lists and menus, which speak for their owners.
        if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() != nullptr || w->window() != &window) continue;
        QWidget* parent = w->parentWidget();
        // The tabs of docks in one place, which Qt makes and remakes, named by the docks.
        if (qobject_cast<QTabBar*>(w) != nullptr && parent == &window) continue;
        if (qobject_cast<QAbstractSpinBox*>(parent) != nullptr || qobject_cast<QComboBox*>(parent) != nullptr) continue;
        out << w;
    }
    return out;
}

// A window with a picture, its live result, its numbers and a block in the inspector:
// the most texts it shows at once.
class WindowWithResult {
public:
    explicit WindowWithResult(bool inspect = true) {
        EXPECT_TRUE(m_dir.isValid());
        const QString path = m_dir.filePath("in.bmp");
        EXPECT_TRUE(Succeeded(BmpWriter::SaveFile(path.toStdString(), LabPictures::Pattern(64, 48, 3)->Pixels())));
        window.resize(1200, 800);
        window.show();
        EXPECT_TRUE(window.OpenFile(path));
        window.WaitForResult();
        if (inspect) emit window.View()->pixelClicked(20, 20);
        emit window.View()->pixelHovered(10, 10);
        QCoreApplication::processEvents();
    }
    LabWindow window;
    QString Folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

class Language {
public:
    explicit Language(const char* name) {
        if (std::string_view(name) != "zh_CN") return;
        EXPECT_TRUE(LabTranslations::Load(m_translator, QLocale(QLocale::Chinese, QLocale::China)));
        QCoreApplication::installTranslator(&m_translator);
        m_installed = true;
    }
    ~Language() {
        if (m_installed) QCoreApplication::removeTranslator(&m_translator);
    }

private:
    QTranslator m_translator;
    bool m_installed = false;
};

}  // namespace

// In Chinese no text of the window, its menus and panels is left in English, but the
// names that stay (metrics, codecs, file kinds).
TEST(LabAccessibilityTest, ChineseLeavesNoEnglishText) {
    TestApplication();
    Language chinese("zh_CN");
    WindowWithResult shown;
    int checked = 0;
    for (const auto& [where, text] : WindowTexts(shown.window)) {
        ++checked;
        // A recent file's tooltip is its path, in no language.
        if (text.startsWith('/')) continue;
        const QStringList english = EnglishWords(QString(text).remove(shown.Folder()));
        EXPECT_TRUE(english.isEmpty()) << where.toStdString() << ": \"" << text.toStdString() << "\" has "
                                       << english.join(' ').toStdString();
    }
    // The walk found the window's texts at all.
    EXPECT_GT(checked, 150);
}

// In both languages every menu command has a text and a mnemonic, none twice in one
// menu; every control the keyboard reaches has an accessible name, the compare view a
// description of its keys too.
TEST(LabAccessibilityTest, CommandsHaveMnemonicsAndControlsHaveNames) {
    TestApplication();
    for (const char* language : {"en", "zh_CN"}) {
        SCOPED_TRACE(language);
        Language chosen(language);
        WindowWithResult shown;
        QMap<QMenu*, QSet<QChar>> mnemonics;
        for (const auto& [menu, action] : MenuActions(shown.window)) {
            const QString text = action->text();
            EXPECT_FALSE(Plain(text).trimmed().isEmpty())
                << "an action without text in " << (menu ? menu->title() : QString()).toStdString();
            static const QRegularExpression mnemonic(QStringLiteral("&([^&])"));
            const QRegularExpressionMatch m = mnemonic.match(text);
            EXPECT_TRUE(m.hasMatch()) << "no mnemonic: " << text.toStdString();
            if (m.hasMatch()) {
                const QChar key = m.captured(1).at(0).toLower();
                EXPECT_FALSE(mnemonics[menu].contains(key))
                    << "mnemonic " << QString(key).toStdString() << " twice, " << text.toStdString();
                mnemonics[menu].insert(key);
            }
        }
        // Alt and a letter of the menu bar opens its menu, never a control's label or
        // button in the window.
        const QSet<QChar> bar = mnemonics.value(nullptr);
        for (QWidget* w : shown.window.findChildren<QWidget*>()) {
            QString text;
            if (auto* label = qobject_cast<QLabel*>(w); label != nullptr && label->buddy() != nullptr)
                text = label->text();
            if (auto* button = qobject_cast<QAbstractButton*>(w)) text = button->text();
            static const QRegularExpression mnemonic(QStringLiteral("&([^&])"));
            const QRegularExpressionMatch m = mnemonic.match(text);
            if (m.hasMatch()) {
                EXPECT_FALSE(bar.contains(m.captured(1).at(0).toLower()))
                    << text.toStdString() << " takes the menu bar's key";
            }
        }
        const QList<QWidget*> focus = FocusWidgets(shown.window);
        EXPECT_GT(focus.size(), 15);
        for (QWidget* w : focus)
            EXPECT_FALSE(w->accessibleName().trimmed().isEmpty())
                << w->metaObject()->className() << " " << w->objectName().toStdString() << " \""
                << w->toolTip().toStdString() << "\" has no accessible name";
        EXPECT_FALSE(shown.window.View()->accessibleDescription().isEmpty());
    }
}

// Tab goes through the controls in the order they are read, top to bottom, and on to
// the compare view.
TEST(LabAccessibilityTest, TabOrderFollowsTheControls) {
    TestApplication();
    WindowWithResult shown;
    QList<QWidget*> chain;
    QWidget* first = shown.window.findChild<QComboBox*>(QStringLiteral("codecBox"));
    ASSERT_NE(first, nullptr);
    for (QWidget* w = first; chain.size() < 200; w = w->nextInFocusChain()) {
        if (w == first && !chain.isEmpty()) break;
        if ((w->focusPolicy() & Qt::TabFocus) && w->focusProxy() == nullptr && !w->objectName().isEmpty()) chain << w;
    }
    QStringList names;
    for (QWidget* w : chain) names << w->objectName();
    const QStringList expected = {
        QStringLiteral("codecBox"),    QStringLiteral("qualitySlider"), QStringLiteral("qualityBox"),
        QStringLiteral("applyButton"), QStringLiteral("copyButton"),    QStringLiteral("stepList"),
        QStringLiteral("undoButton"),  QStringLiteral("redoButton"),    QStringLiteral("backButton"),
        QStringLiteral("showBox"),     QStringLiteral("gainBox"),       QStringLiteral("compareView")};
    int at = 0;
    for (const QString& name : names)
        if (at < expected.size() && name == expected[at]) ++at;
    EXPECT_EQ(at, expected.size()) << names.join(" | ").toStdString();
}

// What the mouse does has keys: the first Alt+arrow with no unit chosen inspects the one
// in the middle of the view, then its neighbour; the focused chart zooms with + and -
// and pans with the arrows.
TEST(LabAccessibilityTest, InspectorAndChartWorkFromTheKeyboard) {
    TestApplication();
    WindowWithResult shown(false);
    LabWindow& window = shown.window;
    const QString none = window.InspectorText();
    QAction* right = nullptr;
    for (QAction* a : window.findChildren<QAction*>())
        if (a->shortcut() == QKeySequence(Qt::AltModifier | Qt::Key_Right)) right = a;
    ASSERT_NE(right, nullptr);
    right->trigger();
    const QString first = window.InspectorText();
    EXPECT_NE(first, none);
    right->trigger();
    EXPECT_NE(window.InspectorText(), first);

    auto* chart = window.findChild<RdChartView*>();
    ASSERT_NE(chart, nullptr);
    chart->setFocus();
    auto range = [chart] {
        auto* x = qobject_cast<QValueAxis*>(chart->chart()->axes(Qt::Horizontal).value(0));
        return x != nullptr ? std::pair(x->min(), x->max()) : std::pair(0.0, 0.0);
    };
    const auto before = range();
    QTest::keyClick(chart, Qt::Key_Plus);
    const auto zoomed = range();
    EXPECT_LT(zoomed.second - zoomed.first, before.second - before.first);
    QTest::keyClick(chart, Qt::Key_Right);
    const auto panned = range();
    EXPECT_GT(panned.first, zoomed.first);
    EXPECT_NEAR(panned.second - panned.first, zoomed.second - zoomed.first, 1e-9 * (before.second - before.first));
}
