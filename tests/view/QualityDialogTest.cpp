// The quality dialog: how a field text becomes a quality, the template, and the
// keys that end it.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/framework/DialogUnits.h"
#include "view/CMozaroDialog.h"

namespace {

struct QualityCase {
    QString text;
    std::int32_t quality;
};

TEST(QualityFromText, ReadsTheFirstThreeCharactersAsAtoiAndClamps) {
    const QualityCase cases[] = {
        {QString(), 1},                 // Enter in the empty field
        {QStringLiteral("0050"), 5},    // only "005" is read
        {QStringLiteral("1000"), 100},  // only "100"
        {QStringLiteral("150"), 100},
        {QStringLiteral("100"), 100},
        {QStringLiteral("99"), 99},
        {QStringLiteral("1"), 1},
        {QStringLiteral("0"), 1},
        {QStringLiteral("-3"), 1},
        {QStringLiteral("+7"), 7},
        {QStringLiteral("abc"), 1},  // no digits
        {QStringLiteral(" 42"), 42},
        {QStringLiteral("7x"), 7},
        {QStringLiteral("1 2"), 1},    // the number ends at the space
        {QStringLiteral("  42"), 4},   // "  4"
        {QStringLiteral("   42"), 1},  // the digits lie beyond the third character
        {QStringLiteral("\t\n9"), 9},  // atoi's white space
        {QStringLiteral("\v\f\r"), 1},
        {QStringLiteral("-"), 1},
        {QStringLiteral("+-5"), 1},
    };
    for (const QualityCase& c : cases)
        EXPECT_EQ(CMozaroDialog::QualityFromText(c.text), c.quality) << c.text.toStdString();
}

TEST(QualityFromText, AnyOtherTextStillGivesAQuality) {
    const QualityCase cases[] = {
        {QStringLiteral("４２"), 1},  // full-width digits are not digits
        {QStringLiteral("٤٢"), 1},    // nor are Arabic-Indic ones
        {QStringLiteral("品质5"), 1},
        {QStringLiteral("5品"), 5},
        {QString::fromUtf16(u"\u00A07"), 1},  // a no-break space is not C white space
        {QString::fromUtf16(u"\U0001F600"
                            u"5"),
         1},                                           // a surrogate pair takes two of the three
        {QString(QChar(char16_t(0xD83D))), 1},         // a lone surrogate
        {QString(QChar(0)) + QStringLiteral("5"), 1},  // a control character
        {QStringLiteral("\x01\x02\x03"), 1},
        {QString(100000, QLatin1Char('9')), 100},
        {QString(100000, QChar(0x4E00)), 1},
    };
    for (const QualityCase& c : cases) {
        const std::int32_t quality = CMozaroDialog::QualityFromText(c.text);
        EXPECT_EQ(quality, c.quality) << c.text.left(8).toStdString();
    }
}

class QualityDialogTest : public ::testing::Test {
protected:
    // Runs the dialog's real modal loop; `act` runs once the loop has started.
    int Run(const std::function<void(CMozaroDialog&)>& act) {
        QTimer::singleShot(0, &m_dialog, [this, act] {
            // Keys go where a user's would: to the focused widget of the active window.
            m_dialog.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&m_dialog));
            act(m_dialog);
        });
        return m_dialog.exec();
    }

    std::int32_t m_quality = -7;
    CMozaroDialog m_dialog{&m_quality};
};

TEST_F(QualityDialogTest, FollowsItsTemplate) {
    EXPECT_EQ(m_dialog.windowTitle(), QStringLiteral("Dialog"));
    const DialogUnits units(DialogUnits::DialogFont());
    EXPECT_EQ(m_dialog.size(), QSize(units.ToPixelsX(186), units.ToPixelsY(90)));
    EXPECT_EQ(m_dialog.minimumSize(), m_dialog.maximumSize());
    // A close box and nothing else in the caption.
    const Qt::WindowFlags flags = m_dialog.windowFlags();
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags &
                 (Qt::WindowContextHelpButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    const QList<QPushButton*> buttons = m_dialog.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1) << "OK only, no Cancel";
    QPushButton* ok = buttons.front();
    EXPECT_EQ(ok->text(), QStringLiteral("确定"));
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(ok->geometry(), units.ToPixels(QRect(54, 60, 50, 14)));

    QLineEdit* field = m_dialog.QualityField();
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(field->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_GE(field->maxLength(), 1000000);
    EXPECT_EQ(field->geometry(), units.ToPixels(QRect(38, 36, 84, 21)));

    const QList<QLabel*> labels = m_dialog.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front()->text(), QStringLiteral("品质：输入1-100之间的数"));
    EXPECT_EQ(labels.front()->geometry(), units.ToPixels(QRect(34, 17, 106, 12)));
    EXPECT_EQ(labels.front()->focusPolicy(), Qt::NoFocus);

    // Tab order OK, then the field.
    EXPECT_EQ(ok->nextInFocusChain(), field);
}

TEST_F(QualityDialogTest, EnterAtOnceGivesOneFromTheFocusedOkButton) {
    QWidget* focused = nullptr;
    const int result = Run([&focused](CMozaroDialog& dialog) {
        focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : &dialog, Qt::Key_Return);
    });
    EXPECT_EQ(focused, m_dialog.OkButton());
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(m_quality, 1);
}

TEST_F(QualityDialogTest, TypedQualityConfirmedWithEnterInTheField) {
    const int result = Run([](CMozaroDialog& dialog) {
        QTest::keyClick(&dialog, Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("0050"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    EXPECT_EQ(m_dialog.QualityField()->text(), QStringLiteral("0050"));
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(m_quality, 5);
}

TEST_F(QualityDialogTest, ClickingOkStoresTheQuality) {
    const int result = Run([](CMozaroDialog& dialog) {
        dialog.QualityField()->setText(QStringLiteral(" 42"));
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(m_quality, 42);
}

TEST_F(QualityDialogTest, EscapeAndTheCloseBoxCancelWithoutStoring) {
    EXPECT_EQ(Run([](CMozaroDialog& dialog) {
                  dialog.QualityField()->setText(QStringLiteral("80"));
                  QTest::keyClick(&dialog, Qt::Key_Escape);
              }),
              QDialog::Rejected);
    EXPECT_EQ(m_quality, -7);
    EXPECT_EQ(Run([](CMozaroDialog& dialog) { dialog.close(); }), QDialog::Rejected);
    EXPECT_EQ(m_quality, -7);
}

}  // namespace
