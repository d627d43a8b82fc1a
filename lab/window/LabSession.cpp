#include "lab/window/LabSession.h"

#include <new>

#include "codec/CodecExecution.h"
#include "codec/CodecRun.h"
#include "codec/block/CBlockCodec.h"
#include "codec/wavelet/CWaveletCodec.h"
#include "lab/window/RegionCoding.h"

LabSession::LabSession(std::unique_ptr<Bitmap> original)
    : m_threads(CodecExecution::ThreadsFromEnvironment()), m_original(std::move(original)) {}

LabSession::~LabSession() = default;

const std::int32_t* const* LabSession::WaveletPlanes() const { return Wavelet().m_planes; }

CWaveletCodec& LabSession::Wavelet() const {
    if (!m_wavelet) {
        // Filled from the picture as loaded, as the runner's codec is before its first
        // step; Run points it at the working copy before it writes.
        m_wavelet =
            std::make_unique<CWaveletCodec>(m_original->Pixels(), CodecExecution::SimdFromEnvironment(), m_threads);
    }
    return *m_wavelet;
}

void LabSession::MakeWorkingCopy() {
    if (m_current) return;
    std::unique_ptr<Bitmap> copy = Bitmap::Create(m_original->Width(), m_original->Height());
    if (!copy) throw std::bad_alloc();
    const PixelBuffer& from = m_original->Pixels();
    RegionCoding::CopyRect(from, copy->Pixels(), RegionCoding::Rect{0, 0, from.width, from.height});
    m_current = std::move(copy);
}

void LabSession::Run(const LabStep& step) {
    // Every step's memory before anything is written: a step that cannot have it
    // leaves the session as it was.
    MakeWorkingCopy();
    if (step.codec == LabStep::Codec::Cosine) {
        // The block codec keeps nothing between steps but reads the current pixels, as
        // the runner's one codec does.
        CBlockCodec block(m_current->Pixels());
        block.m_threads = m_threads;
        CodecRun::RunCosine(block, step.quality);
    } else {
        CWaveletCodec& wavelet = Wavelet();
        wavelet.m_pixels = m_current->Pixels();
        wavelet.m_threads = m_threads;
        CodecRun::RunWavelet(wavelet, step.quality);
    }
}

void LabSession::Replay(std::size_t position) {
    const PixelBuffer& from = m_original->Pixels();
    if (m_current) RegionCoding::CopyRect(from, m_current->Pixels(), RegionCoding::Rect{0, 0, from.width, from.height});
    // The planes start again from the picture as loaded when next needed.
    m_wavelet.reset();
    for (std::size_t i = 0; i < position; ++i) Run(m_steps[i]);
    m_position = position;
}

void LabSession::Apply(const LabStep& step) {
    Run(step);
    m_steps.resize(m_position);
    m_steps.push_back(step);
    m_position = m_steps.size();
}

void LabSession::Undo() {
    if (CanUndo()) Replay(m_position - 1);
}

void LabSession::Redo() {
    if (!CanRedo()) return;
    Run(m_steps[m_position]);
    ++m_position;
}

void LabSession::BackToOriginal() { Replay(0); }
