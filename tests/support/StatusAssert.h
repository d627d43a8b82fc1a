#pragma once

#include <gtest/gtest.h>

#include "core/Status.h"

// For ASSERT_TRUE / EXPECT_TRUE: a failed status fails with its message.
inline ::testing::AssertionResult Succeeded(const Status& status)
{
    if (status.Ok()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << status.Message();
}

// For ASSERT_TRUE / EXPECT_TRUE: a status that failed and says why.
inline ::testing::AssertionResult FailedWithReason(const Status& status)
{
    if (status.Ok()) return ::testing::AssertionFailure() << "succeeded";
    if (status.Message().empty()) return ::testing::AssertionFailure() << "failed without a reason";
    return ::testing::AssertionSuccess();
}
