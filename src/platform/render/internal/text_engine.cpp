/*
 * Turns strings into white SDL textures, or just into their pixel sizes, through SDL_ttf.
 * measure() and get() share one path: quantise the size, fetch an open font for it, and let
 * layout() split the text at line breaks and size each line. get() then draws the lines onto one
 * canvas, uploads it and keeps the texture in a most-recent-first list that index_ looks up by
 * key. Opened fonts read straight from the FontFile bytes, which must therefore outlive them.
 * get() needs a renderer set beforehand; measure() does not.
 */
#include "platform/render/internal/text_engine.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/log/log.h"

#if defined(__unix__) && !defined(__EMSCRIPTEN__)
#define CUPFUL_MAP_FONTS 1
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace engine {

namespace {

// Decodes one UTF-8 sequence; malformed bytes come out as U+FFFD, one byte at a time.
uint32_t nextCodepoint(std::string_view s, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  uint8_t b = byte(i);
  // The lead byte's top bits tell how many bytes follow: 0xC3 >> 5 is 0x6, so one; 0xE2 >> 4 is
  // 0xE, so two. A stray continuation byte gives -1.
  int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
  // A plain ASCII byte can't fail the bound because of the + 1; a longer sequence fails it when
  // the string ends before its last byte.
  if (extra < 0 || i + static_cast<size_t>(extra) >= s.size() + (extra == 0 ? 1 : 0)) {
    ++i;
    return extra == 0 ? b : 0xFFFD;
  }
  // Keeps only the lead byte's payload bits. For C3 A9 the mask is 0x1F, leaving 3, and the loop
  // makes (3 << 6) | 0x29 = 0xE9.
  uint32_t cp = extra == 0 ? b : b & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    uint8_t c = byte(i + static_cast<size_t>(k));
    if ((c >> 6) != 0x2) {
      // Steps over the lead byte only, so the byte that broke the sequence is decoded in its own
      // right next.
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  i += static_cast<size_t>(extra) + 1;
  return cp;
}

}  // namespace

// The capacity is at least 1 because get() evicts after inserting: with 0 it would destroy the
// very texture it returns.
TextEngine::TextEngine(const std::filesystem::path& fontDir, size_t capacity) : capacity_(std::max<size_t>(capacity, 1)) {
  if (TTF_Init() != 0) {  // counted: each TTF_Init is matched by one TTF_Quit
    Log::error(std::string("Text: the font library could not start: ") + TTF_GetError());
    return;
  }
  ttfStarted_ = true;
  const std::filesystem::path system = "/usr/share/fonts/truetype/dejavu";
  // Each face falls back on its own, so the bold one may come from the system while the regular
  // one comes from fontDir.
  for (auto [font, file] : {std::pair{&regular_, "DejaVuSans.ttf"}, std::pair{&bold_, "DejaVuSans-Bold.ttf"}})
    if (fontDir.empty() || !font->load(fontDir / file)) font->load(system / file);
  if (!hasFont()) Log::error("Text: no font found (DejaVuSans.ttf in assets/fonts or the system); texts are not drawn");
}

TextEngine::FontFile::~FontFile() { clear(); }

void TextEngine::FontFile::clear() {
#ifdef CUPFUL_MAP_FONTS
  if (mapped_) munmap(const_cast<uint8_t*>(mapped_), mappedSize_);
#endif
  // With mapped_ null, data() and size() turn to bytes_, and a second clear() does not unmap
  // again.
  mapped_ = nullptr;
  mappedSize_ = 0;
  bytes_.clear();
}

bool TextEngine::FontFile::load(const std::filesystem::path& path) {
  // Emptied before anything can fail: size() being 0 is how hasFont() and font() tell that a face
  // is absent.
  clear();
#ifdef CUPFUL_MAP_FONTS
  // Without blocking: a FIFO put where a font should be is refused by the check below.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  void* p = MAP_FAILED;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    p = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  // The mapping stays valid after its descriptor is closed.
  close(fd);
  if (p == MAP_FAILED) return false;
  mapped_ = static_cast<const uint8_t*>(p);
  mappedSize_ = static_cast<size_t>(st.st_size);
  return true;
#else
  // The whole file in one read (byte by byte through a stream iterator it cost a noticeable
  // part of start-up).
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  // The stream was opened at its end, so the position is the file's size, or -1 on failure.
  const std::streamoff size = in.tellg();
  if (size <= 0) return false;
  bytes_.resize(static_cast<size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes_.data()), static_cast<std::streamsize>(size))) {
    bytes_.clear();
    return false;
  }
  return true;
#endif
}

// Textures go first, then the fonts, then the library they depend on. The FontFile members are
// destroyed after this body, so no open font loses its bytes.
TextEngine::~TextEngine() {
  setRenderer(nullptr);
  for (auto& [key, f] : fonts_) TTF_CloseFont(f);
  if (ttfStarted_) TTF_Quit();
}

// Must be called while the old renderer still exists, since its textures are destroyed here. The
// list and index_ are emptied together because index_ holds iterators into the list.
void TextEngine::setRenderer(SDL_Renderer* renderer) {
  if (renderer == renderer_) return;  // the textures stay valid on their own renderer
  for (Entry& e : lru_)
    if (e.raster.texture) SDL_DestroyTexture(e.raster.texture);
  lru_.clear();
  index_.clear();
  renderer_ = renderer;
}

int TextEngine::quantise(float px) {
  // Small sizes exactly; larger ones in steps of 4 px, scaled by at most 5% when drawn.
  int q = px <= 40.0f ? static_cast<int>(std::lround(px)) : static_cast<int>(std::lround(px / 4.0f)) * 4;
  return std::clamp(q, 1, 400);
}

TTF_Font* TextEngine::font(int size, bool bold) {
  if (!hasFont()) return nullptr;
  auto key = std::make_pair(size, bold);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  // Closes all the fonts at once when the table is full, so a pointer from an earlier call may
  // dangle after this one. measure() and get() each fetch one font and finish with it before the
  // next call.
  if (fonts_.size() >= 32) {
    for (auto& [k, f] : fonts_) TTF_CloseFont(f);
    fonts_.clear();
  }
  const FontFile& bytes = bold && bold_.size() > 0 ? bold_ : regular_;
  // SDL reads this memory in place, without a copy. The 1 passed to TTF_OpenFontRW hands rw over
  // to SDL_ttf, which closes it.
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  TTF_Font* f = rw ? TTF_OpenFontRW(rw, 1, size) : nullptr;
  if (!f) {
    Log::error(std::string("Text: the font could not be opened: ") + TTF_GetError());
    return nullptr;
  }
  TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
  fonts_[key] = f;
  return f;
}

namespace {
// Walks the glyphs of one line with kerning and extra spacing, calling at(codepoint, x) with
// each glyph's left edge; returns the line's advance width.
template <class At>
float forEachGlyph(TTF_Font* f, std::string_view line, float spacingPx, At&& at) {
  float x = 0;
  uint32_t prev = 0;
  size_t i = 0, count = 0;
  while (i < line.size()) {
    uint32_t cp = nextCodepoint(line, i);
    int minx, maxx, miny, maxy, advance = 0;
    if (TTF_GlyphMetrics32(f, cp, &minx, &maxx, &miny, &maxy, &advance) != 0) advance = 0;
    if (prev) x += static_cast<float>(TTF_GetFontKerningSizeGlyphs32(f, prev, cp));
    // Spacing goes before every glyph but the first, so none trails the line. Three glyphs
    // advancing 10 with spacing 2 and no kerning start at 0, 12 and 24, and the width is 34.
    if (count++) x += spacingPx;
    at(cp, x);
    x += static_cast<float>(advance);
    prev = cp;
  }
  return x;
}
}  // namespace

int TextEngine::lineWidth(TTF_Font* f, std::string_view line, float spacingPx) {
  if (line.empty()) return 0;
  if (spacingPx == 0.0f) {
    int w = 0, h = 0;
    // SDL_ttf needs a terminating zero, which a string_view does not promise.
    std::string s(line);
    TTF_SizeUTF8(f, s.c_str(), &w, &h);
    return w;
  }
  const float x = forEachGlyph(f, line, spacingPx, [](uint32_t, float) {});
  // Rounded up so a fractional width keeps its last column; strongly negative spacing can take the
  // sum below 0.
  return std::max(0, static_cast<int>(std::ceil(x)));
}

TextEngine::Layout TextEngine::layout(TTF_Font* f, std::string_view text, float spacingPx) {
  Layout l;
  l.fontHeight = TTF_FontHeight(f);
  l.lineSkip = TTF_FontLineSkip(f);
  size_t start = 0;
  while (true) {
    size_t end = text.find('\n', start);
    std::string_view part = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    Line line{std::string(part), lineWidth(f, part, spacingPx)};
    l.width = std::max(l.width, line.width);
    l.lines.push_back(std::move(line));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // Only the lines before the last add a full skip: three lines with font height 20 and skip 24
  // make 20 + 48 = 68. The loop pushes at least one line, so size() - 1 can't wrap.
  l.height = l.fontHeight + l.lineSkip * static_cast<int>(l.lines.size() - 1);
  return l;
}

glm::vec2 TextEngine::measure(std::string_view text, float px, float spacing, bool bold) {
  // Written as a negation so that NaN is refused too.
  if (text.empty() || !(px > 0.0f)) return {0, 0};
  int q = quantise(px);
  float scale = px / static_cast<float>(q);
  TTF_Font* f = font(q, bold);
  if (!f) {
    // No font: a rough guess so layouts still get sensible sizes.
    size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    // Takes the average line, counting bytes and line breaks: "ab\ncd" at 10 px gives 5 * 10 * 0.6
    // / 2 = 15 wide and 23.4 high.
    return {static_cast<float>(text.size()) * px * 0.6f / static_cast<float>(lines), px * 1.17f * static_cast<float>(lines)};
  }
  Layout l = layout(f, text, spacing * 0.01f * static_cast<float>(q));
  return {static_cast<float>(l.width) * scale, static_cast<float>(l.height) * scale};
}

// Returns a surface the caller must free, or null on failure. With spacing, glyphs are placed by
// the same walk that lineWidth() measures with, so both agree.
SDL_Surface* TextEngine::rasterLine(TTF_Font* f, const std::string& line, float spacingPx) {
  const SDL_Color white{255, 255, 255, 255};
  if (spacingPx == 0.0f) return TTF_RenderUTF8_Blended(f, line.c_str(), white);
  int w = lineWidth(f, line, spacingPx);
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, std::max(w, 1), TTF_FontHeight(f), 32, SDL_PIXELFORMAT_ARGB8888);
  if (!out) return nullptr;
  // Transparent but white: blending white glyphs over it keeps the colour white and changes only
  // alpha, so soft edges do not darken.
  SDL_FillRect(out, nullptr, 0x00FFFFFF);
  forEachGlyph(f, line, spacingPx, [&](uint32_t cp, float x) {
    if (SDL_Surface* g = TTF_RenderGlyph32_Blended(f, cp, white)) {
      SDL_SetSurfaceBlendMode(g, SDL_BLENDMODE_BLEND);
      SDL_Rect dst{static_cast<int>(std::lround(x)), 0, g->w, g->h};
      SDL_BlitSurface(g, nullptr, out, &dst);
      SDL_FreeSurface(g);
    }
  });
  return out;
}

// The returned texture stays owned by the cache: it is valid until the entry is evicted or the
// renderer changes, and callers must not destroy it.
TextEngine::Raster TextEngine::get(std::string_view text, float px, float spacing, bool bold, TextAlign align) {
  if (text.empty() || !(px > 0.0f) || !renderer_) return {};
  int q = quantise(px);
  float scale = px / static_cast<float>(q);
  // The text comes last, after fixed fields, so its content can't be mistaken for them. The scale
  // is left out: 42 px and 43 px share the raster of size 44, and each call sets its own scale on
  // the copy it returns.
  std::string key = std::to_string(q) + (bold ? "b" : "r") + std::to_string(std::lround(spacing * 100.0f)) + "a" +
                    std::to_string(static_cast<int>(align)) + "|" + std::string(text);
  if (auto it = index_.find(key); it != index_.end()) {
    // Moving the node within the list keeps the iterator stored in index_ valid.
    lru_.splice(lru_.begin(), lru_, it->second);
    Raster r = it->second->raster;
    r.scale = scale;
    return r;
  }
  TTF_Font* f = font(q, bold);
  if (!f) return {};
  float spacingPx = spacing * 0.01f * static_cast<float>(q);
  Layout l = layout(f, text, spacingPx);
  Raster r;
  // A text of line breaks alone has width 0, and SDL makes no texture without area.
  r.width = std::max(l.width, 1);
  r.height = std::max(l.height, 1);
  r.scale = scale;
  SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, r.width, r.height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!canvas) return {};
  SDL_FillRect(canvas, nullptr, 0x00FFFFFF);
  for (size_t i = 0; i < l.lines.size(); ++i) {
    const Line& line = l.lines[i];
    // An empty line draws nothing but still keeps its row, as y is counted from i.
    if (line.text.empty()) continue;
    SDL_Surface* s = rasterLine(f, line.text, spacingPx);
    if (!s) continue;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    if (!argb) continue;
    int x = align == TextAlign::Left ? 0 : align == TextAlign::Right ? r.width - line.width : (r.width - line.width) / 2;
    int y = l.lineSkip * static_cast<int>(i);
    // Lines never overlap: copy coverage as it is.
    SDL_SetSurfaceBlendMode(argb, SDL_BLENDMODE_NONE);
    SDL_Rect dst{x, y, argb->w, argb->h};
    SDL_BlitSurface(argb, nullptr, canvas, &dst);
    SDL_FreeSurface(argb);
  }
  r.texture = SDL_CreateTextureFromSurface(renderer_, canvas);
  SDL_FreeSurface(canvas);
  if (!r.texture) {
    Log::error(std::string("Text: texture could not be made: ") + SDL_GetError());
    return {};
  }
  SDL_SetTextureBlendMode(r.texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(r.texture, SDL_ScaleModeLinear);
  ++rasterCount_;
  lru_.push_front(Entry{key, r});
  index_[key] = lru_.begin();
  while (lru_.size() > capacity_) {
    Entry& last = lru_.back();
    if (last.raster.texture) SDL_DestroyTexture(last.raster.texture);
    // The index entry goes first, because its key is read from the list node that pop_back()
    // destroys.
    index_.erase(last.key);
    lru_.pop_back();
  }
  return r;
}

}  // namespace engine
