// The sound device through SDL_mixer: every voice is a Mix_Chunk on a mixer channel. Clips are
// converted once (per pitch) to the device's format — 16-bit stereo at the device rate — and
// the converted buffers stay owned here, so chunks are made with Mix_QuickLoad_RAW.
//
// SDL_mixer is linked statically in every build, with its WAVE decoder only (clips are decoded
// by the Audio service: WAV, and Ogg Vorbis for the web's songs; scripts/native-libs and
// scripts/web-build build it), so it brings no shared library of its own to start-up.

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/audio_backend.h"
#include "platform/drivers.h"

namespace engine {
namespace {

// SDL_mixer's mixer is one per process: only one backend may hold it.
bool g_deviceTaken = false;

class SdlMixerBackend final : public AudioBackend {
 public:
  SdlMixerBackend(int rate, int channels, int maxChannels)
      : rate_(rate), maxChannels_(maxChannels) {
    channels_ = Mix_AllocateChannels(channels);
    owned_.assign(static_cast<size_t>(channels_), false);
  }
  ~SdlMixerBackend() override {
    Mix_HaltChannel(-1);
    for (auto& [ch, tail] : tails_) Mix_FreeChunk(tail);
    for (auto& [key, converted] : chunks_) Mix_FreeChunk(converted.chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_deviceTaken = false;
  }

  const char* name() const override { return "sdl_mixer"; }

  int start(const AudioClip& clip, float volume, bool loop, float pitch, double from) override {
    Mix_Chunk* chunk = chunkFor(clip, pitch);
    if (!chunk) return -1;
    const int ch = freeChannel();
    if (ch < 0) return -1;
    Mix_HaltChannel(ch);  // a released channel may still be playing its last milliseconds
    dropTail(ch);
    // A start part-way in plays the rest of the converted buffer (a chunk of its own over the
    // same samples); a looping one goes on from the beginning, so it starts there.
    const size_t skip = !loop && from > 0 ? static_cast<size_t>(from * rate_) * 2 * sizeof(int16_t) : 0;
    if (skip > 0) {
      if (skip >= chunk->alen) return -1;
      Mix_Chunk* tail = Mix_QuickLoad_RAW(chunk->abuf + skip, chunk->alen - static_cast<Uint32>(skip));
      if (!tail) return -1;
      tails_[ch] = tail;
      chunk = tail;
    }
    Mix_Volume(ch, toMixVolume(volume));
    if (Mix_PlayChannelTimed(ch, chunk, loop ? -1 : 0, -1) < 0) return -1;
    owned_[static_cast<size_t>(ch)] = true;
    return ch;
  }

  void stop(int voice) override { Mix_HaltChannel(voice); }
  void setVolume(int voice, float volume) override { Mix_Volume(voice, toMixVolume(volume)); }
  bool ended(int voice) const override { return Mix_Playing(voice) == 0; }
  void release(int voice) override {
    if (voice >= 0 && voice < channels_) owned_[static_cast<size_t>(voice)] = false;
  }

 private:
  struct Converted {
    std::vector<int16_t> samples;  // stereo at the device rate
    Mix_Chunk* chunk = nullptr;
  };

  // The part-way chunk a channel last played, freed once the channel plays something else (the
  // samples stay: they belong to the whole clip's chunk).
  void dropTail(int ch) {
    if (auto it = tails_.find(ch); it != tails_.end()) {
      Mix_FreeChunk(it->second);
      tails_.erase(it);
    }
  }

  static int toMixVolume(float v) { return static_cast<int>(std::lround(v * MIX_MAX_VOLUME)); }

  // A channel no voice holds, preferring a silent one; grows the mixer when every one is held.
  int freeChannel() {
    int fallback = -1;
    for (int ch = 0; ch < channels_; ++ch) {
      if (owned_[static_cast<size_t>(ch)]) continue;
      if (!Mix_Playing(ch)) return ch;
      if (fallback < 0) fallback = ch;
    }
    if (fallback >= 0) return fallback;
    if (channels_ >= maxChannels_) return -1;
    const int first = channels_;
    channels_ = Mix_AllocateChannels(std::min(maxChannels_, channels_ * 2));
    owned_.resize(static_cast<size_t>(channels_), false);
    return first < channels_ ? first : -1;
  }

  Mix_Chunk* chunkFor(const AudioClip& clip, float pitch) {
    const auto key = std::make_pair(&clip, static_cast<int>(std::lround(pitch * 1000)));
    auto it = chunks_.find(key);
    if (it != chunks_.end()) return it->second.chunk;
    if (clip.pcm().samples.empty()) return nullptr;  // its file could not be read
    Converted c;
    c.samples = convert(clip.pcm(), static_cast<double>(clip.sampleRate()) * pitch / rate_);
    c.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(c.samples.data()),
                                static_cast<Uint32>(c.samples.size() * sizeof(int16_t)));
    if (!c.chunk) return nullptr;
    return chunks_.emplace(key, std::move(c)).first->second.chunk;  // the buffer moves, its address stays
  }

  // Resamples to stereo, reading `step` source frames per device frame (linear interpolation
  // in 16.16 fixed point: a 30 s song converts in a few milliseconds).
  static std::vector<int16_t> convert(const PcmData& in, double step) {
    const size_t inFrames = in.frames();
    const size_t outFrames = std::max<size_t>(1, static_cast<size_t>(std::ceil(inFrames / step)));
    std::vector<int16_t> out(outFrames * 2);
    const int16_t* src = in.samples.data();
    const bool stereo = in.channels == 2;
    const uint64_t inc = static_cast<uint64_t>(std::llround(step * 65536.0));
    const size_t last = inFrames - 1;
    uint64_t pos = 0;
    for (size_t i = 0; i < outFrames; ++i, pos += inc) {
      const size_t a = std::min(static_cast<size_t>(pos >> 16), last);
      const size_t b = std::min(a + 1, last);
      const int64_t t = static_cast<int64_t>(pos & 0xFFFF);
      if (stereo) {
        for (int c = 0; c < 2; ++c) {
          const int64_t va = src[a * 2 + c], vb = src[b * 2 + c];
          out[i * 2 + c] = static_cast<int16_t>(va + (((vb - va) * t) >> 16));
        }
      } else {
        const int64_t va = src[a], vb = src[b];
        out[i * 2] = out[i * 2 + 1] = static_cast<int16_t>(va + (((vb - va) * t) >> 16));
      }
    }
    return out;
  }

  int rate_;
  int maxChannels_;
  int channels_ = 0;
  std::vector<bool> owned_;  // channel held by a voice of the Audio service
  std::map<std::pair<const AudioClip*, int>, Converted> chunks_;
  std::map<int, Mix_Chunk*> tails_;  // channel → the part-way chunk it plays
};

}  // namespace

std::unique_ptr<AudioBackend> openSdlMixerBackend(const AudioConfig& config, std::string& error) {
  if (g_deviceTaken) {
    error = "the sound device is already open in this program";
    return nullptr;
  }
  if (!selectAudioDrivers(error)) return nullptr;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = std::string("SDL audio: ") + SDL_GetError();
    return nullptr;
  }
  const int rate = std::clamp(config.deviceRate, 8000, 192000);
  const int buffer = std::clamp(config.bufferFrames, 64, 16384);
  // No format changes allowed: SDL converts to the hardware, the mixer always sees this format.
  if (Mix_OpenAudioDevice(rate, AUDIO_S16SYS, 2, buffer, nullptr, 0) != 0) {
    error = std::string("SDL_mixer: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  g_deviceTaken = true;
  const int maxVoices = std::clamp(config.maxVoices, 1, 4096);
  return std::make_unique<SdlMixerBackend>(rate, std::clamp(config.voices, 1, maxVoices), maxVoices);
}

}  // namespace engine
