#include <gtest/gtest.h>

#include "core/CodecExecution.h"

// The vector paths are offered exactly where this processor has them: a build that
// lost them would still pass every path test (they skip a path that is not offered)
// while running the scalar kernels only.
TEST(CodecExecutionTest, EveryPathTheProcessorHasIsOffered) {
#if defined(__x86_64__)
    EXPECT_TRUE(CodecExecution::Supported(CodecExecution::SimdPath::Sse2));
    EXPECT_EQ(CodecExecution::Supported(CodecExecution::SimdPath::Avx2), __builtin_cpu_supports("avx2") != 0);
    EXPECT_EQ(CodecExecution::Supported(CodecExecution::SimdPath::Avx512), __builtin_cpu_supports("avx512f") != 0);
#endif
    EXPECT_TRUE(CodecExecution::Supported(CodecExecution::SimdPath::Plain));
    EXPECT_TRUE(CodecExecution::Supported(CodecExecution::Widest()));
}
