#pragma once

#include <cstdint>
#include <memory>

#include "codec/CodecExecution.h"
#include "codec/PixelBuffer.h"
#include "codec/RowSink.h"
#include "codec/RowSource.h"

// The wavelet codec: its own copy of the picture as three planes of 32-bit integers
// (blue, green, red), decomposed with a one-step integer lifting scheme, thresholded
// and reconstructed in place. Only WriteBack() touches the pixels again.
//
// Compress of 4 levels (the program's count) runs tile by tile with every level, the
// threshold and the reconstruction fused in one pass over the planes
// (codec/wavelet/WaveletTiles.h), through the scalar kernels (m_simd Plain) or vector
// lanes of m_simd's width, on m_threads threads; CompressAndWriteBack folds WriteBack
// into that pass. All give the planes and pixels of the four steps below as written,
// which other level counts and the tests run.
class CWaveletCodec {
public:
    // Allocates the planes and fills them from the pixels. Throws std::bad_alloc
    // when the planes cannot be had.
    explicit CWaveletCodec(const PixelBuffer& pixels);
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

    // Decompose over `levels` levels, reset the near-neutral positions outside the
    // low band, reconstruct. Gets its working memory before it touches the planes,
    // so a std::bad_alloc leaves them as they were.
    void Compress(std::int32_t levels);
    // Writes the planes, clamped to 0..255, into the pixels.
    void WriteBack();
    // Compress(levels) then WriteBack(), for 4 levels in one pass over the planes;
    // `rows` hears of the pixel rows as they are written (bands of 16 rows).
    void CompressAndWriteBack(std::int32_t levels, RowSink rows = {});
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
    void CompressAsWritten(std::int32_t levels);

    // Detail threshold, set by the caller before every Compress: (100 - quality) * 0.2.
    float m_threshold = 0.0f;
    std::int32_t m_height;
    std::int32_t m_width;
    PixelBuffer m_pixels;
    std::int32_t* m_planes[3];

    // How Compress, WriteBack and the loading run; both start from the environment
    // (codec/CodecExecution.h).
    CodecExecution::SimdPath m_simd;
    int m_threads;

    // One-level steps over region (w, h) of one plane. `temp` must hold at least
    // TempSize(w, h) integers; the steps never allocate.
    void SplitRows(std::int32_t w, std::int32_t h, int plane, std::int32_t* temp);
    void SplitColumns(std::int32_t w, std::int32_t h, int plane, std::int32_t* temp);
    void MergeRows(std::int32_t w, std::int32_t h, int plane, std::int32_t* temp);
    void MergeColumns(std::int32_t w, std::int32_t h, int plane, std::int32_t* temp);

    void Decompose(std::int32_t levels, std::int32_t* temp);
    // The same steps with working memory of its own, the three planes side by side on
    // up to three of m_threads (each plane's steps read and write only that plane).
    // Throws std::bad_alloc when the memory cannot be had.
    void Decompose(std::int32_t levels);
    void Reconstruct(std::int32_t levels, std::int32_t* temp);
    // The reset between the two: on planes holding a `levels`-level decomposition,
    // sets every position outside the low band whose three samples' summed offset
    // from 128 is within m_threshold to 128 in all planes. CompressAsWritten is
    // Decompose, Threshold, Reconstruct; measuring tools call the three themselves to
    // see the thresholded decomposition.
    void Threshold(std::int32_t levels);

    // Integers of working memory that a step over region (w, h) needs.
    static std::size_t TempSize(std::int32_t w, std::int32_t h);

    // Refills the planes from m_pixels, as construction does: a tool that runs many
    // fresh wavelet steps on one picture reuses one codec instead of building one per
    // step.
    void LoadPlanes();
    // False only for a codec built with Load::WithFirstPass before its first pass.
    bool PlanesLoaded() const { return m_planesLoaded; }

private:
    bool m_planesLoaded = false;

    struct FreeDeleter {
        void operator()(std::int32_t* p) const;
    };
    std::unique_ptr<std::int32_t[], FreeDeleter> m_storage;
};
