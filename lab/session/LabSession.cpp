#include "lab/session/LabSession.h"

#include <cstring>
#include <new>

#include "codec/CodecRun.h"
#include "codec/block/CBlockCodec.h"
#include "codec/wavelet/CWaveletCodec.h"
#include "core/CodecExecution.h"
#include "lab/session/RegionCoding.h"

LabSession::LabSession(std::unique_ptr<Bitmap> original)
    : m_threads(CodecExecution::ThreadsFromEnvironment()), m_original(std::move(original)) {}

LabSession::~LabSession() = default;

const std::int32_t* const* LabSession::WaveletPlanes() const { return Wavelet().Planes(); }

const FloatBlock* LabSession::BlockSums() const {
    if (!m_blockSums) m_blockSums = std::make_unique<::BlockSums>(Current(), m_threads);
    return m_blockSums->Sums();
}

const QuantisedCounts::Magnitudes& LabSession::LargestBlockSums() const {
    (void)BlockSums();
    return m_blockSums->Largest();
}

CWaveletCodec& LabSession::Wavelet() const {
    if (!m_wavelet) {
        // Filled from the picture as loaded, as the runner's codec is before its first
        // step; Run points it at the working copy before it writes.
        m_wavelet =
            std::make_unique<CWaveletCodec>(m_original->Pixels(), CodecExecution::SimdFromEnvironment(), m_threads);
    }
    return *m_wavelet;
}

std::unique_ptr<Bitmap> LabSession::CopyOf(const PixelBuffer& from) const {
    std::unique_ptr<Bitmap> copy = Bitmap::Create(from.width, from.height);
    if (!copy) throw std::bad_alloc();
    RegionCoding::CopyRect(from, copy->Pixels(), RegionCoding::Rect{0, 0, from.width, from.height});
    return copy;
}

std::unique_ptr<CWaveletCodec> LabSession::CopyOfPlanes() const {
    // Null while the session has no planes yet: the step makes them from the picture as
    // loaded, as the session would.
    if (!m_wavelet) return nullptr;
    auto copy = std::make_unique<CWaveletCodec>(m_original->Pixels(), CodecExecution::SimdFromEnvironment(), m_threads);
    const std::size_t samples = static_cast<std::size_t>(copy->Width()) * static_cast<std::size_t>(copy->Height());
    for (int k = 0; k < 3; ++k) std::memcpy(copy->Planes()[k], m_wavelet->Planes()[k], samples * sizeof(std::int32_t));
    return copy;
}

namespace {

bool Cancelled(const LabSession::Control& control) { return control.cancelled && control.cancelled(); }

void Report(const LabSession::Control& control, double fraction) {
    if (control.progress) control.progress(fraction);
}

}  // namespace

bool LabSession::RunOn(const LabStep& step, Bitmap& pixels, std::unique_ptr<CWaveletCodec>& planes,
                       const Control& control, double from, double span) const {
    const PixelBuffer& target = pixels.Pixels();
    if (Cancelled(control)) return false;
    // A step runs over the whole picture at once, as mozaro-cli runs it (the wavelet's
    // planes change as one); a cancel during it is taken after it, and the copies are
    // dropped.
    if (step.codec == LabStep::Codec::Cosine) {
        // The block codec keeps nothing between steps but reads the current pixels, as
        // the runner's one codec does.
        CBlockCodec block(target);
        CodecRun::RunCosine(block, step.quality, {CodecExecution::SimdFromEnvironment(), m_threads});
    } else {
        if (!planes)
            planes =
                std::make_unique<CWaveletCodec>(m_original->Pixels(), CodecExecution::SimdFromEnvironment(), m_threads);
        // The session's planes go on from step to step; each step writes the pixels
        // it is given.
        const CWaveletCodec::Run run{CodecRun::ThresholdForQuality(step.quality),
                                     {CodecExecution::SimdFromEnvironment(), m_threads}};
        planes->CompressAndWriteBack(4, run, target);
    }
    Report(control, from + span);
    return !Cancelled(control);
}

bool LabSession::Replay(std::size_t position, const Control& control) {
    m_blockSums.reset();
    if (position == 0) {
        // The picture as loaded; the planes start again from it when next needed.
        if (Cancelled(control)) return false;
        Report(control, 1.0);
        if (Cancelled(control)) return false;
        m_current.reset();
        m_wavelet.reset();
        return true;
    }
    std::unique_ptr<Bitmap> next = CopyOf(m_original->Pixels());
    std::unique_ptr<CWaveletCodec> planes;
    for (std::size_t i = 0; i < position; ++i) {
        const double span = 1.0 / static_cast<double>(position);
        if (!RunOn(m_history.Steps()[i], *next, planes, control, span * static_cast<double>(i), span)) return false;
    }
    m_current = std::move(next);
    m_wavelet = std::move(planes);
    return true;
}

bool LabSession::Apply(const LabStep& step, const Control& control) {
    m_blockSums.reset();
    // Every step's memory before anything is written: a step that cannot have it
    // leaves the session as it was.
    std::unique_ptr<Bitmap> next = CopyOf(Current());
    std::unique_ptr<CWaveletCodec> planes = step.codec == LabStep::Codec::Wavelet ? CopyOfPlanes() : nullptr;
    if (!RunOn(step, *next, planes, control, 0.0, 1.0)) return false;
    m_current = std::move(next);
    if (planes) m_wavelet = std::move(planes);
    m_history.Apply(step);
    return true;
}

bool LabSession::Undo(const Control& control) {
    if (!CanUndo() || !Replay(Position() - 1, control)) return false;
    m_history.Undo();
    return true;
}

bool LabSession::Redo(const Control& control) {
    if (!CanRedo()) return false;
    m_blockSums.reset();
    const LabStep step = m_history.Steps()[Position()];
    std::unique_ptr<Bitmap> next = CopyOf(Current());
    std::unique_ptr<CWaveletCodec> planes = step.codec == LabStep::Codec::Wavelet ? CopyOfPlanes() : nullptr;
    if (!RunOn(step, *next, planes, control, 0.0, 1.0)) return false;
    m_current = std::move(next);
    if (planes) m_wavelet = std::move(planes);
    m_history.Redo();
    return true;
}

bool LabSession::BackToOriginal(const Control& control) {
    if (!Replay(0, control)) return false;
    m_history.BackToOriginal();
    return true;
}
