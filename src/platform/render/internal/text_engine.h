#pragma once
/// @file
/// Platform-internal (render .cpp files only; includes SDL): fonts and the cache of rasterised
/// texts. A text is rasterised once per (string, quantised size, bold, spacing, alignment) as a
/// white texture with coverage in alpha; drawing tints it with the colour, so a colour change
/// never re-rasterises. Least recently used entries are dropped past the cache's capacity.

#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <SDL.h>
#include <SDL_ttf.h>
#include <glm/glm.hpp>

#include "platform/render/draw_context.h"

namespace engine {

class TextEngine {
 public:
  /// Looks for DejaVuSans.ttf / DejaVuSans-Bold.ttf in `fontDir` first, then in the system's
  /// DejaVu folder. Without a font, texts are measured roughly and not drawn (logged once).
  explicit TextEngine(const std::filesystem::path& fontDir, size_t capacity = 128);
  ~TextEngine();
  TextEngine(const TextEngine&) = delete;
  TextEngine& operator=(const TextEngine&) = delete;

  bool hasFont() const { return regular_.size() > 0; }

  /// Textures belong to one SDL renderer: changing it drops every cached texture (setting the
  /// same one again keeps them).
  void setRenderer(SDL_Renderer* renderer);

  /// Size in pixels of `text` at font size `px` (em height), `spacing` in 1/100 em.
  glm::vec2 measure(std::string_view text, float px, float spacing, bool bold);

  /// A rasterised text: `texture` holds the lines aligned inside its width; draw it scaled by
  /// `scale` to get the requested size.
  struct Raster {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    float scale = 1;
  };
  /// The cached raster of a text (rasterised now if missing). texture is null for an empty text
  /// or when no font is available.
  Raster get(std::string_view text, float px, float spacing, bool bold, TextAlign align);

  size_t cachedCount() const { return lru_.size(); }
  /// Rasterisations done so far (for tests and benchmarks: a steady frame adds none).
  uint64_t rasterCount() const { return rasterCount_; }

 private:
  struct Line {
    std::string text;
    int width = 0;
  };
  struct Layout {
    std::vector<Line> lines;
    int width = 0, height = 0, lineSkip = 0, fontHeight = 0;
  };
  TTF_Font* font(int size, bool bold);
  Layout layout(TTF_Font* f, std::string_view text, float spacingPx);
  int lineWidth(TTF_Font* f, std::string_view line, float spacingPx);
  SDL_Surface* rasterLine(TTF_Font* f, const std::string& line, float spacingPx);
  static int quantise(float px);

  struct Entry {
    std::string key;
    Raster raster;
  };
  // A font file's bytes, kept for TTF_OpenFontRW: mapped read-only where the system can (only
  // the pages FreeType reads are loaded, from the file cache), otherwise read whole.
  class FontFile {
   public:
    FontFile() = default;
    ~FontFile();
    FontFile(const FontFile&) = delete;
    FontFile& operator=(const FontFile&) = delete;
    /// Replaces what it holds with the file at `path`; false (and empty) when it can't be read.
    bool load(const std::filesystem::path& path);
    const uint8_t* data() const { return mapped_ ? mapped_ : bytes_.data(); }
    size_t size() const { return mapped_ ? mappedSize_ : bytes_.size(); }

   private:
    void clear();
    const uint8_t* mapped_ = nullptr;
    size_t mappedSize_ = 0;
    std::vector<uint8_t> bytes_;
  };
  FontFile regular_, bold_;  // bold_ empty: the regular font stands in
  std::map<std::pair<int, bool>, TTF_Font*> fonts_;
  std::list<Entry> lru_;  // front = most recent
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
  size_t capacity_;
  SDL_Renderer* renderer_ = nullptr;
  uint64_t rasterCount_ = 0;
  bool ttfStarted_ = false;
};

}  // namespace engine
