#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/CodecExecution.h"

// The typed suites' parameters: every vector path on one thread and on `Many`
// threads, each named "avx2_5threads" and so on. A path the processor lacks is
// skipped by the suite itself.
namespace SimdPaths {

template <CodecExecution::SimdPath P, int Threads>
struct Path {
    static constexpr CodecExecution::SimdPath kSimd = P;
    static constexpr int kThreads = Threads;
};

using CodecExecution::SimdPath;
template <int Many>
using All = ::testing::Types<Path<SimdPath::Plain, 1>, Path<SimdPath::Plain, Many>, Path<SimdPath::Sse2, 1>,
                             Path<SimdPath::Sse2, Many>, Path<SimdPath::Avx2, 1>, Path<SimdPath::Avx2, Many>,
                             Path<SimdPath::Avx512, 1>, Path<SimdPath::Avx512, Many>>;

struct Names {
    template <class T>
    static std::string GetName(int) {
        return std::string(CodecExecution::Name(T::kSimd)) + "_" + std::to_string(T::kThreads) + "threads";
    }
};

}  // namespace SimdPaths
