/*
 * Checks the sound service from single file bytes up to sources in scene files. The fixture gives
 * each test a folder of its own with two silent clips, an engine whose frames last a fixed 1/20 s,
 * and an Audio service without a device, so playback can be counted in frames. Tests of the device
 * build a further Audio on the same clock and folder, after an EnvGuard has chosen the SDL driver,
 * and wait in real time instead. wavBytes() writes the odd and broken WAV files, and log lines are
 * checked wherever a failure is reported but playback goes on silently.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/audio/audio.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/ogg.h"
#include "platform/audio/wav.h"
#include "platform/data/scene_files.h"
#include "platform/log/log.h"
#include "platform/platform.h"
#include "platform/scene/engine.h"

namespace fs = std::filesystem;
using engine::Audio;
using engine::AudioConfig;
using engine::AudioSource;
using engine::Engine;
using engine::Log;
using engine::PcmData;
using testing::HasSubstr;

namespace {

constexpr double kFrame = 0.05;  // every test frame lasts 1/20 s

// A WAV file described field by field, so tests can write the odd and the broken ones.
struct WavSpec {
  // In WAV files 1 means integer PCM and 3 means floating point. With some data added, the
  // defaults describe a good mono file, so a test changes just the field it is about.
  uint16_t format = 1;
  uint16_t channels = 1;
  uint32_t rate = 8000;
  uint16_t bits = 16;
  int blockAlign = -1;  // -1: channels × bytes per sample
  bool extensible = false;
  bool dataBeforeFormat = false;
  std::vector<uint8_t> oddChunk;  // a "LIST" chunk put before the data, unpadded size
  std::vector<uint8_t> data;
  long long claimedDataSize = -1;  // -1: the real size
};

// Low byte first, as WAV wants it, whatever the machine's own order: 0x1234 becomes 34 12. Bits
// above the sixteenth are dropped.
void put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(x & 0xFF);
  v.push_back((x >> 8) & 0xFF);
}
void put32(std::vector<uint8_t>& v, uint32_t x) {
  put16(v, x & 0xFFFF);
  put16(v, x >> 16);
}
// Copies exactly four characters and no terminator, so a shorter id needs its space, as in "fmt ".
void tag(std::vector<uint8_t>& v, const char* t) { v.insert(v.end(), t, t + 4); }

// The chunks are gathered in body first, because the RIFF header in front of them states their
// total size.
std::vector<uint8_t> wavBytes(const WavSpec& w) {
  std::vector<uint8_t> fmt, body;
  // 16-bit stereo gives 2 × 2 = 4. Sample sizes below 8 bits give 0 by this rule, which is why the
  // ADPCM case states its own block size.
  const uint16_t align = w.blockAlign >= 0 ? w.blockAlign : w.channels * (w.bits / 8);
  // 0xFFFE marks the extensible form, in which the real encoding moves to the sub-format further
  // down.
  put16(fmt, w.extensible ? 0xFFFE : w.format);
  put16(fmt, w.channels);
  put32(fmt, w.rate);
  put32(fmt, w.rate * align);
  put16(fmt, align);
  put16(fmt, w.bits);
  if (w.extensible) {
    // The length of the extension that follows: 2 bytes of valid bits, 4 of channel mask and 16 of
    // sub-format make 22.
    put16(fmt, 22);
    put16(fmt, w.bits);
    put32(fmt, 0);
    put16(fmt, w.format);  // sub-format GUID: format code, then the fixed tail
    const uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    fmt.insert(fmt.end(), tail, tail + 14);
  }
  // A claimed size replaces the number in the header but not the bytes written, which is how a
  // chunk can promise more than the file holds.
  auto chunk = [&](const char* id, const std::vector<uint8_t>& bytes, long long claimed = -1) {
    tag(body, id);
    put32(body, claimed >= 0 ? static_cast<uint32_t>(claimed) : static_cast<uint32_t>(bytes.size()));
    body.insert(body.end(), bytes.begin(), bytes.end());
    // Chunks start at even offsets. The pad byte is not counted in the size: 3 bytes are written
    // as size 3 and take up 4.
    if (bytes.size() % 2) body.push_back(0);
  };
  if (!w.dataBeforeFormat) chunk("fmt ", fmt);
  if (!w.oddChunk.empty()) chunk("LIST", w.oddChunk);
  chunk("data", w.data, w.claimedDataSize);
  if (w.dataBeforeFormat) chunk("fmt ", fmt);
  std::vector<uint8_t> out;
  tag(out, "RIFF");
  // Counts "WAVE" and the chunks, but not the 8 bytes of "RIFF" and this number. It follows the
  // bytes really written, even when the data chunk claims another size.
  put32(out, static_cast<uint32_t>(4 + body.size()));
  tag(out, "WAVE");
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

PcmData silence(double seconds, int rate = 8000) {
  PcmData p;
  p.sampleRate = rate;
  // Rounded, not cut, since a product such as 0.02 × 44100 may fall a hair below 882. Half a
  // second at 8000 Hz is 4000 samples.
  p.samples.assign(static_cast<size_t>(std::lround(seconds * rate)), 0);
  return p;
}

// Sets an environment variable for the life of the guard.
struct EnvGuard {
  std::string name;
  std::string old;
  // Tells an unset variable from one set to an empty text, so the destructor can put back either
  // state.
  bool had;
  EnvGuard(const char* n, const char* value) : name(n), had(std::getenv(n) != nullptr) {
    // Copied into a string before setenv(), which may make the pointer from getenv() invalid.
    if (had) old = std::getenv(n);
    setenv(n, value, 1);
  }
  ~EnvGuard() {
    if (had) setenv(name.c_str(), old.c_str(), 1);
    else unsetenv(name.c_str());
  }
};

// All the words must stand in one line of the given level; words spread over several lines do not
// count.
bool logged(engine::LogLevel level, const std::vector<std::string>& words) {
  for (const auto& line : Log::lines()) {
    if (line.level != level) continue;
    bool all = true;
    for (const auto& w : words) all = all && line.text.find(w) != std::string::npos;
    if (all) return true;
  }
  return false;
}

struct AudioTest : ::testing::Test {
  fs::path dir;
  // The fixed clock moves by kFrame per frame however long the frame really takes, so positions
  // can be compared to within 1e-9.
  Engine eng{std::make_unique<engine::FixedClock>(kFrame)};
  Audio* audio = nullptr;

  AudioTest() {
    // Keeps expected warnings and errors off the console; the lines are still recorded for
    // logged(). The destructor turns the echo on again for later tests.
    Log::setEcho(false);
    Log::clear();
    // The test's name and the process id keep tests that run at the same time out of each other's
    // folders.
    dir = fs::temp_directory_path() /
          ("cupful-audio-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
           std::to_string(::getpid()));
    fs::create_directories(dir / "audio");
    writeClip("half", silence(0.5));     // 10 frames
    writeClip("second", silence(1.0));   // 20 frames
    audio = &eng.emplace<Audio>(eng.time(), AudioConfig{dir / "audio"});
  }
  ~AudioTest() override {
    Log::setEcho(true);
    fs::remove_all(dir);
  }

  // ASSERT needs a function that returns void, so the constructor could not use it directly and
  // calls this instead.
  void writeClip(const std::string& name, const PcmData& pcm) {
    std::string error;
    ASSERT_TRUE(engine::writeWavFile(dir / "audio" / (name + ".wav"), pcm, error)) << error;
  }
  // Writes the bytes unchecked, for files that writeWavFile() would not produce.
  void writeBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(dir / "audio" / (name + ".wav"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Adds a further object on each call. Its name "speaker" is what the log checks look for.
  AudioSource& source(const std::string& clip, bool loop = false) {
    auto& s = eng.scene().createObject("speaker").addComponent<AudioSource>();
    s.setClip(clip);
    s.setLoop(loop);
    return s;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) eng.frame();
  }
};

}  // namespace

// ---------------------------------------------------------------- playback on the frame clock

TEST_F(AudioTest, PlaysForTheClipLengthOfFrameTimeWhateverTheClockSpeed) {
  // Voices follow the unscaled frame clock, like a sound card: the clock speed factor (even 0,
  // a paused game) neither stretches nor freezes a playing sound.
  for (float scale : {1.0f, 0.0f, 3.0f}) {
    SCOPED_TRACE(scale);
    eng.time().setTimeScale(scale);
    // A new source for each speed; the one before has ended by then, so the count of playing
    // voices can come back to 0.
    AudioSource& s = source("half");
    EXPECT_DOUBLE_EQ(s.length(), 0.5);
    s.play();
    EXPECT_TRUE(s.isPlaying());
    EXPECT_EQ(s.time(), 0.0);
    // Nine frames are 0.45 s, still inside the clip. The tenth reaches 0.5 s, which ends the voice
    // and sets its position back to 0.
    frames(9);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 0.45, 1e-9);
    frames(1);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(s.time(), 0.0);
    EXPECT_EQ(audio->playingCount(), 0u);
  }
}

TEST_F(AudioTest, PlayAgainRestartsFromTheBeginning) {
  AudioSource& s = source("half");
  s.play();
  frames(6);
  s.play();
  EXPECT_EQ(s.time(), 0.0);
  EXPECT_EQ(audio->playingCount(), 1u);  // the first playback does not go on beside it
  frames(9);  // 15 frames after the first play: only a restarted sound is still going
  EXPECT_TRUE(s.isPlaying());
  frames(1);
  EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioTest, LoopKeepsPlayingAndWrapsItsPosition) {
  AudioSource& s = source("half", true);
  s.play();
  // 1.25 s of play: two full passes of 0.5 s and 0.25 s into the third.
  frames(25);
  EXPECT_TRUE(s.isPlaying());
  EXPECT_NEAR(s.time(), 0.25, 1e-9);
  s.stop();
  EXPECT_FALSE(s.isPlaying());
  EXPECT_EQ(audio->playingCount(), 0u);
}

TEST_F(AudioTest, PitchChangesSpeedAndIsLimited) {
  AudioSource& s = source("second");
  s.setPitch(2.0f);
  s.play();
  // 0.25 s of frame time at double speed covers 0.5 s of the clip, so the whole second is over
  // after ten frames, not twenty.
  frames(5);
  EXPECT_NEAR(s.time(), 0.5, 1e-9);  // twice as fast through the clip
  frames(5);
  EXPECT_FALSE(s.isPlaying());
  EXPECT_DOUBLE_EQ(s.length(), 1.0);  // the clip's length stays the clip's

  // The pitch is held between 0.5 and 2, and a value that is not a number falls back to normal
  // speed.
  struct Case {
    float in, out;
  } cases[] = {{0.1f, 0.5f}, {1.5f, 1.5f}, {9.0f, 2.0f}, {std::numeric_limits<float>::quiet_NaN(), 1.0f}};
  for (const Case& c : cases) {
    s.setPitch(c.in);
    EXPECT_EQ(s.pitch(), c.out) << c.in;
  }
}

TEST_F(AudioTest, EveryWayOfEndingStopsTheSound) {
  struct Case {
    const char* name;
    std::function<void(AudioSource&)> end;
  } cases[] = {
      {"stop", [](AudioSource& s) { s.stop(); }},
      {"disable", [](AudioSource& s) { s.setEnabled(false); }},
      {"deactivate", [](AudioSource& s) { s.gameObject().setActive(false); }},
      {"destroy", [this](AudioSource& s) { eng.destroy(s.gameObject()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Looped, so the sound cannot run out by itself and hide a way of ending that does nothing.
    AudioSource& s = source("second", true);
    // After the destroy case s refers to an object that is gone. The Ref can be tested for that,
    // so the check below goes through it.
    engine::Ref<AudioSource> ref(&s);
    s.play();
    frames(1);
    c.end(s);
    frames(1);
    if (ref) {
      EXPECT_FALSE(ref->isPlaying());
    }
    EXPECT_EQ(audio->playingCount(), 0u);
  }
}

TEST_F(AudioTest, VolumeIsLimitedAndPlayOnADisabledSourceDoesNothing) {
  AudioSource& s = source("half");
  // Held between 0 and 1. Not-a-number becomes silence here, whereas for the pitch it becomes the
  // normal value.
  struct Case {
    float in, out;
  } cases[] = {{-0.5f, 0}, {0, 0}, {0.3f, 0.3f}, {1, 1}, {7, 1}, {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const Case& c : cases) {
    s.setVolume(c.in);
    EXPECT_EQ(s.volume(), c.out) << c.in;
  }
  s.setEnabled(false);
  s.play();
  EXPECT_FALSE(s.isPlaying());
  EXPECT_TRUE(logged(engine::LogLevel::Warning, {"speaker", "disabled"}));
}

TEST_F(AudioTest, ChangingTheClipStopsPlaybackButSettingTheSameOneDoesNot) {
  AudioSource& s = source("half");
  s.play();
  s.setClip("half");
  EXPECT_TRUE(s.isPlaying());
  s.setClip("second");
  EXPECT_FALSE(s.isPlaying());
  EXPECT_DOUBLE_EQ(s.length(), 1.0);
  s.play();
  // 0.75 s is longer than "half" lasts, so a source still playing must have taken the new clip.
  frames(15);
  EXPECT_TRUE(s.isPlaying());
}

TEST_F(AudioTest, MissingClipIsLoggedAndTheSourceStaysSilent) {
  AudioSource& s = source("no_such_clip");
  EXPECT_TRUE(logged(engine::LogLevel::Error, {"speaker", "no_such_clip"}));
  // The source keeps the name it was given even though there is no data behind it.
  EXPECT_EQ(s.clip(), "no_such_clip");
  EXPECT_EQ(s.clipData(), nullptr);
  EXPECT_EQ(s.length(), 0.0);
  s.play();
  EXPECT_FALSE(s.isPlaying());
  EXPECT_EQ(audio->playingCount(), 0u);

  std::string error;
  // This path leads to a file that exists, so the refusal is about the form of the name and not
  // about a missing clip.
  EXPECT_EQ(audio->clip("../audio/half", &error), nullptr);  // names, never paths
  EXPECT_THAT(error, HasSubstr("plain name"));
}

// Stands outside the fixture because that one installs an Audio service. The echo therefore has to
// be switched off and on again here.
TEST(AudioSourceAlone, WithoutAnAudioServiceItSaysSoAndStaysSilent) {
  Log::setEcho(false);
  Log::clear();
  Engine bare{std::make_unique<engine::FixedClock>(kFrame)};
  auto& s = bare.scene().createObject("lonely").addComponent<AudioSource>();
  s.setClip("half");
  s.play();
  EXPECT_FALSE(s.isPlaying());
  EXPECT_TRUE(logged(engine::LogLevel::Error, {"lonely", "no Audio service"}));
  Log::setEcho(true);
}

// ---------------------------------------------------------------- WAV files

TEST_F(AudioTest, CorruptOrUnsupportedWavFilesAreRefused) {
  const std::vector<uint8_t> samples(200, 0);
  // Starts from a good file with 100 frames and lets the case spoil one thing, so the message can
  // be tied to that fault.
  auto spec = [&](std::function<void(WavSpec&)> edit) {
    WavSpec w;
    w.data = samples;
    edit(w);
    return wavBytes(w);
  };
  std::vector<uint8_t> truncated = spec([](WavSpec&) {});
  // The header goes on claiming 200 bytes of data while 150 are left.
  truncated.resize(truncated.size() - 50);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* says;
  } cases[] = {
      {"empty", {}, "not a WAV"},
      {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'}, "not a WAV"},
      {"truncated", truncated, "truncated"},
      {"no_samples", spec([](WavSpec& w) { w.data.clear(); }), "no samples"},
      {"adpcm", spec([](WavSpec& w) { w.format = 2; w.bits = 4; w.blockAlign = 256; }), "encoding 2"},
      {"six_channels", spec([](WavSpec& w) { w.channels = 6; }), "6 channels"},
      {"rate_zero", spec([](WavSpec& w) { w.rate = 0; }), "sample rate"},
      {"odd_block", spec([](WavSpec& w) { w.blockAlign = 3; }), "block size"},
      {"data_first", spec([](WavSpec& w) { w.dataBeforeFormat = true; }), "before the format"},
      {"huge_claim", spec([](WavSpec& w) { w.claimedDataSize = 0x7FFFFFF0; }), "truncated"},
      {"long_chunk_truncated", [&] {  // the headers reach past the first read of the file
         auto b = spec([](WavSpec& w) { w.oddChunk.assign(6000, 7); });
         b.resize(b.size() - 50);
         return b;
       }(), "truncated"},
  };
  // Each file goes through both ways of reading, the headers alone and the whole file. They must
  // refuse it in the same words, apart from the prefix that names the clip.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes(c.name, c.bytes);
    std::string error;
    EXPECT_EQ(audio->clip(c.name, &error), nullptr);
    EXPECT_THAT(error, HasSubstr(c.says));
    EXPECT_THAT(error, HasSubstr(std::string(c.name) + ".wav"));
    // A clip is checked from the file's headers only; reading the whole file says the same.
    PcmData pcm;
    std::string whole;
    EXPECT_FALSE(engine::readWavFile(dir / "audio" / (std::string(c.name) + ".wav"), pcm, whole));
    EXPECT_EQ(error, "audio clip '" + std::string(c.name) + "': " + whole);
  }
  // Through a source: logged as an error naming the object and the file.
  source("truncated");
  // Uses the file the "truncated" case wrote in the loop above.
  EXPECT_TRUE(logged(engine::LogLevel::Error, {"speaker", "truncated.wav", "truncated"}));
}

TEST_F(AudioTest, AClipOfAFileIsMeasuredFromItsHeadersAndReadOnFirstUse) {
  PcmData ramp;
  ramp.sampleRate = 11025;
  ramp.channels = 2;
  // The values climb from -15000 to 14995, inside the 16-bit range, and no two are the same.
  // Reading from a wrong offset or swapping the channels would show.
  for (int i = 0; i < 2 * 3000; ++i) ramp.samples.push_back(static_cast<int16_t>(i * 5 - 15000));
  // Samples after a chunk longer than the first read of the file.
  WavSpec w;
  w.rate = 11025;
  w.channels = 2;
  // An odd length, so a pad byte has to be skipped as well to find the data.
  w.oddChunk.assign(6001, 1);
  w.data = engine::encodeWav(ramp);
  // Drops the 44 header bytes encodeWav() puts in front and keeps the bare samples, which
  // wavBytes() then wraps anew behind the long chunk.
  w.data.erase(w.data.begin(), w.data.begin() + 44);
  writeBytes("ramp", wavBytes(w));
  writeClip("changing", silence(0.5));

  const engine::AudioClip* clip = audio->clip("ramp");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->frames(), 3000u);
  EXPECT_EQ(clip->channels(), 2);
  EXPECT_EQ(clip->sampleRate(), 11025);
  EXPECT_DOUBLE_EQ(clip->length(), 3000.0 / 11025);
  // The first call for the samples, and thus the point at which the file is read beyond its
  // headers.
  EXPECT_EQ(clip->pcm().samples, ramp.samples);

  // A file that changes between the clip's making and its first use is said once and plays
  // silently on a device.
  const engine::AudioClip* changing = audio->clip("changing");
  ASSERT_NE(changing, nullptr);
  // Half as long as when the clip was made, so the file no longer agrees with what its headers
  // said then.
  writeClip("changing", silence(0.25));
  // Asked for twice so that the count below can show the error is logged once, not on each use.
  EXPECT_TRUE(changing->pcm().samples.empty());
  EXPECT_TRUE(changing->pcm().samples.empty());
  EXPECT_TRUE(logged(engine::LogLevel::Error, {"changing", "changed since it was loaded"}));
  EXPECT_EQ(std::count_if(Log::lines().begin(), Log::lines().end(),
                          [](const auto& l) { return l.text.find("changed since") != std::string::npos; }),
            1);
  // The length stays as first measured, so the time a voice takes does not change under it.
  EXPECT_DOUBLE_EQ(changing->length(), 0.5);

  // Declared before the device, so the driver is put back after the device has closed. SDL's
  // "dummy" driver takes the sound at normal speed without needing hardware.
  EnvGuard driver("SDL_AUDIODRIVER", "dummy");
  Audio device(eng.time(), AudioConfig{dir / "audio", true});
  ASSERT_TRUE(device.hasDevice());
  const engine::AudioClip* gone = device.clip("ramp");
  ASSERT_NE(gone, nullptr);
  // Removed after this service made its clip but before its first use. play() then finds no
  // samples, and the voice goes on without sound.
  fs::remove(dir / "audio" / "ramp.wav");
  const engine::VoiceId v = device.play(*gone, 1.0f, false);
  EXPECT_TRUE(device.isPlaying(v));  // on the frame clock, silently
  EXPECT_TRUE(logged(engine::LogLevel::Error, {"ramp", "plays silently"}));
}

// ---------------------------------------------------------------- clips whose files come later

// tests/audio/tone.ogg: 0.3 s of a 440 Hz tone, 11025 Hz mono (3307 frames), encoded by oggenc.
TEST_F(AudioTest, ALaterClipHasItsLengthAtOnceAndIsHeardWhenItsFileArrives) {
  const fs::path tone = fs::path(CUPFUL_TEST_DIR) / "audio" / "tone.ogg";
  // The temporary stream is closed at the end of this statement, so the list is complete on disk
  // before a clip is asked for.
  std::ofstream(dir / "audio" / "later.json") << R"({
    "song": {"file": "song.ogg", "rate": 11025, "channels": 1, "frames": 3307},
    "broken": {"file": "broken.ogg", "rate": 11025, "channels": 1, "frames": 3307},
    "outside": {"file": "../song.ogg", "rate": 11025, "channels": 1, "frames": 3307},
    "norate": {"file": "x.ogg", "channels": 1, "frames": 3307},
    "stereo3": {"file": "x.ogg", "rate": 11025, "channels": 3, "frames": 3307},
    "empty": {"file": "x.ogg", "rate": 11025, "channels": 1, "frames": 0}
  })";
  // Each entry breaks one rule: a path out of the folder, no rate, three channels, no frames. The
  // error names the list, as that is where the mistake is.
  for (const char* bad : {"outside", "norate", "stereo3", "empty"}) {
    std::string error;
    EXPECT_EQ(audio->clip(bad, &error), nullptr) << bad;
    EXPECT_THAT(error, HasSubstr("later.json")) << bad;
  }
  std::string error;
  // A name the list does not have is reported as a missing WAV file.
  EXPECT_EQ(audio->clip("unlisted", &error), nullptr);
  EXPECT_THAT(error, HasSubstr("unlisted.wav"));

  EnvGuard driver("SDL_AUDIODRIVER", "dummy");
  Audio device(eng.time(), AudioConfig{dir / "audio", true});
  ASSERT_TRUE(device.hasDevice());
  const engine::AudioClip* song = device.clip("song");
  ASSERT_NE(song, nullptr);
  // Taken from the listed numbers, about 0.3 s, as there is no file to measure yet.
  EXPECT_DOUBLE_EQ(song->length(), 3307.0 / 11025);
  EXPECT_FALSE(song->arrived());
  EXPECT_TRUE(song->pcm().samples.empty());
  const engine::VoiceId v = device.play(*song, 1.0f, false);
  device.clipArrived("song");  // said too early: nothing is there yet
  EXPECT_TRUE(device.isPlaying(v));

  // The file arrives: the voice goes to the device, which ends it after the tone while the
  // frame clock, which has not moved, would still have it playing.
  fs::copy_file(tone, dir / "audio" / "song.ogg");
  device.clipArrived("song");
  ASSERT_TRUE(song->arrived());
  EXPECT_EQ(song->pcm().frames(), 3307u);
  EXPECT_EQ(song->pcm().channels, 1);
  // A loud peak shows that the tone was really decoded; silence of the right length would pass the
  // two checks above.
  EXPECT_GT(*std::max_element(song->pcm().samples.begin(), song->pcm().samples.end()), 8000);
  bool ended = false;
  // Up to 2 s of real time for a tone of 0.3 s, which leaves room for a slow machine. The loop
  // stops as soon as the voice has ended.
  for (int i = 0; i < 100 && !ended; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ended = !device.isPlaying(v);
  }
  EXPECT_TRUE(ended);

  // A file that is not Ogg Vorbis is said once and plays silently.
  std::ofstream(dir / "audio" / "broken.ogg") << "not a song";
  const engine::AudioClip* broken = device.clip("broken");
  ASSERT_NE(broken, nullptr);
  device.clipArrived("broken");
  EXPECT_TRUE(broken->pcm().samples.empty());
  EXPECT_TRUE(logged(engine::LogLevel::Error, {"broken", "plays silently"}));
}

TEST(Ogg, DecodesWhatTheEncoderWroteAndRefusesTheRest) {
  std::ifstream in(fs::path(CUPFUL_TEST_DIR) / "audio" / "tone.ogg", std::ios::binary);
  // Stream buffer iterators take the bytes as they are, where formatted reading would skip those
  // that look like white space.
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  PcmData pcm;
  std::string error;
  ASSERT_TRUE(engine::decodeOgg(bytes.data(), bytes.size(), pcm, error)) << error;
  EXPECT_EQ(pcm.sampleRate, 11025);
  EXPECT_EQ(pcm.frames(), 3307u);
  // Nothing, the first header alone, or not a stream at all: refused, `out` left alone.
  const std::vector<uint8_t> riff{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  for (auto [data, keep] : {std::pair{bytes.data(), size_t{0}}, std::pair{bytes.data(), size_t{40}},
                            std::pair{riff.data(), riff.size()}}) {
    PcmData untouched;
    // Marks the output, so a decoder that clears or partly fills it before failing is caught.
    untouched.samples = {1, 2, 3};
    std::string why;
    EXPECT_FALSE(engine::decodeOgg(data, keep, untouched, why)) << keep;
    EXPECT_FALSE(why.empty()) << keep;
    EXPECT_EQ(untouched.samples, (std::vector<int16_t>{1, 2, 3})) << keep;
  }
}

TEST(Wav, ReadsTheUsualPcmEncodingsToSixteenBits) {
  // Two frames per file: +full scale then −half scale (left), silence (right when stereo).
  auto le = [](std::initializer_list<int> bytes) { return std::vector<uint8_t>(bytes.begin(), bytes.end()); };
  auto f32 = [](float a, float b) {
    std::vector<uint8_t> v(8);
    std::memcpy(v.data(), &a, 4);
    std::memcpy(v.data() + 4, &b, 4);
    return v;
  };
  // Expected values by encoding: 8-bit samples are centred on 128, so 255 gives 127 × 256 and 64
  // gives -64 × 256. 24 and 32 bits keep their top 16, so 0x7FFFFF gives 32767. Floats are scaled
  // from ±1, with 3.0 limited to full scale and not-a-number turned into 0.
  struct Case {
    const char* name;
    uint16_t format, bits, channels;
    bool extensible;
    std::vector<uint8_t> data;
    int16_t first, second;
  } cases[] = {
      {"u8", 1, 8, 1, false, le({255, 64}), 127 * 256, -64 * 256},
      {"s16", 1, 16, 1, false, le({0xFF, 0x7F, 0x00, 0xC0}), 32767, -16384},
      {"s24", 1, 24, 1, false, le({0xFF, 0xFF, 0x7F, 0x00, 0x00, 0xC0}), 32767, -16384},
      {"s32", 1, 32, 1, false, le({0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0xC0}), 32767, -16384},
      {"f32", 3, 32, 1, false, f32(1.0f, -0.5f), 32767, -16384},
      {"f32_clipped", 3, 32, 1, false, f32(3.0f, std::numeric_limits<float>::quiet_NaN()), 32767, 0},
      {"s16_stereo", 1, 16, 2, false, le({0xFF, 0x7F, 0, 0, 0x00, 0xC0, 0, 0}), 32767, -16384},
      {"s16_extensible", 1, 16, 1, true, le({0xFF, 0x7F, 0x00, 0xC0}), 32767, -16384},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WavSpec w;
    w.format = c.format;
    w.bits = c.bits;
    w.channels = c.channels;
    w.extensible = c.extensible;
    w.rate = 22050;
    w.oddChunk = {'x', 'y', 'z'};  // an odd-sized chunk before the data: its pad byte is skipped
    w.data = c.data;
    const auto bytes = wavBytes(w);
    PcmData pcm;
    std::string error;
    ASSERT_TRUE(engine::decodeWav(bytes.data(), bytes.size(), pcm, error)) << error;
    EXPECT_EQ(pcm.sampleRate, 22050);
    EXPECT_EQ(pcm.channels, c.channels);
    ASSERT_EQ(pcm.frames(), 2u);
    EXPECT_EQ(pcm.samples[0], c.first);
    // Samples of the channels alternate, so the left one of the second frame is at index 1 in mono
    // and 2 in stereo.
    EXPECT_EQ(pcm.samples[c.channels], c.second);
  }
}

TEST(Wav, WrittenFilesReadBackTheSame) {
  PcmData pcm;
  pcm.sampleRate = 44100;
  pcm.channels = 2;
  // Both ends of the 16-bit range are included, where a scaling or sign mistake would show first.
  pcm.samples = {0, -1, 32767, -32768, 1234, -4321, 7, 8, 9, 10, 11};  // odd count: last half-frame dropped
  const auto bytes = engine::encodeWav(pcm);
  PcmData back;
  std::string error;
  ASSERT_TRUE(engine::decodeWav(bytes.data(), bytes.size(), back, error)) << error;
  EXPECT_EQ(back.sampleRate, 44100);
  EXPECT_EQ(back.channels, 2);
  // Eleven samples make five stereo frames and a half, so ten are expected back.
  pcm.samples.pop_back();
  EXPECT_EQ(back.samples, pcm.samples);
}

TEST(AudioAssets, EveryGeneratedClipLoadsWithItsIntendedShape) {
  Engine eng;
  // Reads the shipped folder and asks for no device, so it also runs on a machine without sound.
  Audio audio(eng.time(), AudioConfig{fs::path(CUPFUL_ASSET_DIR) / "audio"});
  struct Case {
    const char* name;
    double minSeconds, maxSeconds;
    int rate;
  } cases[] = {
      {"throw", 0.15, 0.35, 44100},    {"press", 0.03, 0.1, 44100},     {"win", 0.7, 1.3, 44100},
      {"lose", 0.5, 1.1, 44100},       {"cup_enter", 0.08, 0.3, 44100}, {"tick", 0.04, 0.15, 44100},
      {"music_1", 30, 45, 22050},      {"music_2", 30, 45, 22050},      {"music_3", 30, 45, 22050},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const engine::AudioClip* clip = audio.clip(c.name, &error);
    ASSERT_NE(clip, nullptr) << error;
    EXPECT_GE(clip->length(), c.minSeconds);
    EXPECT_LE(clip->length(), c.maxSeconds);
    EXPECT_EQ(clip->sampleRate(), c.rate);
    EXPECT_EQ(clip->channels(), 1);
    // Measured over all samples, because a clip of the right length and rate could still be silent
    // or driven to full scale.
    int peak = 0;
    for (int16_t v : clip->pcm().samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_GT(peak, 3000);   // audible
    EXPECT_LT(peak, 32000);  // not clipped
  }
}

TEST(AudioAssets, EveryClipIsPlayedByAScene) {
  // Each WAV file of assets/audio is named by an AudioSource or a song list of some scene or
  // template, and every name they use exists.
  std::set<std::string> files, named;
  for (const auto& e : fs::directory_iterator(fs::path(CUPFUL_ASSET_DIR) / "audio"))
    if (e.path().extension() == ".wav") files.insert(e.path().stem().string());
  // A std::function and not a plain lambda, since it calls itself by name for each nested value.
  std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& j) {
    if (j.is_object()) {
      if (j.value("type", "") == "AudioSource" && j.contains("clip")) named.insert(j["clip"].get<std::string>());
      if (j.value("type", "") == "RandomLoopedMusic")
        for (const auto& song : j["songs"]) named.insert(song.get<std::string>());
      // Goes on into each member of an object, including those just matched, so components at any
      // depth are reached.
      for (const auto& [k, v] : j.items()) walk(v);
    } else if (j.is_array()) {
      for (const auto& v : j) walk(v);
    }
  };
  // The last two parse arguments let a syntax error throw, which fails the test, and accept
  // comments in the files.
  for (const char* folder : {"scenes", "templates"})
    for (const auto& e : fs::directory_iterator(fs::path(CUPFUL_ASSET_DIR) / folder))
      walk(nlohmann::json::parse(std::ifstream(e.path()), nullptr, true, true));
  named.erase("");
  // Comparing the sets both ways finds a file that no scene plays as well as a name without a
  // file.
  EXPECT_EQ(files, named);
}

TEST_F(AudioTest, TheHistoryRecordsEveryPlaybackWithItsEnd) {
  AudioSource& once = source("half");
  AudioSource& looped = source("second", true);
  once.play();
  looped.play();
  frames(3);
  looped.stop();
  // 15 frames in all. "half" ran out at 0.5 s on the way, and its next playback starts at 0.75 s.
  frames(12);
  once.play();
  ASSERT_EQ(audio->history().size(), 3u);
  const auto& h = audio->history();
  EXPECT_EQ(h[0].clip, "half");
  EXPECT_DOUBLE_EQ(h[0].startedAt, 0);
  EXPECT_NEAR(h[0].endedAt, 0.5, 1e-9);  // its end, not the frame that noticed it
  EXPECT_EQ(h[1].clip, "second");
  EXPECT_NEAR(h[1].endedAt, 0.15, 1e-9);
  EXPECT_NEAR(h[2].startedAt, 0.75, 1e-9);
  // A negative end marks a playback that is still going.
  EXPECT_LT(h[2].endedAt, 0);  // still playing

  // As many new entries as the history holds push out the three from before, so the oldest left
  // started at 0.75 s. Each play() also ends the one before it, which leaves the last as the one
  // still open.
  for (size_t i = 0; i < Audio::kHistoryLimit; ++i) once.play();
  EXPECT_EQ(audio->history().size(), Audio::kHistoryLimit);  // the oldest are dropped
  EXPECT_NEAR(audio->history().front().startedAt, 0.75, 1e-9);
  EXPECT_LT(audio->history().back().endedAt, 0);
}

// ---------------------------------------------------------------- scene files

struct AudioSceneTest : AudioTest {
  std::shared_ptr<engine::SceneFileSource> files;
  // Runs after the base constructor, which has made the folder. The component types must be
  // registered before a scene file can name them.
  AudioSceneTest() {
    engine::registerPlatformComponents();
    fs::create_directories(dir / "scenes");
    files = std::make_shared<engine::SceneFileSource>(dir);
    eng.setSceneSource(files);
  }
  // Puts the component's text into a scene with one object and overwrites the file of the previous
  // call. The stream is a temporary and closes before the scene is loaded.
  bool load(const std::string& component, std::string* error = nullptr) {
    std::ofstream(dir / "scenes" / "S.json")
        << R"({"objects": [{"name": "music", "id": "m", "components": [)" + component + "]}]}";
    std::string err;
    const bool ok = eng.loadSceneNow("S", &err);
    // Copied on success too, so an older message does not stay in the caller's string.
    if (error) *error = err;
    return ok;
  }
};

TEST_F(AudioSceneTest, AuthoredSourcePlaysOnEveryEnableWithItsValues) {
  ASSERT_TRUE(load(R"({"type": "AudioSource", "clip": "half", "volume": 0.25, "loop": true,
                      "playOnAwake": true, "pitch": 1.5})"));
  auto* s = eng.scene().find<AudioSource>();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->clip(), "half");
  EXPECT_EQ(s->volume(), 0.25f);
  EXPECT_EQ(s->pitch(), 1.5f);
  EXPECT_TRUE(s->isPlaying());
  // Three frames are 0.15 s, which at a pitch of 1.5 is 0.225 s into the clip.
  frames(3);
  EXPECT_NEAR(s->time(), 0.225, 1e-9);
  // Disabling ends the voice, and playOnAwake starts a new one from the beginning when the source
  // is enabled again.
  s->setEnabled(false);
  s->setEnabled(true);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(s->time(), 0.0);
}

// Files are treated more strictly than calls: setVolume() and setPitch() pull a value into range,
// while the same value in a scene file stops the scene from loading.
TEST_F(AudioSceneTest, BadAuthoredValuesRefuseTheScene) {
  struct Case {
    const char* component;
    const char* says;
  } cases[] = {
      {R"({"type": "AudioSource", "volume": 1.5})", "volume"},
      {R"({"type": "AudioSource", "volume": "loud"})", "volume"},
      {R"({"type": "AudioSource", "pitch": 0.1})", "pitch"},
      {R"({"type": "AudioSource", "clip": "../secret"})", "plain name"},
      {R"({"type": "AudioSource", "clip": 3})", "clip"},
      {R"({"type": "AudioSource", "loop": 1})", "loop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.component);
    std::string error;
    EXPECT_FALSE(load(c.component, &error));
    EXPECT_THAT(error, HasSubstr(c.says));
    EXPECT_THAT(error, HasSubstr("AudioSource"));
  }
}

// ---------------------------------------------------------------- the sound device

TEST_F(AudioTest, SoundDeviceKeepsEachVoiceOnItsOwnChannel) {
  EnvGuard driver("SDL_AUDIODRIVER", "dummy");
  AudioConfig config{dir / "audio", true};
  config.voices = 2;  // fewer channels than voices: the mixer has to grow
  Audio device(eng.time(), config);
  ASSERT_TRUE(device.hasDevice());
  EXPECT_STREQ(device.backendName(), "sdl_mixer");
  const engine::AudioClip* loop = device.clip("second");
  ASSERT_NE(loop, nullptr);
  std::vector<engine::VoiceId> voices;
  // Looped, so none of the five ends by itself, and with the pitch alternating between 1.5 and 1.
  for (int i = 0; i < 5; ++i) voices.push_back(device.play(*loop, 0.5f, true, i % 2 ? 1.0f : 1.5f));
  device.stop(voices[0]);
  device.stop(voices[3]);
  voices.push_back(device.play(*loop, 1.0f, true));  // reuses a freed channel
  // This voice took over a channel from one of the stopped ones. Ending it must not touch the
  // voices 1, 2 and 4 that are left.
  device.stop(voices[5]);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Stopping one voice silenced no other: each had a channel of its own.
  for (size_t i : {1u, 2u, 4u}) EXPECT_TRUE(device.isPlaying(voices[i])) << i;
  EXPECT_EQ(device.playingCount(), 3u);

  // A short sound the device has finished playing reports so, even before the frame clock
  // gets there.
  device.addClip("blip", silence(0.02, 44100));
  // No engine frame runs from here on, so the frame clock cannot end the voice and the device has
  // to.
  const engine::VoiceId blip = device.play(*device.clip("blip"), 1.0f, false);
  bool ended = false;
  for (int i = 0; i < 100 && !ended; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ended = !device.isPlaying(blip);
  }
  EXPECT_TRUE(ended);
}

TEST_F(AudioTest, DeviceThatCannotOpenFallsBackToSilent) {
  {
    // The block ends this service and its guard before the next guard reads the variable, so the
    // wrong driver name is not what gets restored later.
    EnvGuard driver("SDL_AUDIODRIVER", "no_such_driver");
    Audio a(eng.time(), AudioConfig{dir / "audio", true});
    EXPECT_FALSE(a.hasDevice());
    EXPECT_STREQ(a.backendName(), "silent");
    EXPECT_TRUE(logged(engine::LogLevel::Warning, {"no sound device"}));
    const engine::VoiceId v = a.play(*a.clip("half"), 1.0f, false);
    EXPECT_TRUE(a.isPlaying(v));  // the state goes on without a device
  }
  EnvGuard driver("SDL_AUDIODRIVER", "dummy");
  // The first service keeps the mixer open while the second asks for it, so the second has to go
  // on without a device.
  Audio first(eng.time(), AudioConfig{dir / "audio", true});
  Audio second(eng.time(), AudioConfig{dir / "audio", true});
  EXPECT_TRUE(first.hasDevice());
  EXPECT_FALSE(second.hasDevice());  // one mixer per program
}
