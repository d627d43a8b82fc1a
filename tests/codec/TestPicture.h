#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "core/PixelBuffer.h"

// Pixel memory for codec tests, with guard bytes before and after the picture and
// known values in the row padding, so a write outside the picture shows up.
class TestPicture {
public:
    static constexpr std::size_t kGuard = 64;
    static constexpr std::uint8_t kGuardByte = 0xA5;

    TestPicture(std::int32_t width, std::int32_t height)
        : m_memory(kGuard * 2 + PixelBuffer::StrideFor(width) * static_cast<std::size_t>(height), kGuardByte) {
        m_buffer.base = m_memory.data() + kGuard;
        m_buffer.width = width;
        m_buffer.height = height;
        m_buffer.stride = PixelBuffer::StrideFor(width);
    }

    const PixelBuffer& Buffer() const { return m_buffer; }
    std::uint8_t* Pixel(std::int32_t x, std::int32_t y) { return m_buffer.Pixel(x, y); }

    void Fill(std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
        for (std::int32_t y = 0; y < m_buffer.height; ++y)
            for (std::int32_t x = 0; x < m_buffer.width; ++x) {
                std::uint8_t* p = Pixel(x, y);
                p[0] = blue;
                p[1] = green;
                p[2] = red;
            }
    }

    // A picture with smooth gradients, hard edges and noise, so that every
    // coefficient and detail band gets work.
    void FillPattern(std::uint32_t seed) {
        std::mt19937 random(seed);
        for (std::int32_t y = 0; y < m_buffer.height; ++y)
            for (std::int32_t x = 0; x < m_buffer.width; ++x) {
                std::uint8_t* p = Pixel(x, y);
                const int noise = static_cast<int>(random() % 41) - 20;
                const int edge = ((x / 5 + y / 3) % 2) * 90;
                for (int k = 0; k < 3; ++k) {
                    int v = (x * (k + 1) * 7 + y * (3 - k) * 5) % 256 / 2 + edge + noise;
                    p[k] = static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
                }
            }
    }

    // True when every byte outside the picture's pixels still holds its guard value.
    bool GuardsIntact() const {
        const std::size_t picture = m_buffer.stride * static_cast<std::size_t>(m_buffer.height);
        for (std::size_t i = 0; i < kGuard; ++i)
            if (m_memory[i] != kGuardByte || m_memory[kGuard + picture + i] != kGuardByte) return false;
        const std::size_t used = static_cast<std::size_t>(m_buffer.width) * 3;
        for (std::int32_t y = 0; y < m_buffer.height; ++y)
            for (std::size_t i = used; i < m_buffer.stride; ++i)
                if (m_buffer.base[y * m_buffer.stride + i] != kGuardByte) return false;
        return true;
    }

    std::vector<std::uint8_t> Bytes() const { return m_memory; }

private:
    std::vector<std::uint8_t> m_memory;
    PixelBuffer m_buffer;
};
