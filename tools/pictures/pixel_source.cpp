// Reading the picture sources. The format, line by line:
//
//   # comment                      (outside blocks)
//   palette NAME [from BASE]       then lines "C R G B" or "C R G B clear"
//   map NAME                       then the pixel rows, one character a pixel
//   font NAME                      the glyphs below belong to it
//   glyph C                        then rows of '#' and '.'; "glyph space" for ' '
//   sheet FILE rgb|rgba CW CH PER_ROW
//                                  then lines "PALETTE MAP [MAP...]"
//
// Every block ends at the first empty line.
#include "pixel_source.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// Walks the lines of one file. `next` is the index of the next unread line, and each block reader
// stops on the empty line itself, so the main loop skips that line next.
struct TReader {
  std::string file;
  std::vector<std::string> lines;
  size_t next = 0;

  // Takes a zero-based index and prints it one-based, so index 9 shows as file.txt:10.
  [[noreturn]] void fail(size_t line, const std::string& what) const {
    throw std::runtime_error(file + ":" + std::to_string(line + 1) + ": " + what);
  }
  // The lines of the block that starts at `next`, up to the empty line.
  std::vector<std::string> block() {
    std::vector<std::string> out;
    while (next < lines.size() && !lines[next].empty()) out.push_back(lines[next++]);
    return out;
  }
};

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Accepts only a word that std::stoi reads to its end and that lies in [low, high]. For example,
// "12x" stops early and "300" fails against high 255. Words beyond int range throw inside stoi and
// get the same message.
int number(const TReader& r, size_t line, const std::string& word, int low, int high) {
  size_t used = 0;
  int value = 0;
  try {
    value = std::stoi(word, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != word.size() || value < low || value > high) {
    r.fail(line, "expected a number " + std::to_string(low) + ".." + std::to_string(high) +
                     ", got '" + word + "'");
  }
  return value;
}

// The first row fixes the width, and row i is reported on line header + 1 + i. An empty `allowed`
// admits every character except space and tab.
TPixelMap readRows(TReader& r, size_t header, const std::string& allowed) {
  TPixelMap m;
  m.rows = r.block();
  if (m.rows.empty()) r.fail(header, "no pixel rows");
  m.width = static_cast<int>(m.rows[0].size());
  m.height = static_cast<int>(m.rows.size());
  for (size_t i = 0; i < m.rows.size(); ++i) {
    const std::string& row = m.rows[i];
    if (static_cast<int>(row.size()) != m.width) {
      r.fail(header + 1 + i, "row is " + std::to_string(row.size()) + " wide, the first " +
                                 std::to_string(m.width));
    }
    for (char c : row) {
      if (c == ' ' || c == '\t' || (!allowed.empty() && allowed.find(c) == std::string::npos)) {
        r.fail(header + 1 + i, std::string("character '") + c + "' not allowed here");
      }
    }
  }
  return m;
}

template <typename T>
void addUnique(std::map<std::string, T>& table, const std::string& name, T value,
               const TReader& r, size_t line) {
  // emplace leaves an existing entry alone and returns false, so a name defined earlier in this
  // file or in another file fails instead of being replaced.
  if (!table.emplace(name, std::move(value)).second) r.fail(line, "'" + name + "' defined twice");
}

void readPalette(TReader& r, size_t header, const std::vector<std::string>& head,
                 TPictureSources& out) {
  TPalette palette;
  // The palette starts as a copy of BASE, which must already have been read, either above in this
  // file or in a file earlier in name order.
  if (head.size() == 4 && head[2] == "from") {
    auto base = out.palettes.find(head[3]);
    if (base == out.palettes.end()) r.fail(header, "unknown palette '" + head[3] + "'");
    palette = base->second;
  } else if (head.size() != 2) {
    r.fail(header, "expected: palette NAME [from BASE]");
  }
  size_t line = header + 1;
  for (const std::string& text : r.block()) {
    std::vector<std::string> w = words(text);
    bool clear = w.size() == 5 && w[4] == "clear";
    if ((w.size() != 4 && !clear) || w[0].size() != 1) {
      r.fail(line, "expected: C R G B [clear]");
    }
    TInk ink{static_cast<uint8_t>(number(r, line, w[1], 0, 255)),
             static_cast<uint8_t>(number(r, line, w[2], 0, 255)),
             static_cast<uint8_t>(number(r, line, w[3], 0, 255)), !clear};
    // A key repeated in the block, or one the base already has, takes the later colour.
    palette.inks[w[0][0]] = ink;
    ++line;
  }
  addUnique(out.palettes, head[1], std::move(palette), r, header);
}

void readSheet(TReader& r, size_t header, const std::vector<std::string>& head,
               TPictureSources& out) {
  if (head.size() != 6 || (head[2] != "rgb" && head[2] != "rgba")) {
    r.fail(header, "expected: sheet FILE rgb|rgba CW CH PER_ROW");
  }
  TSheetPlan plan;
  plan.file = head[1];
  plan.alpha = head[2] == "rgba";
  // Each value is limited to 1..4096, so the later division and modulo by these values never see
  // zero.
  plan.cellW = number(r, header, head[3], 1, 4096);
  plan.cellH = number(r, header, head[4], 1, 4096);
  plan.cellsPerRow = number(r, header, head[5], 1, 4096);
  plan.source = r.file + ":" + std::to_string(header + 1);
  size_t line = header + 1;
  for (const std::string& text : r.block()) {
    std::vector<std::string> w = words(text);
    if (w.size() < 2) r.fail(line, "expected: PALETTE MAP [MAP...]");
    // Map and palette names are only looked up when the sheet is composed.
    plan.rows.push_back({w[0], {w.begin() + 1, w.end()}, static_cast<int>(line + 1)});
    ++line;
  }
  out.sheets.push_back(std::move(plan));
}

void readFile(const std::filesystem::path& path, TPictureSources& out) {
  TReader r;
  r.file = path.filename().string();
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  for (std::string line; std::getline(in, line);) {
    // Dropping a trailing carriage return makes CRLF files read the same, and a line holding only
    // "\r" becomes the empty line that ends a block.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    r.lines.push_back(line);
  }
  // Each glyph goes into the font named by the latest font line, across blocks. A glyph before any
  // font line falls through to the unknown-line failure.
  std::string font;
  while (r.next < r.lines.size()) {
    size_t header = r.next++;
    const std::string& text = r.lines[header];
    // Empty and '#' lines are skipped only between blocks. Block readers consume their own lines
    // whole.
    if (text.empty() || text[0] == '#') continue;
    std::vector<std::string> head = words(text);
    if (head[0] == "palette") {
      readPalette(r, header, head, out);
    } else if (head[0] == "map" && head.size() == 2) {
      addUnique(out.maps, head[1], readRows(r, header, ""), r, header);
    } else if (head[0] == "font" && head.size() == 2) {
      font = head[1];
      addUnique(out.fonts, font, {}, r, header);
    } else if (head[0] == "glyph" && head.size() == 2 && !font.empty()) {
      if (head[1].size() != 1 && head[1] != "space") r.fail(header, "expected: glyph C");
      char c = head[1] == "space" ? ' ' : head[1][0];
      // The font's entry exists because its font line inserted it. "glyph space" is stored under '
      // '.
      if (!out.fonts[font].emplace(c, readRows(r, header, "#.")).second) {
        r.fail(header, "glyph defined twice");
      }
    } else if (head[0] == "sheet") {
      readSheet(r, header, head, out);
    } else {
      r.fail(header, "unknown line '" + text + "'");
    }
  }
}

template <typename T>
const T& lookUp(const std::map<std::string, T>& table, const std::string& name,
                const char* what) {
  auto it = table.find(name);
  if (it == table.end()) throw std::runtime_error(std::string("unknown ") + what + " '" + name + "'");
  return it->second;
}

}  // namespace

const TPalette& TPictureSources::palette(const std::string& name) const {
  return lookUp(palettes, name, "palette");
}
const TPixelMap& TPictureSources::map(const std::string& name) const {
  return lookUp(maps, name, "map");
}
const std::map<char, TPixelMap>& TPictureSources::font(const std::string& name) const {
  return lookUp(fonts, name, "font");
}

TPictureSources readPictureSources(const std::string& folder) {
  std::vector<std::filesystem::path> files;
  // Only entries directly in the folder with a .txt extension count. Sorting fixes the read order,
  // which decides palette bases and the order of sheets.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".txt") files.push_back(entry.path());
  }
  if (files.empty()) throw std::runtime_error("no picture sources in " + folder);
  std::sort(files.begin(), files.end());
  TPictureSources out;
  for (const auto& path : files) readFile(path, out);
  return out;
}
