#include "cli/CliSession.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "adapters/pictures/PictureFile.h"
#include "codec/CodecRun.h"
#include "codec/PictureMemory.h"
#include "codec/block/CBlockCodec.h"
#include "codec/wavelet/CWaveletCodec.h"
#include "core/Bitmap.h"
#include "core/CWorkerPool.h"
#include "core/CodecExecution.h"
#include "platform/bitmap/BmpReader.h"
#include "platform/bitmap/BmpStreamWriter.h"
#include "platform/bitmap/ByteSource.h"

namespace {

// The picture as loaded, kept for a session's one wavelet step when block steps run
// before it: a wavelet codec would keep it as 12 bytes of planes per pixel, this
// copy keeps its 3.
class LoadedCopy {
public:
    // Memory for the copy of `pixels` (of the same stride: both are Bitmaps), filled
    // by CopyRows (while the first step reads the rows) or by CopyAll.
    explicit LoadedCopy(const PixelBuffer& pixels) : m_pixels(pixels), m_copy(pixels.width, pixels.height) {}
    void CopyRows(std::int32_t first, std::int32_t count) {
        std::memcpy(m_copy.Pixels().Pixel(0, first), m_pixels.Pixel(0, first),
                    m_pixels.stride * static_cast<std::size_t>(count));
    }
    // By the session's threads in bands of rows: fresh memory costs the system a page
    // fault and a page of zeros per page, which one thread alone would wait on.
    void CopyAll(int threads) {
        constexpr std::int32_t kBandRows = 64;
        CWorkerPool::For(threads, (m_pixels.height + kBandRows - 1) / kBandRows, [&](std::int64_t band) {
            const auto y0 = static_cast<std::int32_t>(band * kBandRows);
            CopyRows(y0, m_pixels.height - y0 < kBandRows ? m_pixels.height - y0 : kBandRows);
        });
    }
    const PixelBuffer& Pixels() const { return m_copy.Pixels(); }

private:
    PixelBuffer m_pixels;
    Bitmap m_copy;
};

// The first step's source of rows: each run of rows read from the file just before
// the step's thread uses it (and copied for a later wavelet step as it comes).
struct FirstRows {
    BmpRowReader* rows;
    LoadedCopy* copy;

    static void Need(void* context, std::int32_t first, std::int32_t count) {
        const auto& self = *static_cast<FirstRows*>(context);
        self.rows->Read(first, count);
        if (self.copy != nullptr) self.copy->CopyRows(first, count);
    }
};

}  // namespace

CliSession::Plan CliSession::Plan::For(const std::vector<LabStep>& steps, int threads, const Hooks* hooks) {
    Plan plan;
    const bool hookRunsSteps = hooks != nullptr && hooks->runStep;
    // Only the codecs the steps use, both built before the first step: the wavelet
    // codec copies the pixels as they were loaded, and its steps start from that
    // copy whatever block steps ran before them. The reader is told which, so that
    // it refuses a picture whose codecs would not fit before loading it.
    plan.codecs.threads = threads;
    for (const LabStep& step : steps) (step.codec == LabStep::Codec::Cosine ? plan.codecs.block : plan.codecs.wavelet) = true;
    if (hooks != nullptr) plan.codecs.copies = hooks->copies;
    // A session with one wavelet step never reads the codec's planes after it, and
    // before it they would hold only the picture as loaded: that step reads the
    // pixels as loaded instead (or a copy of them, when block steps change the pixels
    // first) and writes its results straight into the pixels, with no codec built.
    // (The reader's check still counts the planes: more than the copy, so it errs on
    // the side of refusing, as before.)
    std::size_t waveletSteps = 0;
    for (const LabStep& step : steps) waveletSteps += step.codec == LabStep::Codec::Wavelet ? 1 : 0;
    const bool firstIsWavelet = !steps.empty() && steps.front().codec == LabStep::Codec::Wavelet;
    plan.waveletOnce = waveletSteps == 1 && !hookRunsSteps;
    plan.copyLoaded = plan.waveletOnce && !firstIsWavelet;
    plan.waveletCodec = plan.codecs.wavelet && !plan.waveletOnce;
    // When the first step is a wavelet step nothing changes the pixels before it, so
    // its pass can load the planes as it goes.
    plan.planesInFirstPass = plan.waveletCodec && firstIsWavelet && !hookRunsSteps;
    // The first step reads the file's rows itself, each just before its threads use
    // them, unless something reads the pixels before it: a hook, or a wavelet codec
    // that loads its planes when it is built or in a pass of its own. On fewer threads
    // than the reader's own, a thread of the reader's reads the rows ahead of the
    // step instead, so that the step's few threads never wait on the file: pulling
    // the rows on 1 and 2 threads was slower than reading the whole file first, and
    // on 4 threads and more faster.
    plan.pullRows = hooks == nullptr && !plan.waveletCodec;
    plan.fewThreads = threads < ByteSource::kReadThreads;
    // On as many threads as the reader's, the pass's threads copy their rows into the
    // file themselves, which made wavelet:50 into tmpfs faster on many threads; on
    // fewer, the writer's own thread copies them meanwhile.
    plan.writerCopyThreads = plan.fewThreads ? 1 : threads;
    return plan;
}

namespace {

// A BMP file (and a file of no format here, which the BMP reader refuses with its
// reason) is read by the BMP reader, the output opened once the pixels are allocated
// and the rows perhaps deferred; a PNG, JPEG or PPM/PGM file is decoded whole by its
// reader, and the output opened after.
BmpReader::Result Load(const std::string& input, const MemoryRoom::PictureFits& fits, BmpReader::Allocated open,
                       bool deferRows) {
    const std::optional<PictureFile::Format> format = PictureFile::Recognise(input);
    if (!format || *format == PictureFile::Format::Bmp) return BmpReader::LoadFile(input, fits, open, deferRows);
    PictureFile::Loaded other = PictureFile::Load(input, fits);
    BmpReader::Result loaded;
    loaded.status = std::move(other.status);
    if (other.bitmap && open.call(open.context, other.bitmap->Pixels())) loaded.bitmap = std::move(other.bitmap);
    return loaded;
}

}  // namespace

int CliSession::Run(const std::string& input, const std::string& output, const std::vector<LabStep>& steps,
                    const Hooks* hooks) {
    const Plan plan = Plan::For(steps, CodecExecution::ThreadsFromEnvironment(), hooks);
    const PictureMemory::Codecs& codecs = plan.codecs;
    // The output is opened as soon as the picture's size is known, so that the file
    // system prepares it while the pixels are read; it is written while the last
    // step's last pass still produces rows (the file keeps the memory's row order),
    // put in place only when all is written, and discarded when anything fails.
    // An output named *.png is written as PNG once the last step is done instead.
    const bool png = PictureFile::SavesPng(output);
    BmpStreamWriter writer;
    struct Opening {
        BmpStreamWriter& writer;
        const std::string& output;
        int copyThreads;
        bool png;
    } opening{writer, output, plan.writerCopyThreads, png};
    const BmpReader::Allocated open{[](void* context, const PixelBuffer& allocated) {
                                        auto& o = *static_cast<Opening*>(context);
                                        if (o.png) return true;
                                        const Status opened = o.writer.Open(o.output, allocated, o.copyThreads);
                                        if (opened.Ok()) return true;
                                        std::fprintf(stderr, "mozaro-cli: %s: %s\n", o.output.c_str(),
                                                     opened.Message().c_str());
                                        return false;
                                    },
                                    &opening};
    BmpReader::Result loaded = Load(input, PictureMemory::Question(codecs), open, plan.pullRows);
    if (!loaded.bitmap) {
        if (!loaded.status.Ok())
            std::fprintf(stderr, "mozaro-cli: %s: %s\n", input.c_str(), loaded.status.Message().c_str());
        return 1;
    }
    const PixelBuffer& pixels = loaded.bitmap->Pixels();
    if (loaded.rows && plan.fewThreads) loaded.rows->ReadAhead();
    try {
        if (hooks != nullptr && hooks->loaded) hooks->loaded(pixels);
        std::optional<CBlockCodec> block;
        std::optional<CWaveletCodec> wavelet;
        std::optional<LoadedCopy> loadedCopy;
        if (codecs.block) block.emplace(pixels);
        if (plan.copyLoaded) {
            loadedCopy.emplace(pixels);
            if (!loaded.rows) loadedCopy->CopyAll(codecs.threads);
        }
        FirstRows first{loaded.rows.get(), loadedCopy ? &*loadedCopy : nullptr};
        const RowSource firstRows = loaded.rows ? RowSource{&FirstRows::Need, &first} : RowSource{};
        if (plan.waveletCodec) {
            wavelet.emplace(pixels, CodecExecution::SimdFromEnvironment(), codecs.threads,
                            plan.planesInFirstPass ? CWaveletCodec::Load::WithFirstPass : CWaveletCodec::Load::Now);
        }
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const LabStep& step = steps[i];
            // A step run by a hook has no sink: its rows are written in Finish.
            const RowSink rows = i + 1 == steps.size() && !png ? writer.Sink() : RowSink{};
            const RowSource need = i == 0 ? firstRows : RowSource{};
            if (hooks != nullptr && hooks->runStep) {
                hooks->runStep(i, step, block ? &*block : nullptr, wavelet ? &*wavelet : nullptr, pixels);
            } else if (step.codec == LabStep::Codec::Cosine) {
                CodecRun::RunCosinePixels(*block, step.quality, CodecExecution::FromEnvironment(), rows, need);
            } else if (plan.waveletOnce) {
                CodecRun::RunWaveletOnce(loadedCopy ? loadedCopy->Pixels() : pixels, pixels, step.quality,
                                         CodecExecution::SimdFromEnvironment(), codecs.threads, rows, need);
            } else {
                CodecRun::RunWavelet(*wavelet, step.quality, {CodecExecution::SimdFromEnvironment(), codecs.threads},
                                     rows);
            }
            // Every pass reads every row, so the first has read the whole file; a read
            // that failed on the way fails the session here.
            if (i == 0 && loaded.rows) {
                if (const Status read = loaded.rows->Finish(); !read.Ok()) {
                    std::fprintf(stderr, "mozaro-cli: %s: %s\n", input.c_str(), read.Message().c_str());
                    return 1;
                }
            }
        }
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "mozaro-cli: %s: picture too large for memory\n", input.c_str());
        return 1;
    }
    if (const Status written = png ? PictureFile::Save(output, pixels) : writer.Finish(); !written.Ok()) {
        std::fprintf(stderr, "mozaro-cli: %s: %s\n", output.c_str(), written.Message().c_str());
        return 1;
    }
    return 0;
}
