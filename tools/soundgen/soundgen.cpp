// cupful_soundgen: synthesises every sound of the game into WAV files (16-bit PCM, mono).
//
//   cupful_soundgen [OUTPUT_FOLDER]     (default: the source tree's assets/audio)
//
// Effects are 44.1 kHz, music 22.05 kHz. The output is the same on every run: all randomness
// comes from fixed seeds. Music loops are rendered circularly (tails wrap to the start), so
// each one repeats without a seam.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "synth.h"

using namespace soundgen;

namespace {

constexpr int kFxRate = 44100;
constexpr int kMusicRate = 22050;

// ---------------------------------------------------------------- effects

// A short soft whoosh (band-passed noise sweeping upwards) with a low pop under its start.
engine::PcmData makeThrow() {
  Buffer b(kFxRate, 0.25);
  Rng rng(0x7417);
  BandPass bp;
  for (size_t i = 0; i < b.s.size(); ++i) {
    const double t = static_cast<double>(i) / b.rate;
    const double sweep = 500.0 * std::pow(5.0, t / 0.25);  // 500 Hz → 2.5 kHz
    const double env = padEnv(t, 0.07, 0.08, 0.10);
    b.s[i] += 0.9 * env * bp.process(rng.signedUniform(), sweep, 2.5, b.rate);
    const double popHz = 140.0 + 160.0 * std::exp(-t / 0.025);
    b.s[i] += 0.35 * pluckEnv(t, 0.003, 0.035) * std::sin(2 * kPi * popHz * t);
  }
  fadeEdges(b, 0.002, 0.02);
  return toPcm(b, 0.5);
}

// A tiny UI tick: a bright sine burst that dies within a few milliseconds.
engine::PcmData makePress() {
  Buffer b(kFxRate, 0.06);
  render(b, 0, b.seconds(), [](double t) {
    const double env = pluckEnv(t, 0.001, 0.011);
    return env * (std::sin(2 * kPi * 1700 * t) + 0.3 * std::sin(2 * kPi * 3400 * t) * std::exp(-t / 0.004));
  });
  fadeEdges(b, 0.0005, 0.008);
  return toPcm(b, 0.45);
}

// A bell-like tone with a few decaying partials.
double bell(double t, double hz, double tau) {
  return pluckEnv(t, 0.004, tau) * std::sin(2 * kPi * hz * t) +
         0.45 * pluckEnv(t, 0.004, tau * 0.45) * std::sin(2 * kPi * 2 * hz * t) +
         0.18 * pluckEnv(t, 0.004, tau * 0.25) * std::sin(2 * kPi * 3.01 * hz * t);
}

// A cheerful rising arpeggio of C major ending on a held high C over a soft chord.
engine::PcmData makeWin() {
  Buffer b(kFxRate, 1.0);
  const double notes[] = {72, 76, 79, 84};  // C5 E5 G5 C6
  for (int i = 0; i < 4; ++i) {
    const double start = 0.11 * i;
    const double tau = i == 3 ? 0.32 : 0.16;
    const double hz = noteHz(notes[i]);
    render(b, start, b.seconds() - start, [=](double t) { return (i == 3 ? 1.0 : 0.8) * bell(t, hz, tau); });
  }
  for (double n : {60.0, 64.0, 67.0}) {  // the chord under the last note
    const double hz = noteHz(n);
    render(b, 0.33, 0.67, [=](double t) { return 0.18 * padEnv(t, 0.05, 0.25, 0.37) * std::sin(2 * kPi * hz * t); });
  }
  fadeEdges(b, 0.001, 0.12);
  return toPcm(b, 0.6);
}

// A soft tone gliding down an octave, with a slight vibrato.
engine::PcmData makeLose() {
  Buffer b(kFxRate, 0.8);
  double phase = 0;
  for (size_t i = 0; i < b.s.size(); ++i) {
    const double t = static_cast<double>(i) / b.rate;
    const double hz = noteHz(67 - 12 * std::pow(t / 0.8, 0.8)) * (1 + 0.004 * std::sin(2 * kPi * 5.5 * t));
    phase += 2 * kPi * hz / b.rate;
    const double env = padEnv(t, 0.03, 0.45, 0.35);
    b.s[i] = env * (std::sin(phase) + 0.12 * std::sin(3 * phase) + 0.05 * std::sin(5 * phase));
  }
  lowPass(b, 2500, false);
  fadeEdges(b, 0.002, 0.02);
  return toPcm(b, 0.35);  // a held tone: quieter peak to sit level with the short effects
}

// A soft plop: a sine whose pitch drops quickly, like a drop into water.
engine::PcmData makeCupEnter() {
  Buffer b(kFxRate, 0.18);
  double phase = 0;
  for (size_t i = 0; i < b.s.size(); ++i) {
    const double t = static_cast<double>(i) / b.rate;
    const double hz = 230 + 650 * std::exp(-t / 0.018);
    phase += 2 * kPi * hz / b.rate;
    b.s[i] = pluckEnv(t, 0.002, 0.045) * (std::sin(phase) + 0.15 * std::sin(2 * phase));
  }
  fadeEdges(b, 0.001, 0.03);
  return toPcm(b, 0.5);
}

// A dry wooden tock for the fill line's countdown: lower and rounder than the button tick, so
// the two are never mistaken for each other.
engine::PcmData makeTick() {
  Buffer b(kFxRate, 0.09);
  Rng rng(0x71c4);
  for (size_t i = 0; i < b.s.size(); ++i) {
    const double t = static_cast<double>(i) / b.rate;
    b.s[i] = pluckEnv(t, 0.0008, 0.018) * std::sin(2 * kPi * 1050 * t) +
             0.5 * pluckEnv(t, 0.0008, 0.007) * std::sin(2 * kPi * 2630 * t) +
             0.25 * pluckEnv(t, 0.0003, 0.0015) * rng.signedUniform();
  }
  fadeEdges(b, 0.0003, 0.02);
  return toPcm(b, 0.5);
}

// ---------------------------------------------------------------- music

struct Song {
  double bpm;
  int bars;                                 // 4 beats each
  std::vector<std::vector<double>> chords;  // one per bar (repeating), MIDI notes of the pad
  std::vector<double> bass;                 // root of each chord, MIDI
  uint64_t seed;
};

double beatSeconds(const Song& s) { return 60.0 / s.bpm; }

// Slow detuned sines: a warm pad holding each chord for its bar.
void addPad(Buffer& b, const Song& s, double level) {
  const double bar = 4 * beatSeconds(s);
  for (int i = 0; i < s.bars; ++i) {
    for (double n : s.chords[i % s.chords.size()]) {
      const double hz = noteHz(n);
      render(
          b, i * bar, bar + 1.2,
          [=](double t) {
            const double env = padEnv(t, 0.7, bar - 0.1, 1.2);
            return level * env * (std::sin(2 * kPi * hz * 0.999 * t) + std::sin(2 * kPi * hz * 1.001 * t + 1.0));
          },
          true);
    }
  }
}

// A round bass on beats one and three.
void addBass(Buffer& b, const Song& s, double level) {
  const double beat = beatSeconds(s);
  for (int i = 0; i < s.bars; ++i) {
    const double hz = noteHz(s.bass[i % s.bass.size()]);
    for (int k : {0, 2}) {
      render(
          b, (4 * i + k) * beat, 2 * beat + 0.4,
          [=](double t) {
            const double env = pluckEnv(t, 0.02, 0.7) * padEnv(t, 0.0, 2 * beat - 0.05, 0.3);
            return level * env * (std::sin(2 * kPi * hz * t) + 0.25 * std::sin(4 * kPi * hz * t));
          },
          true);
    }
  }
}

// A plucked tone: harmonics that die faster the higher they are.
double pluck(double t, double hz, double tau) {
  double x = 0;
  for (int h = 1; h <= 4; ++h)
    x += pluckEnv(t, 0.005, tau / (0.6 + 0.4 * h)) * std::sin(2 * kPi * h * hz * t) / std::pow(h, 1.6);
  return x;
}

// Eighth-note arpeggios through the chord an octave up, with a few seeded rests and accents.
void addArpeggio(Buffer& b, const Song& s, double level, const std::vector<int>& pattern, double restChance) {
  Rng rng(s.seed);
  const double step = beatSeconds(s) / 2;
  for (int i = 0; i < s.bars; ++i) {
    std::vector<double> tones = s.chords[i % s.chords.size()];
    tones.push_back(tones.front() + 12);
    for (size_t k = 0; k < 8; ++k) {
      const bool rest = k % 2 == 1 && rng.uniform() < restChance;
      const double accent = (k % 4 == 0 ? 1.0 : 0.75) * (0.9 + 0.1 * rng.uniform());
      if (rest) continue;
      const double hz = noteHz(tones[static_cast<size_t>(pattern[k]) % tones.size()] + 12);
      render(b, (8 * i + k) * step, 1.4, [=](double t) { return level * accent * pluck(t, hz, 0.45); }, true);
    }
  }
}

// A soft flute-like melody: (start beat, MIDI note, length in beats).
struct Note {
  double beat, midi, beats;
};
void addMelody(Buffer& b, const Song& s, double level, const std::vector<Note>& notes) {
  const double beat = beatSeconds(s);
  for (const Note& n : notes) {
    const double hz = noteHz(n.midi);
    const double len = n.beats * beat;
    render(
        b, n.beat * beat, len + 0.5,
        [=](double t) {
          // Vibrato of 0.3 % at 5 Hz, fading in: phase = 2π·hz·t + (hz·0.003/5)·sin(2π·5·t).
          const double phase = 2 * kPi * hz * t + std::min(1.0, t / 0.6) * (hz * 0.003 / 5) * std::sin(2 * kPi * 5 * t);
          const double env = padEnv(t, 0.09, len - 0.05, 0.45);
          return level * env * (std::sin(phase) + 0.12 * std::sin(2 * phase));
        },
        true);
  }
}

Buffer songBuffer(const Song& s) { return Buffer(kMusicRate, s.bars * 4 * beatSeconds(s)); }

engine::PcmData finishSong(Buffer& b, const Song& s) {
  echo(b, 0.75 * beatSeconds(s), 0.35, 3, true);
  lowPass(b, 4500, true);
  return toPcm(b, 0.55);
}

// C – G – Am – F, a bright and easy pop progression, with a running arpeggio; four bars of it
// alone, then a light melody over the next eight, before it comes round again.
engine::PcmData makeMusic1() {
  Song s{76, 12, {{60, 64, 67}, {59, 62, 67}, {57, 60, 64}, {57, 60, 65}}, {48, 43, 45, 41}, 0x5001};
  Buffer b = songBuffer(s);
  addPad(b, s, 0.05);
  addBass(b, s, 0.22);
  addArpeggio(b, s, 0.16, {0, 1, 2, 3, 2, 1, 2, 1}, 0.2);
  const std::vector<Note> melody = {
      {16, 76, 2}, {18, 79, 1}, {19, 76, 1}, {20, 74, 2}, {22, 71, 1}, {23, 74, 1}, {24, 72, 2}, {26, 76, 2},
      {28, 81, 3}, {31, 79, 1}, {32, 79, 2}, {34, 76, 1}, {35, 72, 1}, {36, 74, 2}, {38, 79, 2}, {40, 76, 2},
      {42, 72, 1}, {43, 76, 1}, {44, 77, 2}, {46, 76, 1}, {47, 74, 1},
  };
  addMelody(b, s, 0.11, melody);
  return finishSong(b, s);
}

// Fmaj7 – Em7 – Dm7 – Cmaj7, stepping down; a sparser arpeggio and a few long notes in the
// second half.
engine::PcmData makeMusic2() {
  Song s{62, 8, {{57, 60, 64, 65}, {55, 59, 62, 64}, {53, 57, 60, 62}, {52, 55, 59, 60}}, {41, 40, 38, 36}, 0x5002};
  Buffer b = songBuffer(s);
  addPad(b, s, 0.04);
  addBass(b, s, 0.22);
  addArpeggio(b, s, 0.14, {0, 2, 1, 3, 4, 2, 3, 1}, 0.45);
  const std::vector<Note> melody = {
      {16, 81, 3}, {19, 79, 1}, {20, 79, 3}, {23, 76, 1}, {24, 77, 2}, {26, 74, 2}, {28, 76, 4},
  };
  addMelody(b, s, 0.1, melody);
  return finishSong(b, s);
}

// Am – F – C – G, slow, with a gentle melody over the pad.
engine::PcmData makeMusic3() {
  Song s{64, 8, {{57, 60, 64}, {57, 60, 65}, {55, 60, 64}, {55, 59, 62}}, {45, 41, 48, 43}, 0x5003};
  Buffer b = songBuffer(s);
  addPad(b, s, 0.05);
  addBass(b, s, 0.2);
  const std::vector<Note> melody = {
      {0, 76, 2},  {2, 72, 2},  {4, 69, 2},  {6, 72, 1},  {7, 74, 1},  {8, 76, 3},  {11, 79, 1},
      {12, 74, 4}, {16, 72, 2}, {18, 76, 2}, {20, 77, 2}, {22, 76, 1}, {23, 74, 1}, {24, 72, 2},
      {26, 76, 2}, {28, 74, 2}, {30, 71, 2},
  };
  addMelody(b, s, 0.14, melody);
  return finishSong(b, s);
}

struct Clip {
  const char* name;
  std::function<engine::PcmData()> make;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help"))) {
    std::fprintf(stderr, "usage: cupful_soundgen [OUTPUT_FOLDER]   (default: %s/audio)\n", CUPFUL_ASSET_DIR);
    return 2;
  }
  const std::filesystem::path dir = argc == 2 ? std::filesystem::path(argv[1])
                                              : std::filesystem::path(CUPFUL_ASSET_DIR) / "audio";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const std::vector<Clip> clips = {
      {"throw", makeThrow},     {"press", makePress},     {"win", makeWin},
      {"lose", makeLose},       {"cup_enter", makeCupEnter}, {"music_1", makeMusic1},
      {"music_2", makeMusic2},  {"music_3", makeMusic3},   {"tick", makeTick},
  };
  for (const Clip& c : clips) {
    const engine::PcmData pcm = c.make();
    std::string error;
    const auto file = dir / (std::string(c.name) + ".wav");
    if (!engine::writeWavFile(file, pcm, error)) {
      std::fprintf(stderr, "cupful_soundgen: %s\n", error.c_str());
      return 1;
    }
    std::printf("%-10s %6.3f s  %5d Hz  %s\n", c.name, pcm.seconds(), pcm.sampleRate, file.string().c_str());
  }
  return 0;
}
