// The draw timeline driven on a bare App with a clock moved by the test: the
// press of one, three and fifty draws, "全部揭曉", start presses in each phase,
// the overlay's actions, the machine's pop, the ticks and the end sounds, and
// the records saved after each draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "core/app.h"
#include "core/press.h"
#include "core/timeline.h"
#include "model/data_file.h"
#include "model/pot.h"
#include "model/wheel.h"
#include "platform/fake/fake_platform.h"
#include "platform/platform.h"
#include "stage/stage_frame.h"
#include "test_support.h"

namespace kv {
namespace {

// Drives the App one frame at a time through run_stage_actions, with the test setting app.now and
// app.dt itself, so every timing of a draw can be checked exactly. The fixture's use replaces the
// save data with one list and rebuilds the pot; frame, press and run_until then move the clock
// forward. After each frame, SoundLog turns the audio engine's queued voices into a list of sounds
// with their times. Pure rule functions are checked first from tables, then whole presses, overlay
// actions, record fields, tick spacing and the machine's ball release.
const ViewRect kStage{0, 0, 800, 600};
// One 60 Hz frame. press and run_until step by it, so a 2.7 s show takes about 162 frames.
constexpr double kFrame = 1.0 / 60.0;

// Every sound the App plays, with the clock when it was played.
struct Sound {
  SoundKind kind;
  float gain;
  // The app.now of the frame whose collect picked the voice up, not a time from the mixer.
  double at;
};

// Logs sounds by reading the engine's voice list instead of playing them. attach must run before
// anything plays, and collect empties the voices so each one is logged once.
class SoundLog {
 public:
  void attach(AudioEngine& engine) {
    engine_ = &engine;
    engine.clips_ready->store(true);
    // The mixer never runs: the voices stay for the test to read.
    engine.start_thread = [](std::function<void()>) { return true; };
    // The clips and the gain live in shared state guarded by this mutex, the same lock collect
    // takes.
    std::lock_guard<std::mutex> hold(engine.shared->lock);
    engine.shared->master_gain = 1.0f;
    engine.shared->clips.clear();
    // One separate clip per SoundKind, in enum order, so a clip's position in this vector gives
    // its kind back in collect.
    for (std::size_t k = 0; k < kSoundKindCount; ++k)
      engine.shared->clips.push_back(std::make_shared<const Clip>(1, 0.0f));
  }
  void collect(double now) {
    std::lock_guard<std::mutex> hold(engine_->shared->lock);
    for (const Voice& v : engine_->shared->voices) {
      auto& clips = engine_->shared->clips;
      // Clips are matched by pointer, and the index found is the SoundKind because attach pushed
      // exactly one clip per kind, in order.
      auto it = std::find(clips.begin(), clips.end(), v.clip);
      sounds.push_back({static_cast<SoundKind>(it - clips.begin()), v.gain, now});
    }
    // Clearing the voices here means a voice is logged only at the frame it was started, never
    // again later.
    engine_->shared->voices.clear();
  }
  std::size_t count(SoundKind kind) const {
    return static_cast<std::size_t>(std::count_if(sounds.begin(), sounds.end(),
                                                  [&](const Sound& s) { return s.kind == kind; }));
  }
  std::vector<Sound> sounds;

 private:
  // Null until attach. collect and the lock it takes need attach to have run first.
  AudioEngine* engine_ = nullptr;
};

// Builds list 7 with the names 員工1 to 員工<names>, one per line. With names 0 the text is empty, and
// a test can append its own weighted lines.
DrawList make_list(std::size_t names, bool no_repeat, std::uint32_t per_press,
                   std::vector<Prize> prizes = {}, ListMode mode = ListMode::Wheel) {
  DrawList l;
  l.id = 7;
  l.name = "尾牙";
  l.no_repeat = no_repeat;
  l.per_press = per_press;
  l.mode = mode;
  l.prizes = std::move(prizes);
  for (std::size_t i = 1; i <= names; ++i) l.text += "員工" + std::to_string(i) + "\n";
  return l;
}

class Timeline : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed clock reading. RecordOfADraw expects it back, formatted, in the record's time field.
    fake->time = LocalTime{2024, 3, 5, 7, 8, 9, 0};
    app.data_path = dir_.file("data.dat");
    app.now = 1.0;
    log.attach(app.audio);
  }

  // Replaces all save data, so spin_seconds and records fall back to the SaveData defaults. The
  // phase is not part of the data, so tests that reuse the fixture set it themselves.
  void use(DrawList list) {
    app.data = SaveData{};
    app.data.lists = {std::move(list)};
    refresh_pot(app);
  }

  // One frame at clock `t`: the actions after painting.
  void frame(double t, StageClicks clicks = {}) {
    // The clock jumps by the full step but dt is clamped to 0..0.1. For example, frame(app.now +
    // 7.0) passes 7 s of show time while animations advance only 0.1 s.
    app.dt = static_cast<float>(std::clamp(t - app.now, 0.0, 0.1));
    app.now = t;
    run_stage_actions(app, clicks, kStage);
    // Sounds are collected after the actions, stamped with this frame's time.
    log.collect(t);
  }
  // A start press with no overlay action, one frame after the last.
  void press() { frame(app.now + kFrame, StageClicks{true, std::nullopt}); }
  // Frames until `done` holds; false when it never does within `limit` seconds.
  template <class Done>
  bool run_until(Done done, double limit = 400.0) {
    const double end = app.now + limit;
    while (!done()) {
      // The limit is checked before each frame, so a phase that never arrives fails the assertion
      // instead of hanging the test.
      if (app.now > end) return false;
      frame(app.now + kFrame);
    }
    return true;
  }
  bool results() const { return std::holds_alternative<ResultsShown>(app.phase); }
  // Reads the file back from disk, so it shows what was written rather than what is in memory.
  SaveData saved() const { return load_data_file(app.data_path).data; }

  ScopedFakePlatform fake;
  // The directory name includes the test name, so tests never share a data file.
  test_support::TempDir dir_{std::string("kv-timeline-") +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-"};
  App app;
  SoundLog log;
};

// ---- pure rules ----
TEST(TimelineRules, ShowProgress) {
  // Progress is (now − started) / duration clamped to [0, 1]. For example, now 6 with started 5
  // and duration 2 gives 0.5, and a zero duration counts as finished.
  struct Case {
    double now, started, duration, t;
  } cases[] = {
      {5.0, 5.0, 2.0, 0.0}, {6.0, 5.0, 2.0, 0.5}, {7.0, 5.0, 2.0, 1.0},
      {9.0, 5.0, 2.0, 1.0}, {4.0, 5.0, 2.0, 0.0}, {5.0, 5.0, 0.0, 1.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(show_progress(c.now, c.started, c.duration), c.t);
  // A reveal sets started := now − duration; whichever way that rounds, the
  // show is over in the same frame.
  for (double now : {0.1, 3.7, 10.1, 123.456789, 1e5 + 0.3})
    for (double duration : {0.024, 2.7, 6.0, 0.45 * 7.3, 20.0})
      EXPECT_EQ(show_progress(now, now - duration, duration), 1.0) << now << " " << duration;
}

TEST(TimelineRules, MachineSubstepsCoverTheFrame) {
  // Frames of 1/60 s split into 3 steps of 1/180 s. Above 0.1 s the count stays at 10 and the step
  // stops at 1/90 s, so a 0.5 s frame is simulated only in part.
  struct Case {
    float dt;
    int count;
    float step;
  } cases[] = {
      {0.0f, 1, 0.0f},   {1.0f / 60.0f, 3, 1.0f / 180.0f}, {0.05f, 8, 0.05f / 8.0f},
      {0.1f, 10, 0.01f}, {0.5f, 10, 1.0f / 90.0f},  // never longer than 1/90 s
  };
  for (const Case& c : cases) {
    MachineSubsteps s = machine_substeps(c.dt);
    EXPECT_EQ(s.count, c.count) << c.dt;
    EXPECT_FLOAT_EQ(s.step, c.step) << c.dt;
  }
}

TEST(TimelineRules, EndSoundOfAPress) {
  // Win only when one record is drawn with no prize name and no_repeat off. A prize name,
  // no_repeat or more than one record each gives Jackpot.
  struct Case {
    const char* prize;
    std::size_t records;
    bool no_repeat;
    SoundKind sound;
  } cases[] = {
      {"", 1, false, SoundKind::Win},
      {"", 1, true, SoundKind::Jackpot},
      {"頭獎", 1, false, SoundKind::Jackpot},
      {"", 2, false, SoundKind::Jackpot},
  };
  for (const Case& c : cases)
    EXPECT_EQ(press_end_sound(c.prize, c.records, c.no_repeat), c.sound) << c.prize << c.records;
}

// ---- whole presses ----
TEST_F(Timeline, PressesOfOneThreeAndFiftyDraws) {
  struct Case {
    std::uint32_t count;
    bool reveal;  // "全部揭曉" in the first frame of the first show
  } cases[] = {{1, false}, {3, false}, {3, true}, {50, false}, {50, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.count << (c.reveal ? " revealed" : ""));
    use(make_list(60, true, c.count));
    // Set after use, because use resets the data and with it spin_seconds.
    app.data.spin_seconds = 6.0f;
    log.sounds.clear();
    press();
    ASSERT_TRUE(std::holds_alternative<Spinning>(app.phase));
    EXPECT_EQ(app.press.remaining, c.count);
    // The first show's duration is taken at the press frame itself. Later ones are caught in the
    // loop below.
    std::vector<double> durations{std::get<Spinning>(app.phase).duration};
    std::vector<double> pauses;
    double reveal_at = -1;
    if (c.reveal) {
      reveal_all(app);
      reveal_at = app.now;
      frame(app.now + kFrame);
    }
    std::size_t frames = 0;
    // A new show is caught on its first frame (started equals now) once per record, and each pause
    // once, as next_at minus now on its first frame.
    ASSERT_TRUE(run_until([&] {
      ++frames;
      if (auto* s = std::get_if<Spinning>(&app.phase);
          s && s->started == app.now && app.press.records.size() == durations.size())
        durations.push_back(s->duration);
      if (auto* w = std::get_if<Waiting>(&app.phase); w && pauses.size() < app.press.records.size())
        pauses.push_back(w->next_at - app.now);
      return results();
    }));

    ASSERT_EQ(app.data.records.size(), c.count);
    std::set<std::string> winners;
    for (std::size_t i = 0; i < c.count; ++i) {
      EXPECT_EQ(app.press.records[i], i);
      winners.insert(app.data.records[i].winner);
    }
    EXPECT_EQ(winners.size(), c.count) << "no-repeat list drew someone twice";
    EXPECT_EQ(app.press.remaining, 0u);
    EXPECT_FALSE(app.press.rush);
    EXPECT_EQ(saved().records.size(), c.count);

    ASSERT_EQ(durations.size(), c.count);
    EXPECT_DOUBLE_EQ(durations[0], 6.0);  // the first draw keeps its time, even when revealed
    for (std::size_t i = 1; i < c.count; ++i)
      EXPECT_NEAR(durations[i], c.reveal ? 0.024 : 2.7, 1e-6);
    for (double p : pauses) EXPECT_NEAR(p, c.reveal ? 0.0 : 1.3, 1e-9);
    // One drum for the press and one jackpot at its end, since no_repeat makes the end sound
    // Jackpot. A win follows each earlier draw unless revealed.
    EXPECT_EQ(log.count(SoundKind::Drum), 1u);
    EXPECT_EQ(log.count(SoundKind::Jackpot), 1u);
    EXPECT_EQ(log.count(SoundKind::Win), c.reveal ? 0u : c.count - 1);
    if (c.reveal) {
      // One show after another, a frame or two apart, in silence.
      EXPECT_LE(frames, 2 * c.count + 2);
      for (const Sound& s : log.sounds)
        if (s.at > reveal_at) {
          EXPECT_TRUE(s.kind == SoundKind::Jackpot) << int(s.kind);
        }
      EXPECT_EQ(app.celebration.particles.size(), 180u);  // the big burst only
    }
    // The phase lives outside app.data, so it must return to Idle before the next case's press can
    // start a show.
    app.phase = Idle{};
    app.data.records.clear();
  }
}

TEST_F(Timeline, RevealAllDuringThePauseRunsTheRestAtOnce) {
  use(make_list(10, false, 3));
  press();
  frame(app.now + 7.0);  // the first show ends; two left
  ASSERT_TRUE(std::holds_alternative<Waiting>(app.phase));
  reveal_all(app);
  frame(app.now + kFrame);  // the second draw starts and its pause is skipped
  EXPECT_TRUE(std::holds_alternative<Spinning>(app.phase));
  int frames = 0;
  while (!results() && frames < 10) {
    frame(app.now + kFrame);
    ++frames;
  }
  EXPECT_TRUE(results());
  EXPECT_EQ(frames, 4);  // two rushed shows of 24 ms, two frames each, back to back
  EXPECT_EQ(app.data.records.size(), 3u);
  EXPECT_FALSE(app.press.rush);
}

TEST_F(Timeline, StartPressDuringAWheelShowEndsItInTheSameFrame) {
  use(make_list(30, false, 1));
  press();
  for (int i = 0; i < 40; ++i) frame(app.now + kFrame);
  ASSERT_TRUE(std::holds_alternative<Spinning>(app.phase));
  // The target angle is read before the second press ends the show.
  const double to_angle = std::get<Spinning>(app.phase).to_angle;
  press();
  ASSERT_TRUE(results());
  // The rotation at rest is normalised into [0, 2π) and equals wheel_rest_rotation of the target.
  EXPECT_GE(app.wheel.rotation, 0.0);
  EXPECT_LT(app.wheel.rotation, 2 * std::acos(-1.0));
  EXPECT_DOUBLE_EQ(app.wheel.rotation, wheel_rest_rotation(to_angle));
  ASSERT_TRUE(app.wheel.highlighted_cell);
  ASSERT_EQ(app.data.records.size(), 1u);
  EXPECT_EQ(app.wheel.cells[*app.wheel.highlighted_cell].name, app.data.records[0].winner);
  EXPECT_EQ(saved().records.size(), 1u);  // written before the next frame
  // The overlay's since lies 0.7 s after the frame that ended the show.
  EXPECT_NEAR(std::get<ResultsShown>(app.phase).since, app.now + 0.7, 1e-12);
}

TEST_F(Timeline, StartPressInThePauseAndOnTheResults) {
  use(make_list(10, false, 2));
  press();
  ASSERT_TRUE(run_until([&] { return std::holds_alternative<Waiting>(app.phase); }));
  press();  // the next draw starts now
  ASSERT_TRUE(std::holds_alternative<Spinning>(app.phase));
  EXPECT_EQ(std::get<Spinning>(app.phase).started, app.now);
  ASSERT_TRUE(run_until([&] { return results(); }));
  const double since = std::get<ResultsShown>(app.phase).since;
  // The press guard is at half a second: exactly since + 0.5 is still ignored, and since + 0.51
  // starts a new press.
  frame(since + 0.5, StageClicks{true, std::nullopt});
  EXPECT_TRUE(results()) << "a press in the overlay's first half second is ignored";
  frame(since + 0.51, StageClicks{true, std::nullopt});
  ASSERT_TRUE(std::holds_alternative<Spinning>(app.phase));
  // A new press starts with no records and the list's full per_press count.
  EXPECT_TRUE(app.press.records.empty());
  EXPECT_EQ(app.press.remaining, 2u);
}

TEST_F(Timeline, AnOverlayClickSwallowsTheStartPressOfItsFrame) {
  use(make_list(10, false, 1));
  press();
  ASSERT_TRUE(run_until([&] { return results(); }));
  // One click carries both a start press and Close. Close wins: the App goes idle and no new draw
  // starts.
  frame(app.now + 2.0, StageClicks{true, OverlayAction::Close});
  EXPECT_TRUE(std::holds_alternative<Idle>(app.phase));
  EXPECT_EQ(app.data.records.size(), 1u);
}

TEST_F(Timeline, EmptyPotInTheMiddleOfAPressEndsItWithTheResults) {
  use(make_list(5, false, 3));
  press();
  ASSERT_TRUE(run_until([&] { return std::holds_alternative<Waiting>(app.phase); }));
  // Emptying the text during the pause leaves the next draw with nothing to draw, so the press
  // stops after one record.
  app.data.lists[0].text = "";  // the list emptied meanwhile
  ASSERT_TRUE(run_until([&] { return !std::holds_alternative<Waiting>(app.phase); }));
  ASSERT_TRUE(results());
  EXPECT_NEAR(std::get<ResultsShown>(app.phase).since, app.now + 0.7, 1e-12);
  EXPECT_EQ(app.data.records.size(), 1u);
  EXPECT_EQ(app.press.remaining, 0u);
}

TEST_F(Timeline, RedrawVoidsTheLastWinnerAndDrawsExactlyOneMore) {
  DrawList list =
      make_list(10, true, 5, {Prize{"頭獎", " 機車 ", 4, 3}, Prize{"二獎", "電扇", 5, 2}});
  list.whole_prize = true;
  use(list);
  press();
  ASSERT_EQ(app.press.remaining, 3u);
  ASSERT_TRUE(run_until([&] { return results(); }));
  ASSERT_EQ(app.data.records.size(), 3u);
  const std::string replaced = app.data.records[2].winner;

  // Redraw without a start press, a second into the overlay, past the half-second guard.
  frame(std::get<ResultsShown>(app.phase).since + 1.0, StageClicks{false, OverlayAction::Redraw});
  EXPECT_TRUE(app.data.records[2].voided);
  EXPECT_FALSE(app.data.records[0].voided);
  EXPECT_TRUE(saved().records[2].voided);  // saved at once
  ASSERT_TRUE(std::holds_alternative<Spinning>(app.phase));
  EXPECT_EQ(app.press.remaining, 1u);
  EXPECT_EQ(app.data.lists[0].per_press, 5u);
  EXPECT_TRUE(app.data.lists[0].whole_prize);

  ASSERT_TRUE(run_until([&] { return results(); }));
  ASSERT_EQ(app.data.records.size(), 4u);
  const DrawRecord& again = app.data.records[3];
  EXPECT_EQ(again.prize_id, 4u);
  EXPECT_EQ(again.prize_name, "頭獎");
  EXPECT_EQ(again.prize, "機車");
  std::set<std::string> seen;
  for (const DrawRecord& r : app.data.records) seen.insert(r.winner);
  EXPECT_EQ(seen.size(), 4u) << "the voided winner stays out of a no-repeat pot";
  EXPECT_NE(again.winner, replaced);
  // The press now holds only the replacement's index 3. The first rank shows no open place,
  // because the voided win was replaced.
  EXPECT_EQ(app.press.records, std::vector<std::size_t>{3});
  EXPECT_EQ(current_prize_status(app.data)->open, 0u);

  // Records cleared meanwhile: the redraw finds nothing to replace.
  app.data.records.clear();
  frame(std::get<ResultsShown>(app.phase).since + 1.0, StageClicks{false, OverlayAction::Redraw});
  EXPECT_TRUE(results());
}

TEST_F(Timeline, DrawAgainAndCloseMoveOnToTheNextOpenRank) {
  DrawList list = make_list(10, true, 1, {Prize{"頭獎", "", 1, 1}, Prize{"二獎", "", 2, 2}});
  use(list);
  press();
  ASSERT_TRUE(run_until([&] { return results(); }));
  frame(app.now + 1.0, StageClicks{false, OverlayAction::DrawAgain});
  // DrawAgain after the first rank's single place moves the cursor to the second rank, whose
  // prize_id is 2.
  EXPECT_EQ(app.data.lists[0].cursor, 1u);
  ASSERT_TRUE(std::holds_alternative<Spinning>(app.phase));
  EXPECT_EQ(app.press.prize_id, 2u);
  ASSERT_TRUE(run_until([&] { return results(); }));
  frame(app.now + 1.0, StageClicks{false, OverlayAction::Close});
  EXPECT_TRUE(std::holds_alternative<Idle>(app.phase));
  EXPECT_EQ(app.data.lists[0].cursor, 1u);  // still has a place
  EXPECT_TRUE(app.save.at);
}

TEST_F(Timeline, RecordOfADraw) {
  // A prize with an empty rank name, so the record's prize_name must come from prize_display_name,
  // and the prize text is trimmed.
  use(make_list(3, false, 1, {Prize{"", "  禮券 ", 9, 1}}));
  press();
  ASSERT_TRUE(run_until([&] { return results(); }));
  ASSERT_EQ(app.data.records.size(), 1u);
  const DrawRecord& r = app.data.records[0];
  EXPECT_EQ(r.time, "2024-03-05 07:08:09");
  EXPECT_EQ(r.list_name, "尾牙");
  EXPECT_EQ(r.list_id, 7u);
  EXPECT_EQ(r.prize_name, prize_display_name(app.data.lists[0].prizes, 0));
  EXPECT_EQ(r.prize, "禮券");
  EXPECT_EQ(r.prize_id, 9u);
  EXPECT_FALSE(r.voided);
  EXPECT_TRUE(r.in_round);
  EXPECT_EQ(log.count(SoundKind::Jackpot), 1u);  // a prize was drawn
}

TEST_F(Timeline, SingleDrawWithoutPrizeOrNoRepeatEndsWithTheWinSound) {
  use(make_list(3, false, 1));
  press();
  ASSERT_TRUE(run_until([&] { return results(); }));
  ASSERT_EQ(log.count(SoundKind::Win), 1u);
  EXPECT_EQ(log.count(SoundKind::Jackpot), 0u);
  for (const Sound& s : log.sounds)
    if (s.kind == SoundKind::Win) {
      // The win sound of a single plain draw plays at gain 0.9.
      EXPECT_FLOAT_EQ(s.gain, 0.9f);
    }
}

TEST_F(Timeline, FailedSaveDoesNotStopThePress) {
  use(make_list(10, false, 2));
  // Every replace_file call in the fake platform fails, so each save after a draw fails. The press
  // still runs to its results, and the notice starts with 存檔失敗（.
  fake->failing = {"replace_file"};
  press();
  ASSERT_TRUE(run_until([&] { return results(); }));
  EXPECT_EQ(app.data.records.size(), 2u);
  ASSERT_TRUE(app.notice.text);
  EXPECT_EQ(app.notice.text->rfind("存檔失敗（", 0), 0u);
}

TEST_F(Timeline, CardBetweenDrawsShowsTheLastWinnerOfAnUnrushedWheelPause) {
  use(make_list(10, false, 3));
  press();
  ASSERT_TRUE(run_until([&] { return std::holds_alternative<Waiting>(app.phase); }));
  // The card shows the last record of the press only in an unrushed wheel pause. Rush, machine
  // mode, a spinning phase or a record index out of range each give nothing.
  EXPECT_EQ(between_draws_winner(app), app.data.records[app.press.records.back()].winner);
  app.press.rush = true;
  EXPECT_FALSE(between_draws_winner(app));
  app.press.rush = false;
  app.data.lists[0].mode = ListMode::Machine;
  EXPECT_FALSE(between_draws_winner(app));
  app.data.lists[0].mode = ListMode::Wheel;
  app.phase = Spinning{};
  EXPECT_FALSE(between_draws_winner(app));
  app.phase = Waiting{};
  app.data.records.clear();  // the press's index no longer points at a record
  EXPECT_FALSE(between_draws_winner(app));
}

// One name of weight 1 among 119 of weight 9,999, drawn with landing points
// across its cell: the blink lights its own cell, and the pointer stands in it.
TEST_F(Timeline, ANarrowWinnersCellLightsUpAndHoldsThePointer) {
  DrawList list = make_list(0, false, 1);
  // Next to last on the wheel, where the landing's rounding used to miss it.
  for (int i = 1; i <= 118; ++i) list.text += "常客" + std::to_string(i) + "*9999\n";
  list.text += "稀客*1\n常客119*9999\n";
  // The ticket count over all names: 119 heavy names plus the one name of weight 1.
  constexpr std::uint64_t total = 119u * 9999u + 1u;
  for (int k = 0; k < 120; ++k) {
    // The same random bytes for the choice and the landing: 118 × 9,999 past
    // a multiple of the ticket count picks the rare name's ticket, and the
    // top bits land in the last tenth of its cell, near its far edge.
    const std::uint64_t x =
        total * ((~std::uint64_t{0}) / total / 1200 * static_cast<unsigned>(1080 + k)) +
        118u * 9999u;
    std::string bytes;
    // x is written low byte first into the fake's random pattern.
    for (int b = 0; b < 8; ++b) bytes.push_back(static_cast<char>((x >> (8 * b)) & 0xff));
    fake->random_pattern = bytes;
    use(list);
    app.phase = Idle{};
    // A different start rotation for each landing, so the final rest position is reached from many
    // angles.
    app.wheel.rotation = 0.37 * k;
    press();
    ASSERT_TRUE(run_until([&] { return results(); }));
    SCOPED_TRACE(::testing::Message() << "landing " << k);
    ASSERT_EQ(app.data.records.back().winner, "稀客");
    ASSERT_TRUE(app.wheel.highlighted_cell);
    EXPECT_EQ(app.wheel.cells[*app.wheel.highlighted_cell].name, "稀客");
    // The wheel's final rotation puts the pointer in the same cell the blink lit.
    EXPECT_EQ(pointer_cell(app.wheel.cells, app.wheel.rotation), *app.wheel.highlighted_cell);
  }
}

// ---- sounds of a show ----
TEST_F(Timeline, TicksAtMostOnceAFrameAndNeverWithin45ms) {
  use(make_list(120, false, 1));
  press();
  ASSERT_TRUE(run_until([&] { return results(); }));
  std::vector<double> ticks;
  for (const Sound& s : log.sounds)
    if (s.kind == SoundKind::Tick) ticks.push_back(s.at);
  ASSERT_GT(ticks.size(), 10u);
  // Consecutive ticks are strictly more than 45 ms apart, and last_tick_at matches the clock of
  // the last tick played.
  for (std::size_t i = 1; i < ticks.size(); ++i) EXPECT_GT(ticks[i] - ticks[i - 1], 0.045);
  EXPECT_EQ(app.wheel.last_tick_at, ticks.back());

  // Slow frames pass many cells each: still one tick a frame.
  use(make_list(120, false, 1));
  app.phase = Idle{};
  log.sounds.clear();
  press();
  const double started = app.now;
  while (!results()) frame(app.now + 0.1);
  std::map<double, int> per_frame;
  for (const Sound& s : log.sounds)
    if (s.kind == SoundKind::Tick) ++per_frame[s.at];
  EXPECT_GT(per_frame.size(), 20u);
  for (const auto& [at, n] : per_frame) EXPECT_EQ(n, 1) << at - started;
}

TEST_F(Timeline, MachineShowLetsTheWinnersBallOutAt68Percent) {
  use(make_list(10, false, 1, {}, ListMode::Machine));
  // One ball per name before any press.
  ASSERT_EQ(app.machine.sim.balls.size(), 10u);
  press();
  const auto& s = std::get<Spinning>(app.phase);
  const double started = s.started, duration = s.duration;
  const std::string winner = s.winner;
  ASSERT_TRUE(run_until([&] { return std::get<Spinning>(app.phase).revealed; }));
  // The ball leaves on the first frame at or past 68 % of the duration. The frame before was still
  // below it.
  EXPECT_GE((app.now - started) / duration, 0.68);
  EXPECT_LT((app.now - kFrame - started) / duration, 0.68);
  EXPECT_EQ(app.machine.sim.balls.size(), 9u);
  EXPECT_EQ(std::count_if(app.machine.sim.balls.begin(), app.machine.sim.balls.end(),
                          [&](const MachineBall& b) { return b.name == winner; }),
            0);
  ASSERT_TRUE(run_until([&] { return results(); }));
  EXPECT_EQ(log.count(SoundKind::Pop), 1u);
  EXPECT_EQ(app.machine.winner, winner);
  EXPECT_GT(log.count(SoundKind::Ball), 0u);

  // Revealed early: the ball leaves and the show ends in the same frame.
  log.sounds.clear();
  // DrawAgain two seconds after the results starts the next show without a start press.
  frame(app.now + 2.0, StageClicks{false, OverlayAction::DrawAgain});
  ASSERT_TRUE(std::holds_alternative<Spinning>(app.phase));
  const std::size_t balls = app.machine.sim.balls.size();
  // 0.3 s in, well before 68 %. The press then reveals, and the ball and the pop come in that same
  // frame.
  frame(app.now + 0.3);
  press();
  EXPECT_TRUE(results());
  EXPECT_EQ(app.machine.sim.balls.size(), balls - 1);
  EXPECT_EQ(log.count(SoundKind::Pop), 1u);
}

}  // namespace
}  // namespace kv
