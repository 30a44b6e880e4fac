/*
 * Finds audio clips by name and plays them as voices whose timing comes from the game clock, with
 * or without a sound device. clip() loads a clip or describes one that has yet to arrive, play()
 * puts it in a reusable voice slot, and the returned id finds that slot again. The backend only
 * makes the sound; position and length are worked out here, so a silent run ends its clips at the
 * same computed times. afterUpdate() has to run regularly, because it frees the voices that have
 * finished.
 */
#include "platform/audio/audio.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/audio/audio_backend.h"
#include "platform/log/log.h"
#include "platform/scene/scene_source.h"
#include "platform/time/game_time.h"

namespace engine {
namespace {

// A voice ends this close to its end too, so a clip of N frame times ends on the Nth frame
// even when the sum of frame times rounds a hair below its length.
constexpr double kEndTolerance = 1e-6;

// No device: the Audio service's own state is all there is.
class SilentBackend final : public AudioBackend {
 public:
  // hasDevice() compares against this exact text, so the two must change together.
  const char* name() const override { return "silent"; }
  // A negative handle means the backend holds no voice. The calls that take a handle are then
  // skipped, and finished() goes by the clock alone.
  int start(const AudioClip&, float, bool, float, double) override { return -1; }
  void stop(int) override {}
  void setVolume(int, float) override {}
  bool ended(int) const override { return false; }
  void release(int) override {}
};

// The low 32 bits hold the slot index plus 1 and the high 32 bits its generation: slot 0 in
// generation 2 gives 0x200000001. The plus 1 keeps id 0 free to mean no voice.
VoiceId makeId(size_t index, uint32_t generation) {
  return (static_cast<VoiceId>(generation) << 32) | static_cast<VoiceId>(index + 1);
}

}  // namespace

Audio::Audio(const GameTime& time, AudioConfig config) : time_(time), config_(std::move(config)) {
  if (config_.useDevice) {
    std::string error;
    backend_ = openSdlMixerBackend(config_, error);
    if (!backend_) Log::warning("audio: no sound device (" + error + "); sounds play silently");
  }
  // Covers both a device that failed to open and one that was not asked for, so backend_ is never
  // null afterwards.
  if (!backend_) backend_ = std::make_unique<SilentBackend>();
}

// Stops the live voices while the backend still exists to take the calls.
Audio::~Audio() { stopAll(); }

bool Audio::hasDevice() const { return std::string_view(backend_->name()) != "silent"; }
const char* Audio::backendName() const { return backend_->name(); }
double Audio::clockSeconds() const { return time_.realTime(); }

// ---------------------------------------------------------------- clips

const AudioClip* Audio::clip(std::string_view name, std::string* error) {
  if (auto it = clips_.find(name); it != clips_.end()) return it->second.get();
  std::string why;
  // A failed name is remembered, so its file is not read again, but the stored reason is still
  // reported on each request.
  if (auto it = failures_.find(name); it != failures_.end()) {
    why = it->second;
  } else if (!isPlainName(name)) {
    why = "audio clip name \"" + std::string(name) + "\" is not a plain name (letters, digits, '_' or '-')";
  } else if (config_.clipDirectory.empty()) {
    why = "audio clip '" + std::string(name) + "' does not exist (no clip folder, and not added in code)";
  } else {
    const auto file = config_.clipDirectory / (std::string(name) + ".wav");
    WavInfo info;
    std::string readError;
    std::error_code ec;
    if (readWavInfo(file, info, readError)) {
      auto& slot = clips_[std::string(name)];
      slot = std::make_unique<AudioClip>(std::string(name), file, info);
      return slot.get();
    }
    // later.json is consulted only when the .wav file is absent. A file that is there but
    // unreadable keeps its own read error.
    if (!std::filesystem::exists(file, ec))
      if (const AudioClip* c = laterClip(name, readError)) return c;
    why = "audio clip '" + std::string(name) + "': " + readError;
  }
  failures_.emplace(std::string(name), why);
  if (error) *error = why; else Log::error(why);
  return nullptr;
}

const AudioClip* Audio::laterClip(std::string_view name, std::string& why) {
  // The list is read once, on first need. A missing or malformed file leaves a null value that
  // contains no names, and it is not tried again.
  if (!later_) {
    later_ = std::make_unique<nlohmann::json>();
    std::ifstream in(config_.clipDirectory / "later.json");
    if (in) {
      try {
        *later_ = nlohmann::json::parse(in);
      } catch (const std::exception& e) {
        Log::error("audio: " + (config_.clipDirectory / "later.json").string() + " is not JSON: " + e.what());
      }
      if (!later_->is_object()) *later_ = nlohmann::json();
    }
  }
  if (!later_->contains(name)) return nullptr;
  const nlohmann::json& j = (*later_)[std::string(name)];
  // A missing or non-integer entry becomes -1, which the range checks below refuse for all three
  // numbers.
  const auto number = [&](const char* key) {
    return j.is_object() && j.contains(key) && j[key].is_number_integer() ? j[key].get<long long>() : -1;
  };
  const std::string file = j.is_object() && j.contains("file") && j["file"].is_string() ? j["file"].get<std::string>() : "";
  WavInfo info;
  info.sampleRate = static_cast<int>(number("rate"));
  info.channels = static_cast<int>(number("channels"));
  const long long frames = number("frames");
  // Separators and a leading dot are refused, so a name such as "../a.wav" does not pass.
  if (file.empty() || file.find('/') != std::string::npos || file.find('\\') != std::string::npos || file[0] == '.' ||
      info.channels < 1 || info.channels > 2 || info.sampleRate < 1000 || info.sampleRate > 384000 || frames < 1) {
    why = "its entry in later.json needs a plain \"file\" name, 1 or 2 \"channels\", a \"rate\" of 1000 to 384000 Hz and "
          "\"frames\"";
    return nullptr;
  }
  info.frames = static_cast<size_t>(frames);
  auto& slot = clips_[std::string(name)];
  // The clip is built from the stated rate, channels and frames; its sound file is not opened
  // here.
  slot = std::make_unique<AudioClip>(std::string(name), config_.clipDirectory / file, info, true);
  return slot.get();
}

// Gives sound to voices that began before the clip's samples were there. Each joins where it would
// be by now: started 2 s ago at pitch 1.5 it enters at 3 s, or at 1 s when it loops over a 2 s
// clip.
void Audio::clipArrived(std::string_view name) {
  auto it = clips_.find(name);
  if (it == clips_.end() || !it->second->arrived()) return;
  const AudioClip& c = *it->second;
  if (c.pcm().samples.empty()) return;  // unreadable: logged by the clip
  for (Voice& v : voices_) {
    if (!v.live || v.clip != &c || v.backendVoice >= 0 || finished(v)) continue;
    double from = (clockSeconds() - v.startedAt) * v.pitch;
    if (v.loop) from = std::fmod(from, c.length());
    v.backendVoice = backend_->start(c, v.volume, v.loop, v.pitch, from);
  }
}

const AudioClip* Audio::addClip(std::string name, PcmData pcm) {
  std::string why;
  if (name.empty()) why = "an audio clip needs a name";
  else if (clips_.count(name)) why = "audio clip '" + name + "' exists already";
  else if (pcm.channels < 1 || pcm.channels > 2 || pcm.sampleRate < 1000 || pcm.sampleRate > 384000)
    why = "audio clip '" + name + "' needs 1 or 2 channels and a rate of 1000 to 384000 Hz";
  else if (pcm.frames() == 0) why = "audio clip '" + name + "' has no samples";
  if (!why.empty()) {
    Log::error(why);
    return nullptr;
  }
  // Drops a trailing partial frame: 7 stereo samples become 6.
  pcm.samples.resize(pcm.frames() * static_cast<size_t>(pcm.channels));  // whole frames only
  // clip() looks in clips_ before failures_, so this only discards a message that no longer
  // applies.
  failures_.erase(name);
  auto& slot = clips_[name];
  slot = std::make_unique<AudioClip>(name, std::move(pcm));
  return slot.get();
}

const AudioClip* Audio::addSilentClip(std::string name, double seconds) {
  PcmData pcm;
  pcm.sampleRate = 8000;
  pcm.channels = 1;
  // NaN counts as 0 and the length is capped at one hour. Half a second gives 4000 samples; zero
  // or a negative length gives none, which addClip() refuses.
  const double frames = std::round((seconds == seconds ? seconds : 0) * pcm.sampleRate);
  pcm.samples.assign(static_cast<size_t>(std::clamp(frames, 0.0, 8000.0 * 3600)), 0);
  return addClip(std::move(name), std::move(pcm));
}

// ---------------------------------------------------------------- voices

const Audio::Voice* Audio::find(VoiceId id) const {
  const size_t index = static_cast<size_t>(id & 0xFFFFFFFFu);
  if (index == 0 || index > voices_.size()) return nullptr;
  const Voice& v = voices_[index - 1];
  // The generation must match too, so an id kept from an earlier use of the slot finds nothing.
  return v.live && v.generation == static_cast<uint32_t>(id >> 32) ? &v : nullptr;
}

// A looping voice ends only when the backend says so. Otherwise elapsed time is scaled by pitch: a
// 3 s clip at pitch 1.5 finishes after 2 s.
bool Audio::finished(const Voice& v) const {
  if (v.backendVoice >= 0 && backend_->ended(v.backendVoice)) return true;
  if (v.loop) return false;
  return (clockSeconds() - v.startedAt) * v.pitch >= v.clip->length() - kEndTolerance;
}

void Audio::release(Voice& v) {
  // The record ends when the voice does; one dropped from the history needs nothing.
  const uint64_t first = historyEnd_ - history_.size();
  if (v.record >= first && v.record < historyEnd_) {
    double end = clockSeconds();
    if (!v.loop) end = std::min(end, v.startedAt + v.clip->length() / v.pitch);  // freed a frame late
    history_[v.record - first].endedAt = end;
  }
  if (v.backendVoice >= 0) backend_->release(v.backendVoice);
  v.live = false;
  v.clip = nullptr;
  v.backendVoice = -1;
  // Makes ids already handed out for this slot stale before it can be reused.
  ++v.generation;
  // The index comes from the address, so `v` has to be an element of voices_, not a copy.
  freeVoices_.push_back(static_cast<uint32_t>(&v - voices_.data()));
}

VoiceId Audio::play(const AudioClip& clip, float volume, bool loop, float pitch) {
  size_t index;
  if (!freeVoices_.empty()) {
    index = freeVoices_.back();
    freeVoices_.pop_back();
  } else {
    index = voices_.size();
    voices_.emplace_back();
  }
  // The reference is taken only after the vector may have grown, since growth can move its
  // elements.
  Voice& v = voices_[index];
  v.live = true;
  // Only a pointer is kept, so the clip must outlive the voice. Clips from clip() and addClip()
  // are held through unique_ptr and keep their address as more are added.
  v.clip = &clip;
  v.volume = limitVolume(volume);
  v.pitch = limitPitch(pitch);
  v.loop = loop;
  v.startedAt = clockSeconds();
  v.backendVoice = backend_->start(clip, v.volume, loop, v.pitch);
  if (history_.size() == kHistoryLimit) history_.pop_front();
  history_.push_back(PlayRecord{clip.name(), v.startedAt});
  // The count keeps rising when old records are dropped, which is what lets release() tell whether
  // this one is still kept.
  v.record = historyEnd_++;
  return makeId(index, v.generation);
}

void Audio::stop(VoiceId id) {
  if (const Voice* v = find(id)) {
    Voice& voice = const_cast<Voice&>(*v);
    // The backend is stopped first because release() clears the handle.
    if (voice.backendVoice >= 0) backend_->stop(voice.backendVoice);
    release(voice);
  }
}

bool Audio::isPlaying(VoiceId id) const {
  const Voice* v = find(id);
  return v && !finished(*v);
}

double Audio::position(VoiceId id) const {
  const Voice* v = find(id);
  // A finished voice reports 0 even before afterUpdate() has freed its slot.
  if (!v || finished(*v)) return 0.0;
  const double pos = (clockSeconds() - v->startedAt) * v->pitch;
  return v->loop ? std::fmod(pos, v->clip->length()) : pos;
}

void Audio::setVolume(VoiceId id, float volume) {
  if (const Voice* v = find(id)) {
    Voice& voice = const_cast<Voice&>(*v);
    // The volume is stored even without a backend voice, so clipArrived() can start the sound with
    // it later.
    voice.volume = limitVolume(volume);
    if (voice.backendVoice >= 0) backend_->setVolume(voice.backendVoice, voice.volume);
  }
}

size_t Audio::playingCount() const {
  return static_cast<size_t>(
      std::count_if(voices_.begin(), voices_.end(), [this](const Voice& v) { return v.live && !finished(v); }));
}

void Audio::stopAll() {
  // Stopping frees slots without resizing voices_, so the index loop stays valid.
  for (size_t i = 0; i < voices_.size(); ++i)
    if (voices_[i].live) stop(makeId(i, voices_[i].generation));
}

// Returns finished voices to the free list. Until it runs they hold their slots, though
// isPlaying() and playingCount() already leave them out.
void Audio::afterUpdate() {
  for (Voice& v : voices_)
    if (v.live && finished(v)) release(v);
}

}  // namespace engine
