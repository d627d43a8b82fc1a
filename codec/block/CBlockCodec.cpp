#include "codec/block/CBlockCodec.h"

#include <cstdlib>
#include <new>

#include "codec/block/BlockTables.h"
#include "codec/block/ColourConversion.h"

namespace {

// One plane's 8 x 8 block of sample values, rows in the pixel memory's order.
struct SampleBlocks {
    float y[64];
    float cr[64];
    float cb[64];
};

// Sum over the 64 samples of sample[8r + c] * T[(2c+1)v] * T[(2r+1)u], products in
// double, the accumulator rounded to float after every addition, rows outermost.
float ForwardSum(const float* sample, int u, int v) {
    float acc = 0.0f;
    for (int r = 0; r < 8; ++r) {
        const double tr = g_cosTable[(2 * r + 1) * u];
        for (int c = 0; c < 8; ++c) {
            const double product = static_cast<double>(sample[8 * r + c]) * g_cosTable[(2 * c + 1) * v] * tr;
            acc = static_cast<float>(static_cast<double>(acc) + product);
        }
    }
    return acc;
}

// Quantises one summed coefficient. factor = C(u) C(v) / 4 / (Q * scale) in double;
// the scaled value is rounded to float, then rounded to a whole number with halves
// away from zero and truncated to a 32-bit integer. At scale 0 the sum is only
// normalised by C(u) C(v) / 4: dividing by a zero step would wipe the picture.
float Quantise(float sum, int u, int v, std::int32_t step, float scale) {
    const double norm = static_cast<double>(TransformC(u)) * TransformC(v) * 0.25;
    if (scale == 0.0f) {
        return static_cast<float>(static_cast<double>(sum) * norm);
    }
    const double factor = norm / (static_cast<double>(step) * static_cast<double>(scale));
    const float scaled = static_cast<float>(static_cast<double>(sum) * factor);
    const double shifted = scaled > 0.0f ? static_cast<double>(scaled) + 0.5 : static_cast<double>(scaled) - 0.5;
    return static_cast<float>(static_cast<std::int32_t>(shifted));
}

void ForwardBlock(const float* sample, float* coefficient, const std::int32_t* quant, float scale) {
    for (int u = 0; u < 8; ++u) {
        for (int v = 0; v < 8; ++v) {
            const int k = 8 * u + v;
            coefficient[k] = Quantise(ForwardSum(sample, u, v), u, v, quant[k], scale);
        }
    }
}

// Dequantises in place (Q * scale * coefficient in double, rounded to float) unless the
// scale is 0, where the coefficients were never quantised; then sums the 64 terms
// coefficient * T[(2r+1)u] * T[(2c+1)v] * C(u) * C(v) * 0.25 for every output sample,
// left to right in double, the accumulator rounded to float after every addition.
void InverseBlock(float* coefficient, float* output, const std::int32_t* quant, float scale) {
    if (scale != 0.0f) {
        for (int k = 0; k < 64; ++k) {
            coefficient[k] = static_cast<float>(static_cast<double>(quant[k]) * static_cast<double>(scale) *
                                                static_cast<double>(coefficient[k]));
        }
    }
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            float acc = 0.0f;
            for (int u = 0; u < 8; ++u) {
                const double tr = g_cosTable[(2 * r + 1) * u];
                const double cu = TransformC(u);
                for (int v = 0; v < 8; ++v) {
                    const double term = static_cast<double>(coefficient[8 * u + v]) * tr *
                                        static_cast<double>(g_cosTable[(2 * c + 1) * v]) * cu *
                                        static_cast<double>(TransformC(v)) * 0.25;
                    acc = static_cast<float>(static_cast<double>(acc) + term);
                }
            }
            output[8 * r + c] = acc;
        }
    }
}

}  // namespace

void CBlockCodec::FreeDeleter::operator()(FloatBlock* p) const { std::free(p); }

CBlockCodec::CBlockCodec(const PixelBuffer& pixels)
    : m_height(pixels.height),
      m_width(pixels.width),
      m_blockRows(pixels.height / 8 + (pixels.height % 8 != 0 ? 1 : 0)),
      m_blockCols(pixels.width / 8 + (pixels.width % 8 != 0 ? 1 : 0)),
      m_pixels(pixels) {
    // One zero-filled allocation for the three planes' blocks: calloc memory is
    // supplied lazily, and all-zero bytes are blocks of 0.0 coefficients.
    const std::size_t count = BlockCount();
    void* memory = std::calloc(count * 3, sizeof(FloatBlock));
    if (memory == nullptr) throw std::bad_alloc();
    m_storage.reset(static_cast<FloatBlock*>(memory));
    m_yBlocks = m_storage.get();
    m_crBlocks = m_yBlocks + count;
    m_cbBlocks = m_crBlocks + count;
    FillCosTable();
}

CBlockCodec::~CBlockCodec() = default;

void CBlockCodec::Compress() {
    for (std::int32_t i = 0; i < m_blockRows; ++i) {
        for (std::int32_t j = 0; j < m_blockCols; ++j) {
            SampleBlocks s{};
            // Gather: columns past the right edge stay 0.0; a row past the last memory
            // row ends the gathering. A missing pixel counts as plane value 128.
            for (int r = 0; r < 8; ++r) {
                const std::int32_t y = 8 * i + r;
                if (y >= m_height) break;
                for (int c = 0; c < 8; ++c) {
                    const std::int32_t x = 8 * j + c;
                    if (x >= m_width) continue;
                    const std::uint8_t* p = m_pixels.Pixel(x, y);
                    const PlaneValues pv = ForwardConvert(p[0], p[1], p[2]);
                    s.y[8 * r + c] = pv.y;
                    s.cr[8 * r + c] = pv.cr;
                    s.cb[8 * r + c] = pv.cb;
                }
            }
            const std::size_t b = static_cast<std::size_t>(i) * m_blockCols + j;
            ForwardBlock(s.y, m_yBlocks[b].m_data, g_lumQuant, m_scale);
            ForwardBlock(s.cr, m_crBlocks[b].m_data, g_chromQuant, m_scale);
            ForwardBlock(s.cb, m_cbBlocks[b].m_data, g_chromQuant, m_scale);
        }
    }
}

void CBlockCodec::Decompress() {
    for (std::int32_t i = 0; i < m_blockRows; ++i) {
        for (std::int32_t j = 0; j < m_blockCols; ++j) {
            SampleBlocks out;
            const std::size_t b = static_cast<std::size_t>(i) * m_blockCols + j;
            InverseBlock(m_yBlocks[b].m_data, out.y, g_lumQuant, m_scale);
            InverseBlock(m_crBlocks[b].m_data, out.cr, g_chromQuant, m_scale);
            InverseBlock(m_cbBlocks[b].m_data, out.cb, g_chromQuant, m_scale);
            for (int r = 0; r < 8; ++r) {
                const std::int32_t y = 8 * i + r;
                if (y >= m_height) break;
                for (int c = 0; c < 8; ++c) {
                    const std::int32_t x = 8 * j + c;
                    if (x >= m_width) continue;
                    InverseConvert(out.y[8 * r + c], out.cr[8 * r + c], out.cb[8 * r + c], m_pixels.Pixel(x, y));
                }
            }
        }
    }
}
