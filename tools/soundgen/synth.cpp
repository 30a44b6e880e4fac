/*
 * Finishing passes over a whole buffer: three rewrite its samples in place, and toPcm reads the
 * result without changing it. Each pass works on what the last one left, so call order shapes the
 * sound. Levels may exceed 1 in between, because toPcm measures the peak and rescales.
 */
#include "synth.h"

#include <algorithm>

namespace soundgen {

void echo(Buffer& b, double delay, double gain, int taps, bool wrap) {
  // Taps read this copy, so echoes already added to b are not echoed again.
  const std::vector<double> dry = b.s;
  const long long n = static_cast<long long>(dry.size());
  const long long d = std::llround(delay * b.rate);
  double g = 1;
  for (int k = 1; k <= taps; ++k) {
    g *= gain;
    for (long long i = 0; i < n; ++i) {
      long long j = i - k * d;
      if (j < 0) {
        if (!wrap) continue;
        // C++ remainders keep the sign: with n = 100, j = -110 gives -10, then 90.
        j = ((j % n) + n) % n;
      }
      b.s[static_cast<size_t>(i)] += g * dry[static_cast<size_t>(j)];
    }
  }
}

void lowPass(Buffer& b, double hz, bool wrap) {
  const double a = 1.0 - std::exp(-2.0 * kPi * hz / b.rate);
  double y = 0;
  // For a loop, run once to settle the filter state on the tail, then filter for real.
  if (wrap)
    for (double x : b.s) y += a * (x - y);
  for (double& x : b.s) {
    y += a * (x - y);
    x = y;
  }
}

void fadeEdges(Buffer& b, double in, double out) {
  const size_t n = b.s.size();
  const size_t fin = std::min(n, static_cast<size_t>(in * b.rate));
  const size_t fout = std::min(n, static_cast<size_t>(out * b.rate));
  // A zero-length fade skips its loop, so nothing divides by zero; where fades overlap, their
  // factors multiply.
  for (size_t i = 0; i < fin; ++i) b.s[i] *= static_cast<double>(i) / fin;
  for (size_t i = 0; i < fout; ++i) b.s[n - 1 - i] *= static_cast<double>(i) / fout;
}

engine::PcmData toPcm(const Buffer& b, double peak) {
  double loudest = 0;
  for (double x : b.s) loudest = std::max(loudest, std::abs(x));
  // Silence gets scale 0 instead of a division by zero.
  const double scale = loudest > 0 ? peak / loudest : 0;
  engine::PcmData pcm;
  pcm.sampleRate = b.rate;
  pcm.channels = 1;
  pcm.samples.reserve(b.s.size());
  for (double x : b.s)
    pcm.samples.push_back(static_cast<int16_t>(std::lround(std::clamp(x * scale, -1.0, 1.0) * 32767.0)));
  return pcm;
}

}  // namespace soundgen
