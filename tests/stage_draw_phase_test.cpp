/*
 * Tests the draw phase variant: a default phase is Idle and not running, while Spinning, Waiting
 * and ResultsShown all count as running.
 */
#include <gtest/gtest.h>

#include "core/draw_phase.h"

namespace kv {
namespace {

TEST(DrawPhase, StartsIdleAndRunsInEveryOtherVariant) {
  DrawPhase phase;
  EXPECT_TRUE(std::holds_alternative<Idle>(phase));
  EXPECT_FALSE(draw_running(phase));

  const DrawPhase running[] = {Spinning{}, Waiting{1.0}, ResultsShown{2.0}};
  for (const DrawPhase& p : running) EXPECT_TRUE(draw_running(p));

  const Spinning fresh;
  EXPECT_FALSE(fresh.revealed);
  EXPECT_EQ(fresh.pointer_cell, -1);
}

TEST(DrawPhase, NewVariantReplacesTheOldWhole) {
  DrawPhase phase = Spinning{"王小明", true, true, 1.0, 2.0, 5, 3.0, 4.0};
  phase = Waiting{9.0};
  ASSERT_TRUE(std::holds_alternative<Waiting>(phase));
  EXPECT_EQ(std::get<Waiting>(phase).next_at, 9.0);
  // Assigning a default Spinning after a filled one must bring back its defaults, so no field of
  // the earlier value carries over.
  phase = Spinning{};
  EXPECT_EQ(std::get<Spinning>(phase).winner, "");
  EXPECT_EQ(std::get<Spinning>(phase).pointer_cell, -1);
}

}  // namespace
}  // namespace kv
