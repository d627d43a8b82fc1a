#include "platform/framework/IndicatorStatusBar.h"

#include <gtest/gtest.h>

#include "platform/framework/LockKeyState.h"
#include "platform/framework/StandardIds.h"
#include "platform/framework/StringTable.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestApplication.h"

namespace {

// Any key other than Caps or Num reads as scroll.
class FixedLocks final : public LockKeyState {
public:
    bool IsOn(Key key) const override { return key == Key::Caps ? caps : key == Key::Num ? num : scroll; }
    bool caps = false;
    bool num = false;
    bool scroll = false;
};

// ID_INDICATOR_REC is left out on purpose: the refusal test needs an id that has no text.
const StringTable::Entry kEntries[] = {
    {ID_INDICATOR_CAPS, "CAP"}, {ID_INDICATOR_NUM, "NUM"}, {ID_INDICATOR_SCRL, "SCRL"}, {ID_INDICATOR_OVR, "OVR"}};
// The separator makes pane 0 the message pane, so the lock panes start at index 1.
const int kPanes[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL, ID_INDICATOR_OVR};

TEST(IndicatorStatusBar, LockPanesShowTheirTextOnlyWhileTheLockIsOn) {
    TestApplication();
    IndicatorStatusBar bar;
    ASSERT_TRUE(bar.SetIndicators(kPanes, StringTable(kEntries)));
    ASSERT_EQ(bar.PaneCount(), 5);

    FixedLocks locks;
    struct Case {
        bool caps, num, scroll;
        const char* shown[3];
    };
    const Case cases[] = {
        {false, false, false, {"", "", ""}},
        {true, false, false, {"CAP", "", ""}},
        {false, true, true, {"", "NUM", "SCRL"}},
        {true, true, true, {"CAP", "NUM", "SCRL"}},
    };
    // One bar goes through all cases, so a pane must also be cleared when its lock goes off, as
    // CAP is between the second and third case.
    for (const Case& c : cases) {
        locks.caps = c.caps;
        locks.num = c.num;
        locks.scroll = c.scroll;
        bar.UpdateIndicators(locks);
        for (int pane = 0; pane < 3; ++pane) EXPECT_EQ(bar.PaneText(pane + 1), QString::fromUtf8(c.shown[pane]));
        EXPECT_TRUE(bar.PaneText(4).isEmpty());  // overtype has no state here
    }
}

TEST(IndicatorStatusBar, MessagePaneShowsPromptsAndFallsBackToTheIdleText) {
    TestApplication();
    IndicatorStatusBar bar;
    ASSERT_TRUE(bar.SetIndicators(kPanes, StringTable(kEntries)));
    bar.SetIdleText(QStringLiteral("就绪"));
    bar.ShowIdle();
    EXPECT_EQ(bar.MessageText(), QStringLiteral("就绪"));
    bar.SetPrompt(QStringLiteral("提示"));
    EXPECT_EQ(bar.MessageText(), QStringLiteral("提示"));
    // An empty prompt blanks the pane; the idle text returns only through ShowIdle.
    bar.SetPrompt(QString());
    EXPECT_TRUE(bar.MessageText().isEmpty());
}

TEST(IndicatorStatusBar, RefusesPaneArraysItCannotShow) {
    TestApplication();
    const int noMessagePane[] = {ID_INDICATOR_CAPS};
    // The first array lacks the leading separator, the second names a pane without text; either is
    // enough for a refusal.
    const int unknownText[] = {ID_SEPARATOR, ID_INDICATOR_REC};
    IndicatorStatusBar a, b;
    EXPECT_FALSE(a.SetIndicators(noMessagePane, StringTable(kEntries)));
    EXPECT_FALSE(b.SetIndicators(unknownText, StringTable(kEntries)));
}

TEST(LockKeyState, WithoutAnX11DisplayEveryLockReadsOff) {
    TestApplication();  // the offscreen platform: no display
    for (const auto key : {LockKeyState::Key::Caps, LockKeyState::Key::Num, LockKeyState::Key::Scroll}) {
        EXPECT_FALSE(LockKeyState::Current().IsOn(key));
    }
    FixedLocks locks;
    locks.num = true;
    LockKeyState::Install(&locks);
    EXPECT_TRUE(LockKeyState::Current().IsOn(LockKeyState::Key::Num));
    // The installed object is a local, so it is taken back before the test returns. The checks use
    // EXPECT, which lets this line run even after a failure.
    LockKeyState::Install(nullptr);
    EXPECT_FALSE(LockKeyState::Current().IsOn(LockKeyState::Key::Num));
}

}  // namespace
