// Audio: reading a music loop, the first play of a song on the sound device (its conversion to
// the device format), and the per-frame cost of many playing sources. Each has a baseline in
// the same run: copying the file's bytes; a later play of the converted song; a frame of the
// same scene without sources.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/wav.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"

namespace {

const std::filesystem::path kMusic = std::filesystem::path(CUPFUL_ASSET_DIR) / "audio" / "music_3.wav";

std::vector<uint8_t> musicBytes() {
  std::ifstream in(kMusic, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Baseline: a plain copy of the 30 s loop's bytes.
void BM_MusicFileCopy(benchmark::State& state) {
  const std::vector<uint8_t> bytes = musicBytes();
  std::vector<uint8_t> copy(bytes.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_MusicFileCopy);

// Decoding the same bytes into a clip's samples.
void BM_MusicDecode(benchmark::State& state) {
  const std::vector<uint8_t> bytes = musicBytes();
  for (auto _ : state) {
    engine::PcmData pcm;
    std::string error;
    if (!engine::decodeWav(bytes.data(), bytes.size(), pcm, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(pcm.samples.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_MusicDecode);

// The first play of a song on the device: conversion from 22.05 kHz mono to 44.1 kHz stereo,
// done once per song (later plays reuse it). Uses SDL's dummy driver, no sound card needed.
// Each iteration plays a fresh copy of the clip, so each pays the conversion.
void BM_MusicFirstPlayOnDevice(benchmark::State& state) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  engine::Log::setEcho(false);
  engine::Engine eng;
  engine::AudioConfig config{kMusic.parent_path(), true};
  engine::Audio audio(eng.time(), config);
  if (!audio.hasDevice()) state.SkipWithError("no dummy sound device");
  const engine::AudioClip* song = audio.clip("music_3");
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const engine::AudioClip* copy = audio.addClip("copy" + std::to_string(n++), song->pcm());
    state.ResumeTiming();
    const engine::VoiceId v = audio.play(*copy, 1.0f, false);
    state.PauseTiming();
    audio.stop(v);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MusicFirstPlayOnDevice)->Iterations(12)->Unit(benchmark::kMillisecond);

// Baseline: a later play of a song already converted (the device calls only).
void BM_MusicLaterPlayOnDevice(benchmark::State& state) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  engine::Log::setEcho(false);
  engine::Engine eng;
  engine::Audio audio(eng.time(), engine::AudioConfig{kMusic.parent_path(), true});
  if (!audio.hasDevice()) state.SkipWithError("no dummy sound device");
  const engine::AudioClip* song = audio.clip("music_3");
  audio.stop(audio.play(*song, 1.0f, false));
  for (auto _ : state) {
    const engine::VoiceId v = audio.play(*song, 1.0f, false);
    state.PauseTiming();
    audio.stop(v);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MusicLaterPlayOnDevice)->Iterations(12)->Unit(benchmark::kMillisecond);

// A frame of a scene with `sources` objects; with `playing`, each has a looping AudioSource
// playing (silent backend) and a tenth of them restart every frame (like press sounds).
void sourcesFrame(benchmark::State& state, bool playing) {
  engine::Log::setEcho(false);
  engine::Engine eng;
  auto& audio = eng.emplace<engine::Audio>(eng.time());
  audio.addSilentClip("tone", 2.0);
  std::vector<engine::AudioSource*> sources;
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) {
    engine::SceneObject& o = eng.scene().createObject("source");
    if (!playing) continue;
    auto& s = o.addComponent<engine::AudioSource>();
    s.setClip("tone");
    s.setLoop(true);
    s.play();
    sources.push_back(&s);
  }
  size_t next = 0;
  for (auto _ : state) {
    for (size_t k = 0; k < sources.size() / 10; ++k) sources[next++ % sources.size()]->play();
    eng.frame();
  }
  state.counters["playing"] = static_cast<double>(audio.playingCount());
}
void BM_FrameWithoutSources(benchmark::State& state) { sourcesFrame(state, false); }
void BM_FrameWithPlayingSources(benchmark::State& state) { sourcesFrame(state, true); }
BENCHMARK(BM_FrameWithoutSources)->Arg(200);
BENCHMARK(BM_FrameWithPlayingSources)->Arg(200);

}  // namespace
