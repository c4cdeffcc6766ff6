#include "levels.h"

#include <console/testing.h>

#include <gtest/gtest.h>

namespace {

using console::testing::RunResult;

constexpr console::ProgramInfo kInfo{"levels", console::Variant::one};

TEST(Levels, TitleWaitsForAKey) {
    const RunResult run = console::testing::run_scripted(kInfo, levels::run, "snap title\n");
    ASSERT_EQ(run.exit_code, 0) << run.error_output;
    ASSERT_EQ(run.snaps.size(), 1u);
    const auto& title = run.snaps[0].second;
    EXPECT_EQ(title.mode, 1);
    EXPECT_EQ(title.at(12, 13, 15), "  D O S T E N  ");
    EXPECT_EQ(title.at(14, 17, 8), "presents");
    EXPECT_EQ(title.pixel(60, 100), 3);   // the ellipse's left end
    EXPECT_EQ(title.pixel(100, 100), 2);  // inside it
    EXPECT_EQ(title.pixel(30, 100), 0);
}

}  // namespace
