// The music: a calm pastoral loop in D major, 32 bars of 4/4 at about 87 beats
// a minute (2.75 s a bar, so 88.0 s hold exactly 32 bars). A soft pad, a light
// bass and a plucked melody; the arrangement changes every eight bars so the
// loop breathes: melody alone, melody over quarter-note harp, melody over
// flowing harp, and a quiet flute over the harp that leads back to the start.
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sounds.h"

namespace {

constexpr double BAR = 2.75;         // seconds
constexpr double BEAT = BAR / 4;     // seconds
constexpr double EIGHTH = BEAT / 2;  // seconds
constexpr float PEAK = 0.48f;        // about -6 dBFS, room for planting sounds on top
constexpr double REVERB_WET = 0.3;
constexpr uint64_t HUMAN_SEED = 0x5EED0001;

enum class THarp { NONE, QUARTERS, EIGHTHS };

struct TBar {
  const char* chords;  // one or two chords, each taking an equal share of the bar
  const char* melody;  // plucked notes, "F#5/3" = F#5 for three eighths, "-/2" a rest
  const char* flute;   // long notes in the same notation
  THarp harp;
};

// clang-format off
const std::array<TBar, 32> SCORE = {{
    // A: the tune, over pad and bass.
    {"D",     "F#5/3 E5/1 D5/2 A4/2",  "", THarp::NONE},
    {"A/C#",  "C#5/2 E5/2 A5/3 G5/1",  "", THarp::NONE},
    {"Bm",    "F#5/4 D5/2 B4/2",       "", THarp::NONE},
    {"G",     "B4/2 D5/2 G5/3 F#5/1",  "", THarp::NONE},
    {"D",     "F#5/3 E5/1 D5/2 F#5/2", "", THarp::NONE},
    {"G",     "G5/2 B5/2 A5/2 G5/2",   "", THarp::NONE},
    {"Em7",   "E5/2 G5/2 F#5/2 E5/2",  "", THarp::NONE},
    {"A",     "E5/6 -/2",              "", THarp::NONE},
    // B: an answering phrase, higher and sparser, over a quarter-note harp.
    {"G",     "-/2 B5/2 A5/2 G5/2",    "", THarp::QUARTERS},
    {"D/F#",  "A5/4 F#5/2 D5/2",       "", THarp::QUARTERS},
    {"Em",    "-/2 G5/2 F#5/2 E5/2",   "", THarp::QUARTERS},
    {"Bm",    "F#5/6 -/2",             "", THarp::QUARTERS},
    {"G",     "-/2 D6/2 B5/2 G5/2",    "", THarp::QUARTERS},
    {"D",     "A5/3 G5/1 F#5/4",       "", THarp::QUARTERS},
    {"Em",    "G5/2 F#5/2 E5/2 D5/2",  "", THarp::QUARTERS},
    {"A7",    "E5/4 C#5/2 -/2",        "", THarp::QUARTERS},
    // A': the tune again, new harmony, over flowing harp.
    {"D",     "F#5/3 E5/1 D5/2 A4/2",  "", THarp::EIGHTHS},
    {"F#m",   "C#5/2 E5/2 F#5/3 E5/1", "", THarp::EIGHTHS},
    {"G",     "D5/3 B4/1 D5/2 G5/2",   "", THarp::EIGHTHS},
    {"D/F#",  "F#5/6 -/2",             "", THarp::EIGHTHS},
    {"Bm",    "B5/3 A5/1 F#5/2 D5/2",  "", THarp::EIGHTHS},
    {"Em",    "E5/3 F#5/1 G5/2 B5/2",  "", THarp::EIGHTHS},
    {"G A",   "A5/2 G5/2 E5/2 C#5/2",  "", THarp::EIGHTHS},
    {"D",     "D5/6 -/2",              "", THarp::EIGHTHS},
    // C: the tune rests; a flute sings long notes over the harp and leads home.
    {"G",     "", "B5/6 A5/2",  THarp::EIGHTHS},
    {"A",     "", "C#6/6 B5/2", THarp::EIGHTHS},
    {"F#m",   "", "A5/8",       THarp::EIGHTHS},
    {"Bm",    "", "F#5/8",      THarp::EIGHTHS},
    {"Em",    "", "G5/6 F#5/2", THarp::EIGHTHS},
    {"A",     "", "E5/8",       THarp::EIGHTHS},
    {"G",     "", "D5/6 E5/2",  THarp::EIGHTHS},
    {"Asus4 A", "", "D5/4 C#5/4", THarp::QUARTERS},
}};
// clang-format on

// Timbres. The pad's upper partials fade slowly so each chord mellows as it
// sounds; the plucks lose their brightness first, as a string does.
const TPartial PAD[] = {{1, 1.0, 0}, {2, 0.4, 5}, {3, 0.2, 3}, {4, 0.1, 2}, {5, 0.05, 1.5}};
const TPartial BASS[] = {{1, 1.0, 2.5}, {2, 0.35, 1.0}, {3, 0.12, 0.5}};
const TPartial PLUCK[] = {{1, 1.0, 1.4}, {2, 0.55, 0.8}, {3, 0.3, 0.5}, {4, 0.14, 0.35}, {5, 0.06, 0.25}, {6, 0.04, 0.2}};
const TPartial HARP[] = {{1, 1.0, 1.0}, {2, 0.45, 0.5}, {3, 0.25, 0.3}, {4, 0.12, 0.2}};
const TPartial FLUTE[] = {{1, 1.0, 0}, {2, 0.18, 0}, {3, 0.06, 0}};

int pitchClass(std::string_view name, size_t& at) {
  static constexpr int LETTERS[7] = {9, 11, 0, 2, 4, 5, 7};  // A to G
  if (at >= name.size() || name[at] < 'A' || name[at] > 'G') {
    throw std::runtime_error("bad note name: " + std::string(name));
  }
  int pc = LETTERS[name[at++] - 'A'];
  if (at < name.size() && name[at] == '#') ++pc, ++at;
  return (pc + 12) % 12;
}

struct TChord {
  int root = 0;               // pitch class
  int bass = 0;               // pitch class
  std::vector<int> tones;     // pitch classes
};

TChord parseChord(std::string_view name) {
  size_t at = 0;
  TChord chord;
  chord.root = pitchClass(name, at);
  size_t slash = name.find('/');
  std::string_view quality = name.substr(at, slash == std::string_view::npos ? std::string_view::npos : slash - at);
  std::vector<int> steps;
  if (quality.empty()) steps = {0, 4, 7};
  else if (quality == "m") steps = {0, 3, 7};
  else if (quality == "7") steps = {0, 4, 7, 10};
  else if (quality == "m7") steps = {0, 3, 7, 10};
  else if (quality == "sus4") steps = {0, 5, 7};
  else throw std::runtime_error("unknown chord: " + std::string(name));
  for (int step : steps) chord.tones.push_back((chord.root + step) % 12);
  chord.bass = chord.root;
  if (slash != std::string_view::npos) {
    at = slash + 1;
    chord.bass = pitchClass(name, at);
  }
  return chord;
}

// The note of pitch class `pc` in the octave starting at MIDI note `low`.
int placed(int pc, int low) { return low + ((pc - low % 12) % 12 + 12) % 12; }

struct TNote {
  int midi;       // -1 for a rest
  int eighths;
};

std::vector<TNote> parseLine(std::string_view line) {
  std::vector<TNote> notes;
  size_t at = 0;
  int total = 0;
  while (at < line.size()) {
    if (line[at] == ' ') {
      ++at;
      continue;
    }
    TNote note{-1, 0};
    if (line[at] == '-') {
      ++at;
    } else {
      int pc = pitchClass(line, at);
      note.midi = pc + 12 * (line[at++] - '0' + 1);
    }
    if (at >= line.size() || line[at] != '/') throw std::runtime_error("bad melody: " + std::string(line));
    ++at;
    note.eighths = line[at++] - '0';
    total += note.eighths;
    notes.push_back(note);
  }
  if (!notes.empty() && total != 8) throw std::runtime_error("melody bar is not 8 eighths: " + std::string(line));
  return notes;
}

std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    if (end > at) out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// A chord held for `length` seconds: two slightly detuned voices per note,
// spread left and right, swelling in and overlapping the next chord.
void padChord(TStereo& out, const TChord& chord, double start, double length) {
  for (int pc : chord.tones) {
    double hz = noteHz(placed(pc, 54));  // close voicing from F#3 up
    for (int side = -1; side <= 1; side += 2) {
      TTone tone;
      tone.start = start;
      tone.freq = hz * std::pow(2.0, side * 4 / 1200.0);
      tone.hold = length + 0.3;
      tone.attack = 0.5;
      tone.release = 1.4;
      tone.gain = 0.038;
      tone.pan = side * 0.6;
      addTone(out, tone, PAD);
    }
  }
}

// Root on the first beat of the chord, and the fifth (or the root under a
// slash chord) two beats later when the chord lasts the whole bar.
void bassChord(TStereo& out, const TChord& chord, double start, double length) {
  int first = placed(chord.bass, 38);  // D2 to C#3
  int second = chord.bass != chord.root ? placed(chord.root, 38) : placed((chord.root + 7) % 12, 38);
  std::vector<std::pair<double, int>> hits = {{start, first}};
  if (length > 3 * BEAT) hits.push_back({start + 2 * BEAT, second});
  double each = length / static_cast<double>(hits.size());
  for (auto [at, midi] : hits) {
    TTone tone;
    tone.start = at;
    tone.freq = noteHz(midi);
    tone.hold = each - 0.06;
    tone.attack = 0.012;
    tone.release = 0.12;
    tone.gain = 0.13;
    addTone(out, tone, BASS);
  }
}

// Broken chords an octave above the pad: up and down through the chord.
void harpChord(TStereo& out, const TChord& chord, double start, double length, THarp style, TNoise& human) {
  std::vector<int> tones;
  for (int midi = 62; midi < 79; ++midi) {
    for (int pc : chord.tones) {
      if (midi % 12 == pc) tones.push_back(midi);
    }
  }
  std::vector<int> cycle = tones;
  for (size_t i = tones.size() - 2; i >= 1; --i) cycle.push_back(tones[i]);
  double step = style == THarp::EIGHTHS ? EIGHTH : BEAT;
  int count = static_cast<int>(std::lround(length / step));
  for (int i = 0; i < count; ++i) {
    TTone tone;
    tone.start = start + i * step + human.range(-0.004, 0.004);
    tone.freq = noteHz(cycle[static_cast<size_t>(i) % cycle.size()]);
    tone.hold = step;
    tone.attack = 0.003;
    tone.release = 0.5;
    tone.gain = (i % 4 == 0 ? 0.07 : 0.055) * human.range(0.9, 1.05);
    tone.pan = -0.35;
    addTone(out, tone, HARP);
  }
}

void melodyBar(TStereo& out, std::string_view line, double start, TNoise& human) {
  double at = start;
  for (const TNote& note : parseLine(line)) {
    double length = note.eighths * EIGHTH;
    if (note.midi >= 0) {
      TTone tone;
      tone.start = at + human.range(-0.006, 0.006);
      tone.freq = noteHz(note.midi);
      tone.hold = length + 0.25;
      tone.attack = 0.004;
      tone.release = 0.35;
      tone.gain = 0.17 * human.range(0.9, 1.05);
      tone.pan = 0.15;
      addTone(out, tone, PLUCK);
    }
    at += length;
  }
}

void fluteBar(TStereo& out, std::string_view line, double start) {
  double at = start;
  for (const TNote& note : parseLine(line)) {
    double length = note.eighths * EIGHTH;
    if (note.midi >= 0) {
      TTone tone;
      tone.start = at;
      tone.freq = noteHz(note.midi);
      tone.hold = length - 0.05;
      tone.attack = 0.25;
      tone.release = 0.5;
      tone.gain = 0.11;
      tone.pan = 0.25;
      tone.vibrato = 0.004;
      tone.vibratoRate = 4.8;
      addTone(out, tone, FLUTE);
    }
    at += length;
  }
}

}  // namespace

TStereo renderTrack() {
  TStereo dry(TRACK_FRAMES, true);  // every tail past the end wraps into the start
  TNoise human(HUMAN_SEED);
  for (size_t bar = 0; bar < SCORE.size(); ++bar) {
    const TBar& b = SCORE[bar];
    double start = static_cast<double>(bar) * BAR;
    std::vector<std::string_view> chords = words(b.chords);
    double share = BAR / static_cast<double>(chords.size());
    for (size_t k = 0; k < chords.size(); ++k) {
      TChord chord = parseChord(chords[k]);
      double at = start + static_cast<double>(k) * share;
      padChord(dry, chord, at, share);
      bassChord(dry, chord, at, share);
      if (b.harp != THarp::NONE) harpChord(dry, chord, at, share, b.harp, human);
    }
    melodyBar(dry, b.melody, start, human);
    fluteBar(dry, b.flute, start);
  }

  // The reverb runs round the loop twice and only the second lap is kept, so
  // the start already carries the echoes of the end.
  TReverb reverb(0.82, 0.5);
  TStereo mix(TRACK_FRAMES, false);
  for (int lap = 0; lap < 2; ++lap) {
    for (size_t i = 0; i < TRACK_FRAMES; ++i) {
      float wetL, wetR;
      reverb.step(dry.left[i], dry.right[i], wetL, wetR);
      if (lap == 1) {
        mix.left[i] = dry.left[i] + static_cast<float>(REVERB_WET) * wetL;
        mix.right[i] = dry.right[i] + static_cast<float>(REVERB_WET) * wetR;
      }
    }
  }
  mix.scale(PEAK / mix.peak());
  return mix;
}
