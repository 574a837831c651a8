/*
 * Tests the ball machine: load_machine_balls fills or refreshes a drum of at most 45 balls from a
 * pot of entries, machine_ball_radius sizes the balls by their count, remove_machine_ball takes
 * one ball out, and step_machine moves the balls by one time step, either mixing or settling,
 * counting hard hits on the wall in bounces. Each case builds its own BallMachine, loads it from a
 * numbered pot or places balls by hand, and then checks names, colours, positions or bounces.
 * After every physics step, all_inside checks that no ball has left the drum.
 */
#include "machine/machine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"

namespace kv {
namespace {

// Entry i is named by its own index ("0", "1", ...) with weight 1, so a ball's name parses back to
// where it stood in the pot.
std::vector<Entry> numbered(std::size_t n) {
  std::vector<Entry> pot;
  for (std::size_t i = 0; i < n; ++i) pot.push_back({std::to_string(i), 1});
  return pot;
}

// The drum's names in ball order, so two drums can be compared in one check.
std::vector<std::string> names(const BallMachine& m) {
  std::vector<std::string> out;
  for (const auto& b : m.balls) out.push_back(b.name);
  return out;
}

// Every ball finite and its centre no farther from the middle than the wall lets it.
::testing::AssertionResult all_inside(const BallMachine& m) {
  // The wall sits at distance 1 from the middle, so a centre may reach at most 1 minus the radius,
  // e.g. 1 - 0.112 = 0.888 for 45 balls. The 1e-5 below allows for float rounding.
  const float reach = 1.0f - machine_ball_radius(m.balls.size());
  for (const auto& b : m.balls) {
    if (!std::isfinite(b.x) || !std::isfinite(b.y) || !std::isfinite(b.vx) || !std::isfinite(b.vy))
      return ::testing::AssertionFailure() << "ball " << b.name << " is not finite";
    const float len = std::sqrt(b.x * b.x + b.y * b.y);
    if (len > reach + 1e-5f)
      return ::testing::AssertionFailure() << "ball " << b.name << " at " << len << " > " << reach;
  }
  return ::testing::AssertionSuccess();
}

TEST(BallMachine, LoadingFollowsThePotUpToFortyFive) {
  struct Case {
    std::size_t pot;
    std::size_t balls;
  };
  // The cases cover pots above the cap (3000 and 46 both give 45), at the cap, below it and empty.
  // Setting bounces to 7 first shows that a load resets the count to 0.
  for (Case c : {Case{3000, 45}, Case{46, 45}, Case{45, 45}, Case{29, 29}, Case{3, 3}, Case{1, 1},
                 Case{0, 0}}) {
    SCOPED_TRACE(c.pot);
    BallMachine m;
    m.bounces = 7;
    const auto pot = numbered(c.pot);
    load_machine_balls(m, pot);
    ASSERT_EQ(m.balls.size(), c.balls);
    EXPECT_EQ(m.bounces, 0);
    std::set<std::string> seen;
    for (std::size_t i = 0; i < m.balls.size(); ++i) {
      EXPECT_EQ(m.balls[i].colour, i % 6);
      EXPECT_TRUE(seen.insert(m.balls[i].name).second) << "two balls for " << m.balls[i].name;
      EXPECT_LT(std::stoul(m.balls[i].name), c.pot);
    }
    EXPECT_TRUE(all_inside(m));
  }
}

TEST(BallMachine, BallsShrinkOnceTheDrumHoldsTwentyNine) {
  const std::pair<std::size_t, float> cases[] = {
      {1, 0.135f}, {28, 0.135f}, {29, 0.112f}, {45, 0.112f}};
  // The exact float comparison holds only because the function returns these constants: 0.135 up
  // to 28 balls and 0.112 from 29 on.
  for (auto [count, radius] : cases) EXPECT_EQ(machine_ball_radius(count), radius) << count;
}

TEST(BallMachine, RefreshKeepsTheBallsOfNamesStillInThePot) {
  BallMachine m;
  load_machine_balls(m, numbered(10));
  auto before = names(m);

  // The winner "3" leaves the pot: every other ball stays, in order, none is added.
  auto pot = numbered(10);
  pot.erase(pot.begin() + 3);
  load_machine_balls(m, pot);
  std::erase(before, "3");
  EXPECT_EQ(names(m), before);

  // A new name gets a ball of its own, after the kept ones, coloured by its index.
  pot.push_back({"新來的", 1});
  load_machine_balls(m, pot);
  ASSERT_EQ(m.balls.size(), 10u);
  EXPECT_EQ(m.balls.back().name, "新來的");
  // After "3" leaves, the nine kept balls sit at indices 0 to 8, so the new ball is at index 9 and
  // gets colour 9 % 6 = 3.
  EXPECT_EQ(m.balls.back().colour, 9u % 6);
}

TEST(BallMachine, FullDrumRefillsOnlyTheBallThatLeft) {
  BallMachine m;
  auto pot = numbered(60);
  load_machine_balls(m, pot);
  ASSERT_EQ(m.balls.size(), 45u);
  // Only 45 of the 60 names get a ball. When one of them leaves the pot, the reload fills its
  // place from the 15 names without a ball, so the drum stays at 45 and the name that left never
  // comes back.
  const std::string gone = m.balls[10].name;
  std::erase_if(pot, [&](const Entry& e) { return e.name == gone; });
  load_machine_balls(m, pot);
  ASSERT_EQ(m.balls.size(), 45u);
  for (const auto& b : m.balls) EXPECT_NE(b.name, gone);
}

// The App says when the balls all came from this very pot: the pot is then
// not searched for their names, and the drum comes out exactly the same.
TEST(BallMachine, LoadFromTheSamePotGivesTheSameDrumWithoutSearching) {
  ScopedFakePlatform fake;
  fake->random_pattern = std::string("\x35\x9a\x01\xc4\x77\x10\xe3\x5c", 8);
  for (std::size_t n : {3000u, 45u, 20u}) {
    SCOPED_TRACE(n);
    const auto pot = numbered(n);
    BallMachine searched;
    load_machine_balls(searched, pot);
    // With one ball gone, the drum differs from a fresh load, so each reload below has a place to
    // fill.
    remove_machine_ball(searched, searched.balls[7].name);  // a show took one out
    // The copy is taken before either reload, so both reloads start from the same drum. Equal
    // names, positions and colours show that the flag changes only how the result is reached.
    BallMachine trusted = searched;
    load_machine_balls(searched, pot);
    load_machine_balls(trusted, pot, /*loaded_from_this_pot=*/true);
    ASSERT_EQ(names(trusted), names(searched));
    for (std::size_t i = 0; i < searched.balls.size(); ++i) {
      EXPECT_EQ(trusted.balls[i].x, searched.balls[i].x);
      EXPECT_EQ(trusted.balls[i].y, searched.balls[i].y);
      EXPECT_EQ(trusted.balls[i].colour, searched.balls[i].colour);
    }
  }
}

TEST(BallMachine, SameNamedEntriesEachBringABall) {
  BallMachine m;
  // The two entries named "阿明" differ only in weight, and each one counts for a ball.
  const std::vector<Entry> pot = {{"阿明", 1}, {"阿明", 2}, {"小華", 1}};
  load_machine_balls(m, pot);
  EXPECT_EQ(m.balls.size(), 3u);
  // On a refresh both kept balls carry names of the pot, so nothing is added.
  load_machine_balls(m, pot);
  EXPECT_EQ(m.balls.size(), 3u);
}

TEST(BallMachine, RemovingTakesOneBallWhateverTheName) {
  struct Case {
    std::vector<std::string> balls;
    std::string name;
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {{"a", "b", "a", "c"}, "a", {"b", "a", "c"}},  // the first one of that name
      {{"a", "b", "c"}, "c", {"a", "b"}},
      {{"a", "b", "c"}, "不在裡面的", {"a", "b"}},  // no such ball: the last one leaves
      {{"a"}, "A", {}},                             // names compare byte for byte
      {{}, "a", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BallMachine m;
    // Positions and velocities are all zero; only the names matter to removal.
    for (const auto& n : c.balls) m.balls.push_back({n, 0, 0, 0, 0, 0});
    remove_machine_ball(m, c.name);
    EXPECT_EQ(names(m), c.left);
  }
}

TEST(BallMachine, BallsStayInTheDrumForThirtySeconds) {
  struct Case {
    std::size_t balls;
    float dt;
  };
  for (Case c : {Case{45, 1.0f / 180.0f}, Case{45, 1.0f / 90.0f}, Case{29, 1.0f / 90.0f},
                 Case{28, 1.0f / 120.0f}, Case{2, 1.0f / 90.0f}, Case{1, 1.0f / 90.0f}}) {
    SCOPED_TRACE(::testing::Message() << c.balls << " balls, dt " << c.dt);
    BallMachine m;
    load_machine_balls(m, numbered(c.balls));
    // Steps cover 30 s, e.g. dt 1/90 gives 2700 steps, of which the first 1800 are mixing.
    const int steps = static_cast<int>(std::lround(30.0f / c.dt));
    for (int i = 0; i < steps; ++i) {
      step_machine(m, c.dt, i < steps * 2 / 3);  // 20 s of mixing, then 10 s of settling
      ASSERT_TRUE(all_inside(m)) << "after step " << i;
    }
    EXPECT_EQ(m.balls.size(), c.balls);
  }
}

TEST(BallMachine, MixingKnocksBallsAgainstTheGlass) {
  BallMachine m;
  load_machine_balls(m, numbered(45));
  // 600 steps of 1/120 s make 5 s of mixing.
  for (int i = 0; i < 600; ++i) step_machine(m, 1.0f / 120.0f, true);
  EXPECT_GT(m.bounces, 0);

  // Settling balls never knock hard.
  for (int i = 0; i < 1200; ++i) step_machine(m, 1.0f / 120.0f, false);
  m.bounces = 0;
  // The 1200 steps before (10 s) let the balls slow down; bounces is zeroed and one more second is
  // checked.
  for (int i = 0; i < 120; ++i) step_machine(m, 1.0f / 120.0f, false);
  EXPECT_EQ(m.bounces, 0);
}

TEST(BallMachine, WallHitsBounceBackAndCountOnlyWhenHard) {
  struct Case {
    float vy;
    bool mixing;
    int bounces;
  };
  for (Case c : {Case{4.0f, false, 1}, Case{1.0f, false, 0}, Case{4.0f, true, 1}}) {
    SCOPED_TRACE(::testing::Message() << "vy " << c.vy << " mixing " << c.mixing);
    BallMachine m;
    // At y = 0.86 the ball is just inside reach (1 - 0.135 = 0.865). In one 0.01 s step, vy 4
    // would carry it to 0.90 and vy 1 to 0.87, so both hit the wall. Only the faster hit counts as
    // a bounce when settling.
    m.balls.push_back({"a", 0, 0.0f, 0.86f, 0.0f, c.vy});
    step_machine(m, 0.01f, c.mixing);
    EXPECT_EQ(m.bounces, c.bounces);
    EXPECT_LT(m.balls[0].vy, 0.0f) << "the ball must move back into the drum";
    // The ball is put back exactly at reach, touching the glass.
    EXPECT_NEAR(std::hypot(m.balls[0].x, m.balls[0].y), 1.0f - 0.135f, 1e-5f);
  }
}

TEST(BallMachine, TouchingBallsArePushedApartAndRebound) {
  struct Case {
    bool mixing;
    float rebound;  // the part of the closing speed that comes back
  };
  for (Case c : {Case{false, 0.15f}, Case{true, 0.8f}}) {
    SCOPED_TRACE(c.mixing);
    BallMachine m;
    // The centres are 0.2 apart, less than 2 × 0.135 = 0.27, so the balls overlap while closing at
    // speed 2. The tiny dt makes their own motion negligible. They must end exactly touching, part
    // at 2 × rebound, and keep zero total momentum.
    m.balls.push_back({"a", 0, -0.1f, 0.0f, 1.0f, 0.0f});
    m.balls.push_back({"b", 1, 0.1f, 0.0f, -1.0f, 0.0f});
    step_machine(m, 1e-5f, c.mixing);
    const auto& a = m.balls[0];
    const auto& b = m.balls[1];
    EXPECT_NEAR(b.x - a.x, 2 * 0.135f, 1e-3f);
    EXPECT_NEAR(b.vx - a.vx, 2.0f * c.rebound, 2e-2f);
    EXPECT_NEAR(a.vx + b.vx, 0.0f, 1e-2f);
  }
}

TEST(BallMachine, EmptyDrumStaysEmpty) {
  BallMachine m;
  // Stepping, removing and loading an empty pot must each work on an empty drum.
  step_machine(m, 0.01f, true);
  remove_machine_ball(m, "x");
  load_machine_balls(m, {});
  EXPECT_TRUE(m.balls.empty());
  EXPECT_EQ(m.bounces, 0);
}

}  // namespace
}  // namespace kv
