// When memory runs out the program keeps running and the picture state stays whole.
// The shortage is made with an address-space limit, which sanitizer runtimes (they
// reserve far more address space than any such limit) do not allow.

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <vector>

#include "app/Resource.h"
#include "codec/CodecRun.h"
#include "platform/bitmap/BmpReader.h"
#include "tests/view/ViewTestSupport.h"
#include "view/CMozaroDialog.h"
#include "view/CMozaroView.h"
#include "view/PictureState.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kLimitsWork = false;
#else
constexpr bool kLimitsWork = true;
#endif

// Allows the process `extra` more bytes of address space than it uses now, until
// the object goes.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(std::size_t extra) {
        getrlimit(RLIMIT_AS, &m_saved);
        rlimit limit = m_saved;
        limit.rlim_cur = CurrentSize() + extra;
        if (m_saved.rlim_max != RLIM_INFINITY && limit.rlim_cur > m_saved.rlim_max) limit.rlim_cur = m_saved.rlim_max;
        setrlimit(RLIMIT_AS, &limit);
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &m_saved); }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

    static std::size_t CurrentSize() {
        unsigned long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
            std::fclose(statm);
        }
        return static_cast<std::size_t>(pages) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    }

private:
    rlimit m_saved{};
};

constexpr std::size_t kMiB = 1024 * 1024;

class MemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!kLimitsWork) GTEST_SKIP() << "address-space limits do not apply under a sanitizer";
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_FALSE(g_pMemDC);
        m_view = ShowTestView(160, 120);
    }
    void TearDown() override { m_view.reset(); }

    QString Write(const QString& name, std::int32_t width, std::int32_t height) {
        const QString path = m_dir.filePath(name);
        SaveBmp(path, MakePicture(width, height, 31)->Pixels());
        return path;
    }

    void Open(const QString& path) {
        m_ui.openAnswers.push_back({path});
        m_view->OnCommand(ID_FILE_OPEN);
    }

    QTemporaryDir m_dir;
    ScriptedUi m_ui;
    std::unique_ptr<CMozaroView> m_view;
};

// 64 columns keep the block grid one block wide; the sizes below are what the
// picture and each codec take for 64 x 131072 pixels: 24 MiB of pixels and 96 MiB
// for each codec.
constexpr std::int32_t kWidth = 64;
constexpr std::int32_t kHeight = 131072;
constexpr std::size_t kPictureBytes = 24 * kMiB;
constexpr std::size_t kCodecBytes = 96 * kMiB;

// A picture whose codecs would not fit is refused by the reader before anything is
// allocated, as any file that does not load: the current picture stays whole and
// the program runs on.
TEST_F(MemoryTest, APictureWhoseCodecsCannotFitIsRefusedAndTheCurrentOneStays) {
    const QString small = Write(QStringLiteral("small.bmp"), 37, 23);
    const QString tall = Write(QStringLiteral("tall.bmp"), kWidth, kHeight);

    // Room for the picture but not the block codec; then for the block codec but
    // not the wavelet codec.
    for (std::size_t room : {kPictureBytes + 32 * kMiB, kPictureBytes + kCodecBytes + 32 * kMiB}) {
        Open(small);
        ASSERT_TRUE(g_pMemDC);
        {
            AddressSpaceLimit limit(room);
            Open(tall);
        }
        ASSERT_TRUE(g_pMemDC && g_pBlockCodec && g_pWaveletCodec) << "room " << room / kMiB << " MiB";
        EXPECT_EQ(g_pMemDC->Height(), 23);
        EXPECT_EQ(g_pBlockCodec->Height(), 23);
        EXPECT_EQ(g_pWaveletCodec->Height(), 23);
        EXPECT_EQ(m_view->TotalSize(), QSize(37, 23));
    }

    // With the memory back, the same file opens.
    Open(tall);
    ASSERT_TRUE(g_pMemDC && g_pBlockCodec && g_pWaveletCodec);
    EXPECT_EQ(g_pMemDC->Height(), kHeight);
}

std::vector<std::int32_t> PlanesOf(const CWaveletCodec& codec) {
    const std::size_t samples = static_cast<std::size_t>(codec.Width()) * static_cast<std::size_t>(codec.Height());
    std::vector<std::int32_t> planes;
    for (int k = 0; k < 3; ++k) planes.insert(planes.end(), codec.Planes()[k], codec.Planes()[k] + samples);
    return planes;
}

// A run with almost no memory to spare either gets what it needs and gives the
// usual result, or gets nothing and changes nothing; never anything in between.
TEST_F(MemoryTest, ATransformShortOfMemoryGivesTheWholeResultOrNone) {
    const QString path = Write(QStringLiteral("tall.bmp"), kWidth, kHeight);
    Open(path);
    ASSERT_TRUE(g_pWaveletCodec);
    BmpReader::Result copy = BmpReader::LoadFile(QFile::encodeName(path).toStdString());
    ASSERT_TRUE(copy.bitmap);
    CBlockCodec block(copy.bitmap->Pixels());
    CWaveletCodec wavelet(copy.bitmap->Pixels());

    for (int command : {ID_TRANSFORM_WAVELET, ID_TRANSFORM_COSINE}) {
        SCOPED_TRACE(command);
        const std::vector<std::uint8_t> pixels = Snapshot(g_pMemDC->Pixels());
        const std::vector<std::int32_t> planes = PlanesOf(*g_pWaveletCodec);
        // The dialog is answered, then the memory is cut.
        std::unique_ptr<AddressSpaceLimit> limit;
        m_ui.onModal = [&limit](QDialog& dialog) {
            auto& quality = static_cast<CMozaroDialog&>(dialog);
            quality.QualityField()->setText(QStringLiteral("10"));
            quality.OnClickedOk();
            limit = std::make_unique<AddressSpaceLimit>(4 * kMiB);
            return quality.result();
        };
        m_view->OnCommand(command);
        limit.reset();

        if (Snapshot(g_pMemDC->Pixels()) == pixels) {
            EXPECT_EQ(PlanesOf(*g_pWaveletCodec), planes);
            // Run the same step again with the memory back.
            m_ui.onModal = TypeQuality(QStringLiteral("10"));
            m_view->OnCommand(command);
        }
        if (command == ID_TRANSFORM_WAVELET) {
            CodecRun::RunWavelet(wavelet, 10);
        } else {
            CodecRun::RunCosine(block, 10);
        }
        EXPECT_EQ(Snapshot(g_pMemDC->Pixels()), Snapshot(copy.bitmap->Pixels()));
        EXPECT_EQ(PlanesOf(*g_pWaveletCodec), PlanesOf(wavelet));
    }
}

}  // namespace
