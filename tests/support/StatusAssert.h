#pragma once

#include <gtest/gtest.h>

#include "core/Status.h"

// For ASSERT_TRUE / EXPECT_TRUE: a failed status fails with its message.
inline ::testing::AssertionResult Succeeded(const Status& status)
{
    if (status.Ok()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << status.Message();
}
