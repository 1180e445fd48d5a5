// playMusic on a machine whose clock runs the playback ticks: how long each call holds the game,
// what it sounds and when, settings kept between calls, the full queue and the reset.
#include "sound/music_player.h"

#include <gtest/gtest.h>

#include <string>

#include "services/program_end.h"
#include "sound/cues.h"
#include "sound_machine.h"

namespace sound {
namespace {

using testkit::SoundMachine;

// Every logged segment begins in the tick the one before it ends: one unbroken run of sound.
bool joinsWithoutABreak(const std::vector<TimedSegment>& log) {
  for (std::size_t i = 1; i < log.size(); ++i) {
    if (log[i].startTick != log[i - 1].startTick + log[i - 1].segment.ticks) return false;
  }
  return true;
}

TEST(MusicPlayer, TheTempoCueSoundsNothingAndReturnsAtOnce) {
  SoundMachine m;
  EXPECT_EQ(m.play(cueTempo), 0);
  EXPECT_EQ(m.clock.nowNs(), services::cost::kStepNs);  // the call's own step and nothing more
  EXPECT_EQ(m.queue.size(), 0u);
  m.runTicks(10);
  EXPECT_TRUE(m.host.log.empty());
  EXPECT_EQ(m.music.settings().tempo, 255);
  EXPECT_EQ(m.music.settings().defaultLength, 64);
}

TEST(MusicPlayer, EachCueFromSilenceHoldsUntilItsLastNoteAndSoundsSixTicksANote) {
  struct Case {
    std::string_view cue;
    std::size_t notes;
    std::int64_t heldTicks, soundTicks;
  };
  const Case cases[] = {
      {cueImpactTick, 5, 24, 30}, {cueIntercept, 25, 144, 150}, {cueSweep, 28, 162, 168},
      {cueScaleUp, 35, 204, 210}, {cueScaleDown, 35, 204, 210}, {"O1c", 1, 0, 6},
      {"O1cd", 2, 6, 12},
  };
  for (const Case& c : cases) {
    SoundMachine m;
    m.play(cueTempo);
    const std::int64_t calledAt = m.host.lastTick;
    EXPECT_EQ(m.play(c.cue), c.heldTicks) << c.cue;
    // The first note begins at the first tick after the call; the last one is still to come.
    EXPECT_EQ(m.playback.notesNotBegun(), 1u) << c.cue;
    m.runUntilIdle();
    const auto notes = m.notes();
    ASSERT_EQ(notes.size(), c.notes) << c.cue;
    EXPECT_EQ(notes.front().startTick, calledAt + 1) << c.cue;
    EXPECT_EQ(m.soundEndTick() - notes.front().startTick, c.soundTicks) << c.cue;
    EXPECT_EQ(notes.size(), m.host.log.size()) << c.cue << ": no gaps or rests";
    EXPECT_TRUE(joinsWithoutABreak(m.host.log)) << c.cue;
  }
}

TEST(MusicPlayer, AOneNoteStringReturnsBeforeTheNoteBegins) {
  SoundMachine m;
  m.play(cueTempo);
  EXPECT_EQ(m.play("O3c"), 0);
  EXPECT_TRUE(m.host.log.empty());
  m.runTicks(1);
  ASSERT_EQ(m.host.log.size(), 1u);
  EXPECT_EQ(m.host.log[0].segment.frequencyHz, 523);
}

TEST(MusicPlayer, TheAlarmIsOneUnbrokenRunOf1260TicksOfWhichTheGameWaits1254) {
  SoundMachine m;
  m.play(cueTempo);
  std::int64_t waited = 0;
  for (int i = 0; i < 3; ++i)
    waited += m.play(cueScaleUp) + m.play(cueScaleDown);
  EXPECT_EQ(waited, 1254);
  m.runUntilIdle();
  EXPECT_EQ(m.notes().size(), 210u);
  EXPECT_TRUE(joinsWithoutABreak(m.host.log));
  EXPECT_EQ(m.soundEndTick() - m.host.log.front().startTick, 1260);
}

TEST(MusicPlayer, ACallWhileTheLastNoteSoundsContinuesItWithoutABreak) {
  for (std::int64_t ticksLater : {0, 1, 3, 6}) {
    SoundMachine m;
    m.play(cueTempo);
    m.play(cueImpactTick);
    const std::int64_t returnedAt = m.host.lastTick;
    m.runTicks(ticksLater);
    m.play(cueImpactTick);
    m.runUntilIdle();
    const auto notes = m.notes();
    ASSERT_EQ(notes.size(), 10u);
    EXPECT_EQ(notes[4].startTick, returnedAt + 1) << ticksLater;
    EXPECT_EQ(notes[5].startTick, notes[4].startTick + 6) << ticksLater;
    EXPECT_TRUE(joinsWithoutABreak(m.host.log)) << ticksLater;
  }
  // Once the last note has ended and playback is idle, the next string starts a tick after its
  // call.
  SoundMachine m;
  m.play(cueTempo);
  m.play(cueImpactTick);
  m.runTicks(7);
  EXPECT_FALSE(m.playback.playing());
  const std::int64_t calledAt = m.host.lastTick;
  m.play(cueImpactTick);
  m.runUntilIdle();
  EXPECT_EQ(m.notes()[5].startTick, calledAt + 1);
}

TEST(MusicPlayer, PitchesOfTheCues) {
  SoundMachine m;
  m.play(cueTempo);
  m.play(cueScaleUp);
  m.play(cueImpactTick);
  m.play(cueSweep);
  m.runUntilIdle();
  const auto heard = m.noteFrequencies();
  ASSERT_EQ(heard.size(), 35u + 5u + 28u);
  // The alarm climbs A, B, then drops to C: 220, 247, 131 Hz.
  EXPECT_EQ((std::vector<int>(heard.begin(), heard.begin() + 7)),
            (std::vector<int>{220, 247, 131, 147, 165, 175, 196}));
  EXPECT_EQ(heard[34], 3136);  // octave 5's G
  EXPECT_EQ((std::vector<int>(heard.begin() + 35, heard.begin() + 40)),
            (std::vector<int>{196, 175, 165, 147, 131}));
  // The sweep runs down octaves 5, 3, 2 and 1: no note of octave 4.
  const std::vector<int> sweep(heard.begin() + 40, heard.end());
  EXPECT_EQ((std::vector<int>(sweep.begin(), sweep.begin() + 7)),
            (std::vector<int>{3136, 2794, 2637, 2350, 2093, 3951, 3520}));
  EXPECT_EQ((std::vector<int>(sweep.begin() + 7, sweep.begin() + 9)), (std::vector<int>{784, 699}));
  for (int hz : {1047, 1175, 1319, 1397, 1568, 1760, 1976}) {
    EXPECT_EQ(std::count(sweep.begin(), sweep.end(), hz), 0) << hz;
  }
  EXPECT_EQ(sweep.back(), 220);
}

TEST(MusicPlayer, TheInterceptCuePlaysInTheOctaveThePreviousStringLeft) {
  const std::vector<int> afterOctave1 = {131, 165, 196, 175, 165, 175, 147, 165};
  SoundMachine m;
  m.play(cueTempo);
  m.play(cueSweep);
  m.play(cueIntercept);
  m.runUntilIdle();
  const auto heard = m.noteFrequencies();
  ASSERT_EQ(heard.size(), 28u + 25u);
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ((std::vector<int>(heard.begin() + 28 + 8 * round, heard.begin() + 36 + 8 * round)),
              afterOctave1);
  }
  EXPECT_EQ(heard.back(), 131);

  SoundMachine high;
  high.play(cueTempo);
  high.play("O5g");
  high.play(cueIntercept);
  high.runUntilIdle();
  EXPECT_EQ(high.noteFrequencies()[1], 2093);
}

TEST(MusicPlayer, ANoteAtTheDefaultsSounds262TicksWithA37TickGap) {
  SoundMachine m;
  EXPECT_EQ(m.play("C"), 0);  // one note: the call does not wait for it
  m.runUntilIdle();
  ASSERT_EQ(m.host.log.size(), 2u);
  EXPECT_EQ(m.host.log[0].segment, (ToneSegment{ToneSegment::Kind::note, 262, 1047}));
  EXPECT_EQ(m.host.log[1].segment, (ToneSegment{ToneSegment::Kind::gap, 37, 0}));
  EXPECT_TRUE(joinsWithoutABreak(m.host.log));
  // 299 ticks: 513.2 ms.
  EXPECT_EQ((services::tickStartNs(299) + 50'000) / 100'000, 5132);
}

TEST(MusicPlayer, TheWaitCountsNotesAndRestsButNotGaps) {
  // Note, gap, note, gap, rest: once the second note has begun only the rest is a note not yet
  // begun, so the call returns in the second note's final tick, its gap still to come.
  SoundMachine m;
  EXPECT_EQ(m.play("CCP4"), 299 + 262);
  EXPECT_EQ(m.playback.notesNotBegun(), 1u);
  EXPECT_EQ(m.playback.ticksLeft(), 1);
  EXPECT_EQ(m.playback.frequencyHz(), 1047);
  m.runUntilIdle();
  ASSERT_EQ(m.host.log.size(), 5u);
  EXPECT_EQ(m.host.log.back().segment, (ToneSegment{ToneSegment::Kind::rest, 300, 0}));
}

TEST(MusicPlayer, BackgroundStringsReturnOnceQueued) {
  SoundMachine m;
  EXPECT_EQ(m.play("T255L64MBO1cdefg"), 0);
  EXPECT_EQ(m.playback.notesNotBegun(), 5u);
  m.runUntilIdle();
  EXPECT_EQ(m.notes().size(), 5u);
  EXPECT_EQ(m.music.settings().mode, MusicSettings::Mode::background);
  EXPECT_EQ(m.play("MFcd"), 6);  // back to the foreground for this string and the next
}

TEST(MusicPlayer, AFullQueueIsWaitedOutAndNothingIsLost) {
  // 45 staccato notes make 90 segments: a sound of 4 ticks and a gap of 1 each.
  std::string tune = "T255L64MSO2";
  for (int i = 0; i < 45; ++i)
    tune += "cdefgab"[i % 7];
  {
    SoundMachine m;
    m.play("MB");
    m.play(tune);
    EXPECT_EQ(m.queue.size(), 38u);  // returned as soon as the last segment found room
    m.runUntilIdle();
    EXPECT_EQ(m.host.log.size(), 90u);
    EXPECT_TRUE(joinsWithoutABreak(m.host.log));
    const auto heard = m.noteFrequencies();
    ASSERT_EQ(heard.size(), 45u);
    EXPECT_EQ(heard[7], 262);
    EXPECT_EQ(heard[44], 330);  // the 45th note: e
  }
  {
    SoundMachine m;
    // In the foreground the call still returns in the next-to-last note's final sounding tick.
    EXPECT_EQ(m.play(tune), 43 * 5 + 4);
    m.runUntilIdle();
    EXPECT_EQ(m.host.log.size(), 90u);
    EXPECT_TRUE(joinsWithoutABreak(m.host.log));
  }
}

TEST(MusicPlayer, SettingsCarryFromOneStringToTheNext) {
  SoundMachine m;
  m.play("T255L64");
  EXPECT_EQ(m.play("O1gfedc"), 24);
  m.runUntilIdle();
  EXPECT_EQ(m.soundEndTick() - m.host.log.front().startTick, 30);
  m.play("O3 >");
  m.play("c");
  m.runUntilIdle();
  EXPECT_EQ(m.noteFrequencies().back(), 1047);
}

TEST(MusicPlayer, ABadStringStopsTheProgramKeepingWhatItSetBefore) {
  SoundMachine m;
  try {
    m.play("T255 O2 X");
    FAIL() << "accepted";
  } catch (const services::ProgramEnd& end) {
    EXPECT_EQ(end.message, "Illegal function call");
  }
  EXPECT_EQ(m.music.settings().tempo, 255);
  EXPECT_EQ(m.music.settings().octave, 2);
}

TEST(MusicPlayer, ResetSilencesEverythingAndRestoresTheDefaults) {
  SoundMachine m;
  m.play("T200L8O6MLMB");
  m.play("cdefgab");
  m.runTicks(3);
  EXPECT_EQ(m.playback.frequencyHz(), 4186);
  m.music.reset();
  EXPECT_EQ(m.music.settings(), MusicSettings{});
  EXPECT_FALSE(m.playback.playing());
  EXPECT_FALSE(m.playback.stopPending());
  EXPECT_EQ(m.playback.frequencyHz(), 0);
  EXPECT_EQ(m.queue.size(), 0u);
  const std::size_t logged = m.host.log.size();
  m.runTicks(1000);
  EXPECT_EQ(m.host.log.size(), logged);  // nothing more sounds

  // When all is silent already, the reset costs no time.
  const services::EmulatedNs before = m.clock.nowNs();
  m.music.reset();
  EXPECT_EQ(m.clock.nowNs(), before);
  m.play("T255L64O1c");
  m.runUntilIdle();
  EXPECT_EQ(m.noteFrequencies().back(), 131);
}

}  // namespace
}  // namespace sound
