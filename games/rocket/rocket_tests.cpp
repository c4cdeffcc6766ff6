#include "rocket.h"

#include <console/testing.h>

#include <gtest/gtest.h>

namespace {

using console::testing::RunResult;

constexpr console::ProgramInfo kInfo{"rocket", console::Variant::two};

TEST(Rocket, LostFirstShotEndsTheGame) {
    const RunResult run = console::testing::run_scripted(
        kInfo, rocket::run, "key space\nkey space\ntype 0\\r\ntype 15\\r\n");
    ASSERT_EQ(run.exit_code, 0) << run.error_output;
    EXPECT_EQ(run.final_screen.at(15, 29, 21), "Thank you for play!!!");
}

}  // namespace
