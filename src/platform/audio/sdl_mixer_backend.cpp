// The sound device through SDL_mixer: every voice is a Mix_Chunk on a mixer channel. Clips are
// converted once (per pitch) to the device's format — 16-bit stereo at the device rate — and
// the converted buffers stay owned here, so chunks are made with Mix_QuickLoad_RAW.
//
// Natively SDL_mixer is opened only when a device is asked for (SDL_LoadObject): with its
// codecs and synthesisers it is some 25 shared libraries, and loading them took half of the
// start-up of a run that never plays a sound (headless runs, tests, tools). The web build has
// no shared libraries and links SDL_mixer as it is.

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/audio_backend.h"

namespace engine {
namespace {

// SDL_mixer's mixer is one per process: only one backend may hold it.
bool g_deviceTaken = false;

// The SDL_mixer functions the backend calls.
struct MixerApi {
  int (*OpenAudioDevice)(int, Uint16, int, int, const char*, int);
  void (*CloseAudio)();
  int (*AllocateChannels)(int);
  int (*HaltChannel)(int);
  void (*FreeChunk)(Mix_Chunk*);
  int (*PlayChannelTimed)(int, Mix_Chunk*, int, int);
  int (*Volume)(int, int);
  int (*Playing)(int);
  Mix_Chunk* (*QuickLoad_RAW)(Uint8*, Uint32);
};

#ifdef __EMSCRIPTEN__
const MixerApi* mixerApi(std::string&) {
  static const MixerApi api{&Mix_OpenAudioDevice, &Mix_CloseAudio, &Mix_AllocateChannels, &Mix_HaltChannel,
                            &Mix_FreeChunk,       &Mix_PlayChannelTimed, &Mix_Volume,     &Mix_Playing,
                            &Mix_QuickLoad_RAW};
  return &api;
}
#else
// Loads the library on the first call and keeps it for the rest of the program (SDL_mixer
// may leave threads and hooks behind). nullptr with `error` set when it or a function is missing.
const MixerApi* mixerApi(std::string& error) {
  static MixerApi api{};
  static bool loaded = false;
  static std::string failure;
  if (!loaded && failure.empty()) {
    void* lib = nullptr;
    for (const char* name : {"libSDL2_mixer-2.0.so.0", "libSDL2_mixer.so"})
      if ((lib = SDL_LoadObject(name))) break;
    if (!lib) {
      failure = std::string("SDL_mixer: could not load libSDL2_mixer-2.0.so.0: ") + SDL_GetError();
    } else {
      auto get = [&](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(SDL_LoadFunction(lib, name));
        if (!fn && failure.empty()) failure = std::string("SDL_mixer: the library has no ") + name;
      };
      get(api.OpenAudioDevice, "Mix_OpenAudioDevice");
      get(api.CloseAudio, "Mix_CloseAudio");
      get(api.AllocateChannels, "Mix_AllocateChannels");
      get(api.HaltChannel, "Mix_HaltChannel");
      get(api.FreeChunk, "Mix_FreeChunk");
      get(api.PlayChannelTimed, "Mix_PlayChannelTimed");
      get(api.Volume, "Mix_Volume");
      get(api.Playing, "Mix_Playing");
      get(api.QuickLoad_RAW, "Mix_QuickLoad_RAW");
      loaded = failure.empty();
    }
  }
  if (!loaded) error = failure;
  return loaded ? &api : nullptr;
}
#endif

class SdlMixerBackend final : public AudioBackend {
 public:
  SdlMixerBackend(const MixerApi& mix, int rate, int channels, int maxChannels)
      : mix_(mix), rate_(rate), maxChannels_(maxChannels) {
    channels_ = mix_.AllocateChannels(channels);
    owned_.assign(static_cast<size_t>(channels_), false);
  }
  ~SdlMixerBackend() override {
    mix_.HaltChannel(-1);
    for (auto& [key, converted] : chunks_) mix_.FreeChunk(converted.chunk);
    mix_.CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_deviceTaken = false;
  }

  const char* name() const override { return "sdl_mixer"; }

  int start(const AudioClip& clip, float volume, bool loop, float pitch) override {
    Mix_Chunk* chunk = chunkFor(clip, pitch);
    if (!chunk) return -1;
    const int ch = freeChannel();
    if (ch < 0) return -1;
    mix_.HaltChannel(ch);  // a released channel may still be playing its last milliseconds
    mix_.Volume(ch, toMixVolume(volume));
    if (mix_.PlayChannelTimed(ch, chunk, loop ? -1 : 0, -1) < 0) return -1;
    owned_[static_cast<size_t>(ch)] = true;
    return ch;
  }

  void stop(int voice) override { mix_.HaltChannel(voice); }
  void setVolume(int voice, float volume) override { mix_.Volume(voice, toMixVolume(volume)); }
  bool ended(int voice) const override { return mix_.Playing(voice) == 0; }
  void release(int voice) override {
    if (voice >= 0 && voice < channels_) owned_[static_cast<size_t>(voice)] = false;
  }

 private:
  struct Converted {
    std::vector<int16_t> samples;  // stereo at the device rate
    Mix_Chunk* chunk = nullptr;
  };

  static int toMixVolume(float v) { return static_cast<int>(std::lround(v * MIX_MAX_VOLUME)); }

  // A channel no voice holds, preferring a silent one; grows the mixer when every one is held.
  int freeChannel() {
    int fallback = -1;
    for (int ch = 0; ch < channels_; ++ch) {
      if (owned_[static_cast<size_t>(ch)]) continue;
      if (!mix_.Playing(ch)) return ch;
      if (fallback < 0) fallback = ch;
    }
    if (fallback >= 0) return fallback;
    if (channels_ >= maxChannels_) return -1;
    const int first = channels_;
    channels_ = mix_.AllocateChannels(std::min(maxChannels_, channels_ * 2));
    owned_.resize(static_cast<size_t>(channels_), false);
    return first < channels_ ? first : -1;
  }

  Mix_Chunk* chunkFor(const AudioClip& clip, float pitch) {
    const auto key = std::make_pair(&clip, static_cast<int>(std::lround(pitch * 1000)));
    auto it = chunks_.find(key);
    if (it != chunks_.end()) return it->second.chunk;
    Converted c;
    c.samples = convert(clip.pcm(), static_cast<double>(clip.sampleRate()) * pitch / rate_);
    c.chunk = mix_.QuickLoad_RAW(reinterpret_cast<Uint8*>(c.samples.data()),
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

  const MixerApi& mix_;
  int rate_;
  int maxChannels_;
  int channels_ = 0;
  std::vector<bool> owned_;  // channel held by a voice of the Audio service
  std::map<std::pair<const AudioClip*, int>, Converted> chunks_;
};

}  // namespace

std::unique_ptr<AudioBackend> openSdlMixerBackend(const AudioConfig& config, std::string& error) {
  if (g_deviceTaken) {
    error = "the sound device is already open in this program";
    return nullptr;
  }
  const MixerApi* mix = mixerApi(error);
  if (!mix) return nullptr;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = std::string("SDL audio: ") + SDL_GetError();
    return nullptr;
  }
  const int rate = std::clamp(config.deviceRate, 8000, 192000);
  const int buffer = std::clamp(config.bufferFrames, 64, 16384);
  // No format changes allowed: SDL converts to the hardware, the mixer always sees this format.
  if (mix->OpenAudioDevice(rate, AUDIO_S16SYS, 2, buffer, nullptr, 0) != 0) {
    error = std::string("SDL_mixer: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  g_deviceTaken = true;
  const int maxVoices = std::clamp(config.maxVoices, 1, 4096);
  return std::make_unique<SdlMixerBackend>(*mix, rate, std::clamp(config.voices, 1, maxVoices), maxVoices);
}

}  // namespace engine
