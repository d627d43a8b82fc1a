/*
 * Opens a picture file from disk as the window's result and holds what the window then shows
 * against the command-line tool run on the same two files. The fixture saves an original and shows
 * a window; a test opens that original, lets a codec step finish, and only then offers the outside
 * picture, so there is a codec result to replace or to keep. Window work runs in the background,
 * so results and maps are read only after the matching wait. Expected values come from the tool or
 * from the picture the test itself saved, not from stored constants.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>

#include <cstdlib>

#include "adapters/libjxl/JxlButteraugli.h"
#include "lab/session/LabSession.h"
#include "lab/window/LabWindow.h"
#include "platform/bitmap/BmpWriter.h"
#include "platform/bitmap/BmpReader.h"
#include "tests/lab/session/LabPictures.h"
#include "tests/lab/window/LabWindowFixture.h"
#include "tests/support/StatusAssert.h"
#include "tests/support/TestApplication.h"

namespace {

class OutsideResultTest : public LabWindowFixture {
protected:
    void SetUp() override {
        // A fatal failure inside the helper only returns from the helper; the wrapper passes it
        // on, so no test body runs without its window and picture.
        ASSERT_NO_FATAL_FAILURE(ShowWindowOverPicture(150, 97, 11, 900, 600));
    }

    // mozaro-cli --compare's JSON for the pair, with every metric.
    QJsonObject CliCompare(const QString& a, const QString& b) {
        const QString json = dir.filePath("compare.json");
        // The picture paths stand in single quotes because the outside file's name has spaces,
        // which the shell would split into several arguments.
        const std::string command = std::string(MOZARO_CLI_PATH) + " --compare '" + a.toStdString() + "' '" +
                                    b.toStdString() + "' --metrics=all --json=" + json.toStdString() + " > /dev/null";
        // EXPECT rather than ASSERT, since gtest's fatal checks need a function returning void.
        // After a failure the object may be empty, and its missing numbers then read as 0.
        EXPECT_EQ(std::system(command.c_str()), 0);
        QFile file(json);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    }
};

// Another decoder's output opened as the result: its pixels shown, its numbers and
// maps those of mozaro-cli --compare for the same two files; a step chosen again
// brings the codec's result back.
TEST_F(OutsideResultTest, NumbersAreTheCommandLineComparesAndAStepLeaves) {
    // Some other picture of the same size: the wavelet codec's output, a little shifted.
    auto other = LabPictures::CliResult(picture->Pixels(), {LabStep{LabStep::Codec::Wavelet, 35}});
    ASSERT_TRUE(other);
    // Flips bits in the green byte of column 3 in every row. XOR with a nonzero value changes any
    // byte (0x10 becomes 0x45), so the file differs from the plain wavelet:35 result and its
    // pixels can't come from running that step again.
    for (int y = 0; y < other->Height(); ++y) other->Pixels().Pixel(3, y)[1] ^= 0x55;
    const QString otherPath = dir.filePath("decoded by another tool.bmp");
    ASSERT_TRUE(Succeeded(BmpWriter::SaveFile(otherPath.toStdString(), other->Pixels())));

    // A metric whose action is disabled is left off; the Butteraugli checks below are guarded for
    // that case.
    for (const char* metric : {"&MS-SSIM (Y)", "&SSIMULACRA 2.1", "&Butteraugli (max, 3-norm)"}) {
        QAction* a = ActionNamed(window, metric);
        ASSERT_NE(a, nullptr) << metric;
        if (a->isEnabled()) a->setChecked(true);
    }
    ASSERT_TRUE(window.OpenFile(path));
    window.SetControls({LabStep::Codec::Cosine, 20});
    window.WaitForResult();
    ASSERT_TRUE(window.OpenResultPicture(otherPath));
    window.WaitForResult();
    EXPECT_EQ(LabPictures::FirstDifference(window.Worker().Result(), other->Pixels()), "");
    EXPECT_EQ(window.OutsideResultName(), "decoded by another tool.bmp");
    EXPECT_TRUE(window.View()->RightLabel().contains("decoded by another tool.bmp"))
        << window.View()->RightLabel().toStdString();

    const QJsonObject cli = CliCompare(path, otherPath);
    const LabMeasures::Numbers& n = window.ShownNumbers();
    ASSERT_TRUE(n.available);
    // No codec step made these pixels, so neither step is set, and the slower metrics have to be
    // in already.
    EXPECT_FALSE(n.step);
    EXPECT_FALSE(n.applied);
    EXPECT_FALSE(n.furtherPending);
    const Metrics& m = n.metrics;
    // Compared without tolerance: the JSON has to carry enough digits for each double to read back
    // unchanged.
    EXPECT_EQ(m.psnr, cli["psnr_db"].toDouble());
    EXPECT_EQ(m.psnrY, cli["psnr_y_db"].toDouble());
    EXPECT_EQ(m.mse, cli["mse"].toDouble());
    EXPECT_EQ(m.maxAbsError, cli["max_abs_error"].toInt());
    ASSERT_TRUE(m.ssimY && m.ssimRgb && m.ssimulacra2);
    EXPECT_EQ(*m.ssimY, cli["ssim_y"].toDouble());
    EXPECT_EQ(*m.ssimRgb, cli["ssim_rgb"].toDouble());
    EXPECT_EQ(*m.ssimulacra2, cli["ssimulacra2"].toDouble());
    // A missing key would be undefined, not null, so this also requires the tool to write the key.
    EXPECT_TRUE(cli["msssim_y"].isNull());  // 150 x 97 is below MS-SSIM's size
    EXPECT_FALSE(m.msssimY);
    if (JxlButteraugli::Available()) {
        ASSERT_TRUE(m.butteraugliMax && m.butteraugli3Norm);
        EXPECT_EQ(*m.butteraugliMax, cli["butteraugli_max"].toDouble());
        EXPECT_EQ(*m.butteraugli3Norm, cli["butteraugli_3norm"].toDouble());
    }

    // The SSIMULACRA 2.1 map is --compare --diff-mode=ssimulacra2's of the pair.
    auto* show = window.findChild<QComboBox*>("showBox");
    ASSERT_NE(show, nullptr);
    // Picked by position: reordering the box's entries would compare a different map.
    show->setCurrentIndex(5);
    window.WaitForMap();
    ASSERT_NE(window.ShownMap(), nullptr);
    const QString mapPath = dir.filePath("map.bmp");
    const std::string command = std::string(MOZARO_CLI_PATH) + " --compare " + path.toStdString() + " '" +
                                otherPath.toStdString() + "' --diff=" + mapPath.toStdString() +
                                " --diff-mode=ssimulacra2 > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    auto expectedMap = BmpReader::LoadFile(mapPath.toStdString()).bitmap;
    ASSERT_TRUE(expectedMap);
    EXPECT_EQ(LabPictures::FirstDifference(*window.ShownMap(), expectedMap->Pixels()), "");
    show->setCurrentIndex(0);

    // Choosing a step again leaves the outside picture.
    window.SetControls({LabStep::Codec::Cosine, 30});
    window.WaitForResult();
    EXPECT_EQ(window.OutsideResultName(), "");
    // Coded from the original picture, so the new step must not have taken the outside picture as
    // its source.
    auto expected = LabPictures::CliResult(picture->Pixels(), {LabStep{LabStep::Codec::Cosine, 30}});
    ASSERT_TRUE(expected);
    EXPECT_EQ(LabPictures::FirstDifference(window.Worker().Result(), expected->Pixels()), "");
    EXPECT_TRUE(window.View()->RightLabel().contains("dct:30")) << window.View()->RightLabel().toStdString();
}

// A picture of another size is refused, the reason naming both sizes; the codec's
// result stays.
TEST_F(OutsideResultTest, PictureOfAnotherSizeIsRefused) {
    ASSERT_TRUE(window.OpenFile(path));
    window.SetControls({LabStep::Codec::Cosine, 40});
    window.WaitForResult();
    // One column narrower and equally high, so the width alone has to cause the refusal.
    auto small = LabPictures::Pattern(149, 97, 3);
    const QString smallPath = dir.filePath("small.bmp");
    ASSERT_TRUE(Succeeded(BmpWriter::SaveFile(smallPath.toStdString(), small->Pixels())));
    EXPECT_FALSE(window.OpenResultPicture(smallPath));
    const QString message = window.statusBar()->currentMessage();
    EXPECT_TRUE(message.contains("150 x 97") && message.contains("149 x 97")) << message.toStdString();
    EXPECT_EQ(window.OutsideResultName(), "");
    EXPECT_TRUE(window.View()->RightLabel().contains("dct:40"));
}

}  // namespace
