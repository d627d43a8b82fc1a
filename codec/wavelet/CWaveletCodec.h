#pragma once

#include <cstdint>
#include <memory>

#include "core/CodecExecution.h"
#include "core/PixelBuffer.h"
#include "core/RowSink.h"
#include "core/RowSource.h"

// The wavelet codec: its own copy of the picture as three planes of 32-bit integers
// (blue, green, red), decomposed with a one-step integer lifting scheme, thresholded
// and reconstructed in place. Only WriteBack() touches the pixels again.
//
// Compress of 4 levels (the program's count) runs tile by tile with every level, the
// threshold and the reconstruction fused in one pass over the planes
// (codec/wavelet/WaveletTiles.h), through the scalar kernels (SimdPath Plain) or vector
// lanes of the path's width, on the threads the pass is given; CompressAndWriteBack
// folds WriteBack into that pass. All give the planes and pixels of the four steps
// below as written, which other level counts and the tests run. Every pass is given
// its settings; the codec keeps those of the latest one in m_threshold, m_simd and
// m_threads, which only its own construction and passes set.
class CWaveletCodec {
public:
    // Allocates the planes and fills them from the pixels. Throws std::bad_alloc
    // when the planes cannot be had.
    explicit CWaveletCodec(const PixelBuffer& pixels);
    // The bytes of planes a codec over a width x height picture obtains: three int32
    // planes, one sample per pixel.
    static std::uint64_t StorageBytes(std::int32_t width, std::int32_t height);
    // The same with the path and thread count given instead of taken from the
    // environment (the loading already runs that way).
    CWaveletCodec(const PixelBuffer& pixels, CodecExecution::SimdPath simd, int threads);
    // When the planes are filled from the pixels: at construction, or by the first
    // CompressAndWriteBack, which then reads the pixels straight into its tiles
    // (one pass over memory fewer). With WithFirstPass the pixels must not change
    // before that call, and until it (or LoadPlanes) nothing else may be called.
    enum class Load { Now, WithFirstPass };
    CWaveletCodec(const PixelBuffer& pixels, CodecExecution::SimdPath simd, int threads, Load load);
    virtual ~CWaveletCodec();

    CWaveletCodec(const CWaveletCodec&) = delete;
    CWaveletCodec& operator=(const CWaveletCodec&) = delete;

    // What one pass runs with: the detail threshold, (100 - quality) * 0.2, and how it
    // runs.
    struct Run {
        float threshold;
        CodecExecution::Settings execution;
    };

    // Decompose over `levels` levels, reset the near-neutral positions outside the
    // low band, reconstruct. Gets its working memory before it touches the planes,
    // so a std::bad_alloc leaves them as they were.
    void Compress(std::int32_t levels, const Run& run);
    // Writes the planes, clamped to 0..255, into the pixels.
    void WriteBack(const CodecExecution::Settings& execution);
    // Compress(levels, run) then WriteBack, for 4 levels in one pass over the planes;
    // `rows` hears of the pixel rows as they are written (bands of 16 rows).
    void CompressAndWriteBack(std::int32_t levels, const Run& run, RowSink rows = {});
    // The same, written into `target` instead of the codec's pixels: other pixels of
    // the same size, for a session whose planes outlive the pictures they code.
    void CompressAndWriteBack(std::int32_t levels, const Run& run, const PixelBuffer& target, RowSink rows = {});
    // What a codec built over `loaded` leaves in `pixels` after one
    // CompressAndWriteBack(4) at `threshold`, without building one: no planes, each
    // tile's samples read from the bytes of `loaded` and its results written into
    // `pixels` alone (which may be `loaded` itself; otherwise of the same size). For a
    // session whose one wavelet step this is: nothing reads the planes afterwards.
    // `need` is told of the rows of `loaded` before they are read.
    static void RoundTrip(const PixelBuffer& loaded, const PixelBuffer& pixels, float threshold,
                          CodecExecution::SimdPath simd, int threads, RowSink rows = {}, RowSource need = {});
    // Compress through the steps as written, single-threaded, with one strip-sized
    // temporary: the reference the tiles are tested against.
    void CompressAsWritten(std::int32_t levels, float threshold);

    std::int32_t Width() const { return m_width; }
    std::int32_t Height() const { return m_height; }
    // The pixels the codec was built over.
    const PixelBuffer& Pixels() const { return m_pixels; }
    // The three planes (blue, green, red), Width() * Height() samples each, row after
    // row; their values are the caller's to read and to replace.
    std::int32_t* const* Planes() { return m_planes; }
    const std::int32_t* const* Planes() const { return m_planes; }
    // The threshold of the latest pass (0 before any).
    float DetailThreshold() const { return m_threshold; }

    // One-level steps over region (w, h) of one plane. `temp` must hold at least
    // TempSize(w, h) integers; the steps never allocate.
    void SplitRows(std::int32_t w, std::int32_t h, int plane, std::int32_t* temp);
    void SplitColumns(std::int32_t w, std::int32_t h, int plane, std::int32_t* temp);
    void MergeRows(std::int32_t w, std::int32_t h, int plane, std::int32_t* temp);
    void MergeColumns(std::int32_t w, std::int32_t h, int plane, std::int32_t* temp);

    void Decompose(std::int32_t levels, std::int32_t* temp);
    // The same steps with working memory of its own, the three planes side by side on
    // up to three of `threads` (each plane's steps read and write only that plane).
    // Throws std::bad_alloc when the memory cannot be had.
    void Decompose(std::int32_t levels, int threads);
    void Reconstruct(std::int32_t levels, std::int32_t* temp);
    // The reset between the two: on planes holding a `levels`-level decomposition,
    // sets every position outside the low band whose three samples' summed offset
    // from 128 is within `threshold` to 128 in all planes. CompressAsWritten is
    // Decompose, Threshold, Reconstruct; measuring tools call the three themselves to
    // see the thresholded decomposition.
    void Threshold(std::int32_t levels, float threshold);

    // Integers of working memory that a step over region (w, h) needs.
    static std::size_t TempSize(std::int32_t w, std::int32_t h);

    // Refills the planes from the codec's pixels, as construction does: a tool that
    // runs many fresh wavelet steps on one picture reuses one codec instead of
    // building one per step.
    void LoadPlanes(const CodecExecution::Settings& execution);
    // False only for a codec built with Load::WithFirstPass before its first pass.
    bool PlanesLoaded() const { return m_planesLoaded; }

private:
    // The detail threshold of the pass under way (and after it, of the latest pass).
    float m_threshold = 0.0f;
    std::int32_t m_height;
    std::int32_t m_width;
    PixelBuffer m_pixels;
    std::int32_t* m_planes[3];

    // How the loading or the pass under way runs.
    CodecExecution::SimdPath m_simd;
    int m_threads;

    bool m_planesLoaded = false;

    // Takes a pass's settings.
    void Take(const CodecExecution::Settings& execution);
    // The planes, clamped to 0..255, into `target`.
    void WriteInto(const PixelBuffer& target);

    struct FreeDeleter {
        void operator()(std::int32_t* p) const;
    };
    std::unique_ptr<std::int32_t[], FreeDeleter> m_storage;
};
