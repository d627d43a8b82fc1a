#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/Bitmap.h"
#include "core/PixelBuffer.h"
#include "lab/BlockSums.h"
#include "lab/LabStep.h"
#include "lab/QuantisedCounts.h"
#include "lab/session/StepHistory.h"

class CWaveletCodec;
struct FloatBlock;

// The picture as loaded and the steps applied to it, run as mozaro-cli runs a session:
// the block codec works on the current pixels, so its losses build up; the wavelet
// codec keeps its own planes, filled once from the picture as loaded, so a wavelet
// step starts from its planes and replaces the pixels. Undo and redo replay the steps
// from the picture as loaded, which gives the same bytes and keeps only one state.
class LabSession {
public:
    // Takes the loaded picture; the working copy is made by the first step that needs
    // it, so a picture just opened is shown without copying it. Steps throw
    // std::bad_alloc when their memory cannot be had.
    explicit LabSession(std::unique_ptr<Bitmap> original);
    ~LabSession();

    LabSession(const LabSession&) = delete;
    LabSession& operator=(const LabSession&) = delete;

    const PixelBuffer& Original() const { return m_original->Pixels(); }
    // The picture after the first Position() steps (the picture as loaded itself until
    // a step has run).
    const PixelBuffer& Current() const { return m_current ? m_current->Pixels() : m_original->Pixels(); }
    // The wavelet codec's planes after the first Position() steps. The codec is made on
    // first use (its planes come from the picture as loaded, whenever it is made), so
    // a session of block steps never holds them; call it from one thread only.
    const std::int32_t* const* WaveletPlanes() const;
    // The block codec's forward sums of Current() (CBlockCodec::ForwardSums' layout),
    // made on first use and dropped when a change starts, so that a block step tried at
    // quality after quality runs the forward pass once: 12 bytes per pixel. Call from
    // one thread only.
    const FloatBlock* BlockSums() const;
    bool HasBlockSums() const { return m_blockSums != nullptr; }
    // The largest sum in magnitude at each plane and position of BlockSums(), which
    // bounds the values a quality can give there (QuantisedCounts).
    const QuantisedCounts::Magnitudes& LargestBlockSums() const;

    // The steps and how many are in force: the session's one undo stack.
    const StepHistory& History() const { return m_history; }
    const std::vector<LabStep>& Steps() const { return m_history.Steps(); }
    std::size_t Position() const { return m_history.Position(); }
    bool CanUndo() const { return m_history.CanUndo(); }
    bool CanRedo() const { return m_history.CanRedo(); }

    // How a change reports and stops: `cancelled` is asked before and after every step
    // it runs (an Undo replays the steps in force, so it stops between them);
    // `progress` hears the share done. Either may be empty.
    struct Control {
        std::function<bool()> cancelled;
        std::function<void(double fraction)> progress;
    };

    // Each change works on copies and takes them only when it ran to the end: one that
    // returns false (cancelled) leaves the pictures, the planes and the steps as they
    // were.
    // Runs the step on the whole picture and appends it; the steps that undo left for
    // redo are dropped.
    bool Apply(const LabStep& step, const Control& control = {});
    bool Undo(const Control& control = {});
    bool Redo(const Control& control = {});
    // The picture as loaded; every step stays for redo.
    bool BackToOriginal(const Control& control = {});

    // The threads the session's steps and measures run on (MOZARO_THREADS).
    int Threads() const { return m_threads; }

private:
    int m_threads;
    // Runs `step` on `pixels` (the picture it starts from); a wavelet step uses and
    // advances `planes`, made from the picture as loaded when null. Reports progress
    // from `from` over `span`; false when cancelled.
    bool RunOn(const LabStep& step, Bitmap& pixels, std::unique_ptr<CWaveletCodec>& planes, const Control& control,
               double from, double span) const;
    std::unique_ptr<Bitmap> CopyOf(const PixelBuffer& pixels) const;
    std::unique_ptr<CWaveletCodec> CopyOfPlanes() const;
    // The pictures and planes of the first `position` steps; the caller moves the
    // history once it ran.
    bool Replay(std::size_t position, const Control& control);

    std::unique_ptr<Bitmap> m_original;
    std::unique_ptr<Bitmap> m_current;
    CWaveletCodec& Wavelet() const;

    mutable std::unique_ptr<CWaveletCodec> m_wavelet;
    mutable std::unique_ptr<::BlockSums> m_blockSums;
    StepHistory m_history;
};
