// A long session: hundreds of transforms of both kinds on one picture, then picture
// after picture. Memory must stay flat; the sanitizer run checks the same session
// for leaks.

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "app/Resource.h"
#include "tests/view/ViewTestSupport.h"
#include "view/CMozaroView.h"
#include "view/PictureState.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentSizeMeans = false;  // the sanitizer's quarantine holds freed memory
#else
constexpr bool kResidentSizeMeans = true;
#endif

long ResidentKiB() {
    long kib = -1;
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmRSS: %ld kB", &kib) == 1) break;
        std::fclose(status);
    }
    return kib;
}

TEST(LongSession, MemoryStaysFlatOverManyTransformsAndOpens) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ScriptedUi ui;
    CMozaroView view;
    view.resize(240, 180);
    view.show();
    view.OnInitialUpdate();

    const QString first = dir.filePath(QStringLiteral("first.bmp"));
    SaveBmp(first, MakePicture(203, 141, 1)->Pixels());
    ui.openAnswers.push_back({first});
    view.OnCommand(ID_FILE_OPEN);
    ASSERT_TRUE(g_pMemDC);

    std::mt19937 random(2024);
    long afterFirstHundred = 0;
    for (int run = 0; run < 300; ++run) {
        ui.onModal = TypeQuality(QString::number(1 + random() % 100));
        view.OnCommand(run % 2 == 0 ? ID_TRANSFORM_COSINE : ID_TRANSFORM_WAVELET);
        QApplication::processEvents();
        if (run == 99) afterFirstHundred = ResidentKiB();
    }
    const long afterTransforms = ResidentKiB();
    EXPECT_EQ(ui.modalTitles.size(), 300u);

    // Picture after picture, of changing sizes: each open releases the last one.
    const QString names[2] = {dir.filePath(QStringLiteral("a.bmp")), dir.filePath(QStringLiteral("b.bmp"))};
    SaveBmp(names[0], MakePicture(317, 229, 2)->Pixels());
    SaveBmp(names[1], MakePicture(128, 301, 3)->Pixels());
    long afterTenOpens = 0;
    for (int open = 0; open < 60; ++open) {
        ui.openAnswers.push_back({names[open % 2]});
        view.OnCommand(ID_FILE_OPEN);
        ui.onModal = TypeQuality(QStringLiteral("40"));
        view.OnCommand(open % 3 == 0 ? ID_TRANSFORM_WAVELET : ID_TRANSFORM_COSINE);
        QApplication::processEvents();
        if (open == 9) afterTenOpens = ResidentKiB();
    }
    ASSERT_TRUE(g_pMemDC);
    EXPECT_EQ(g_pMemDC->Width(), 128);
    const long afterOpens = ResidentKiB();

    if (!kResidentSizeMeans) GTEST_SKIP() << "resident size is not measured under AddressSanitizer";
    // One picture's state here is under 2 MiB; growth by a few hundred KiB is the
    // allocator settling, not a picture or a run kept alive.
    EXPECT_LT(afterTransforms - afterFirstHundred, 1024) << afterFirstHundred << " -> " << afterTransforms << " KiB";
    EXPECT_LT(afterOpens - afterTenOpens, 2048) << afterTenOpens << " -> " << afterOpens << " KiB";
}

}  // namespace
