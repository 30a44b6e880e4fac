#pragma once
// Small synthesis kit for the sound generator: note frequencies, envelopes, a band-pass and a
// low-pass filter, an echo, a seeded noise source and circular (loop-seamless) mixing.
// Everything is deterministic.

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/audio/wav.h"

namespace soundgen {

constexpr double kPi = 3.14159265358979323846;

/// Frequency in Hz of a MIDI note number (69 = A4 = 440 Hz).
inline double noteHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

/// xorshift64*: the same numbers for the same seed on every machine.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
  uint64_t next() {
    s_ ^= s_ >> 12;
    s_ ^= s_ << 25;
    s_ ^= s_ >> 27;
    return s_ * 0x2545F4914F6CDD1Dull;
  }
  /// Uniform in [0, 1).
  double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
  /// Uniform in [-1, 1).
  double signedUniform() { return uniform() * 2.0 - 1.0; }

 private:
  uint64_t s_;
};

/// A mono buffer of float samples at a fixed rate.
struct Buffer {
  int rate;
  std::vector<double> s;
  Buffer(int rate, double seconds) : rate(rate), s(static_cast<size_t>(std::lround(seconds * rate)), 0.0) {}
  double seconds() const { return static_cast<double>(s.size()) / rate; }
  /// Adds `x` at sample `i`; with `wrap`, samples past the end come round to the start (so a
  /// loop's tails fall into its beginning and it repeats without a seam).
  void add(long long i, double x, bool wrap = false) {
    const long long n = static_cast<long long>(s.size());
    if (wrap) i = ((i % n) + n) % n;
    if (i >= 0 && i < n) s[static_cast<size_t>(i)] += x;
  }
};

/// Attack (linear) then exponential decay with time constant `tau`, all in seconds.
inline double pluckEnv(double t, double attack, double tau) {
  if (t < 0) return 0;
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / tau);
}

/// Attack, hold and release, linear-in-amplitude with cosine edges; `length` includes attack.
inline double padEnv(double t, double attack, double length, double release) {
  if (t < 0 || t > length + release) return 0;
  auto smooth = [](double x) { return 0.5 - 0.5 * std::cos(kPi * x); };
  if (t < attack) return smooth(t / attack);
  if (t < length) return 1;
  return smooth(1.0 - (t - length) / release);
}

/// Two-pole state-variable filter (Chamberlin), band-pass output.
class BandPass {
 public:
  double process(double x, double hz, double q, int rate) {
    const double f = 2.0 * std::sin(kPi * std::min(hz, rate / 6.0) / rate);
    low_ += f * band_;
    const double high = x - low_ - band_ / q;
    band_ += f * high;
    return band_;
  }

 private:
  double low_ = 0, band_ = 0;
};

/// Mixes `voice(t)` (t seconds from the note's start) into `out` from `start` for `length`
/// seconds.
template <class F>
void render(Buffer& out, double start, double length, F voice, bool wrap = false) {
  // One rounding for the start, then consecutive samples: rounding every sample's time would
  // now and then hit one sample twice and skip the next.
  const long long first = std::llround(start * out.rate);
  const long long n = static_cast<long long>(std::ceil(length * out.rate));
  for (long long i = 0; i < n; ++i) out.add(first + i, voice(static_cast<double>(i) / out.rate), wrap);
}

/// Adds `taps` echoes of the buffer into itself, `delay` seconds apart, each `gain` times the
/// one before, circularly (for loops) or not.
void echo(Buffer& b, double delay, double gain, int taps, bool wrap);

/// Gentle one-pole low-pass at `hz`. With `wrap` (loops) the filter starts in the state the
/// buffer's end leaves it in, so the seam is filtered like the rest.
void lowPass(Buffer& b, double hz, bool wrap);

/// Fades in over the first `in` seconds and out over the last `out` seconds (for one-shot
/// sounds: no click at either end).
void fadeEdges(Buffer& b, double in, double out);

/// Scales so that the loudest sample is `peak` (0..1) and converts to 16-bit PCM.
engine::PcmData toPcm(const Buffer& b, double peak);

}  // namespace soundgen
