#include "platform/data/safe_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/math/number_text.h"

namespace engine {
namespace {

using Json = nlohmann::json;
using DomParser = nlohmann::detail::json_sax_dom_parser<Json>;

// nlohmann's own DOM builder with a depth count in front of it, and its errors (including
// the number overflow that parse() throws as out_of_range, not parse_error) kept as text.
class BoundedDom {
 public:
  explicit BoundedDom(Json& out) : dom_(out, false) {}

  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(Json::number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(Json::number_float_t v, const Json::string_t& s) { return dom_.number_float(v, s); }
  bool string(Json::string_t& v) { return dom_.string(v); }
  bool binary(Json::binary_t& v) { return dom_.binary(v); }
  bool start_object(std::size_t n) { return enter() && dom_.start_object(n); }
  bool key(Json::string_t& v) { return dom_.key(v); }
  bool end_object() {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t n) { return enter() && dom_.start_array(n); }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
    error = e.what();
    // The overflow message has no position of its own.
    if (e.id == 406) error += " at byte " + std::to_string(position);
    return false;
  }

  std::string error;

 private:
  bool enter() {
    if (++depth_ <= kMaxJsonDepth) return true;
    error = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels of arrays and objects";
    return false;
  }

  DomParser dom_;
  int depth_ = 0;
};

// A one-pass reader for the JSON the game ships and writes, several times quicker than going
// through nlohmann's lexer and SAX handler: it builds the values in place and copies a string
// once. It gives up (false) on any fault and on the rare forms it does not read itself (a byte
// order mark, integers of more than 18 digits, a number from_chars does not take whole), and
// nlohmann's parser then reads the text: its values, and its messages for a fault, are the
// same as ever. What it does read it reads exactly as nlohmann's parser does: the same types
// (unsigned for a non-negative integer, signed for a negative one, double with a fraction or
// exponent, rounded as strtod rounds), the last of duplicate keys, UTF-8 checked the same way.
class QuickReader {
 public:
  QuickReader(std::string_view text, bool comments)
      : p_(text.data()), end_(text.data() + text.size()), comments_(comments) {}

  bool document(Json& out) {
    if (p_ != end_ && static_cast<unsigned char>(*p_) == 0xEF) return false;  // a byte order mark
    return skip() && value(out, 0) && skip() && p_ == end_;
  }

 private:
  // Whitespace and, where allowed, comments; false on a comment left open or a stray '/', and
  // on a NUL byte in a comment (which nlohmann's lexer takes as the end of the text).
  bool skip() {
    while (p_ != end_ && kSpace[static_cast<unsigned char>(*p_)]) ++p_;
    return p_ == end_ || *p_ != '/' || !comments_ || skipComments();
  }

  bool skipComments() {
    for (;;) {
      while (p_ != end_ && kSpace[static_cast<unsigned char>(*p_)]) ++p_;
      if (p_ == end_ || *p_ != '/') return true;
      if (end_ - p_ < 2) return false;
      if (p_[1] == '/') {
        p_ += 2;
        while (p_ != end_ && *p_ != '\n' && *p_ != '\r' && *p_ != '\0') ++p_;
        if (p_ != end_ && *p_ == '\0') return false;
      } else if (p_[1] == '*') {
        const std::string_view rest(p_ + 2, static_cast<size_t>(end_ - p_ - 2));
        const size_t close = rest.find("*/");
        if (close == std::string_view::npos || rest.substr(0, close).find('\0') != std::string_view::npos) return false;
        p_ += 2 + close + 2;
      } else {
        return false;
      }
    }
  }

  bool value(Json& out, int depth) {
    if (p_ == end_) return false;
    switch (*p_) {
      case '{': return object(out, depth + 1);
      case '[': return array(out, depth + 1);
      case '"': {
        out = Json::string_t();
        return string(out.get_ref<Json::string_t&>());
      }
      case 't': return literal("true", out, Json(true));
      case 'f': return literal("false", out, Json(false));
      case 'n': return literal("null", out, Json());
      default: return number(out);
    }
  }

  bool object(Json& out, int depth) {
    if (depth > kMaxJsonDepth) return false;
    out = Json::object();
    auto& members = out.get_ref<Json::object_t&>();
    ++p_;
    if (!skip()) return false;
    if (p_ != end_ && *p_ == '}') return ++p_, true;
    std::string key;
    for (;;) {
      if (p_ == end_ || *p_ != '"' || !string(key) || !skip() || p_ == end_ || *p_ != ':') return false;
      ++p_;
      // A later duplicate replaces the earlier value, as nlohmann's parser does.
      if (!skip() || !value(members[key], depth) || !skip() || p_ == end_) return false;
      if (*p_ == '}') return ++p_, true;
      if (*p_++ != ',' || !skip()) return false;
    }
  }

  bool array(Json& out, int depth) {
    if (depth > kMaxJsonDepth) return false;
    out = Json::array();
    auto& items = out.get_ref<Json::array_t&>();
    items.reserve(4);  // most arrays are points and colours: one allocation instead of three
    ++p_;
    if (!skip()) return false;
    if (p_ != end_ && *p_ == ']') return ++p_, true;
    for (;;) {
      if (!value(items.emplace_back(), depth) || !skip() || p_ == end_) return false;
      if (*p_ == ']') return ++p_, true;
      if (*p_++ != ',' || !skip()) return false;
    }
  }

  bool literal(std::string_view word, Json& out, Json v) {
    if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
    p_ += word.size();
    out = std::move(v);
    return true;
  }

  // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
  bool number(Json& out) {
    const char* start = p_;
    const bool negative = *p_ == '-';
    if (negative) ++p_;
    const char* digits = p_;
    if (p_ == end_ || !isDigit(*p_)) return false;
    if (*p_ == '0') ++p_;
    else
      while (p_ != end_ && isDigit(*p_)) ++p_;
    const char* intEnd = p_;
    bool real = false;
    if (p_ != end_ && *p_ == '.') {
      real = true;
      ++p_;
      if (p_ == end_ || !isDigit(*p_)) return false;
      while (p_ != end_ && isDigit(*p_)) ++p_;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      real = true;
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || !isDigit(*p_)) return false;
      while (p_ != end_ && isDigit(*p_)) ++p_;
    }
    if (real) {
      // Rounded as strtod rounds (from_chars where the library has it); out of range is left
      // to nlohmann's parser, which says so.
      double v = 0;
      if (!parseWhole(std::string_view(start, static_cast<size_t>(p_ - start)), v)) return false;
      out = v;
      return true;
    }
    if (intEnd - digits > 18) return false;  // may not fit: nlohmann's parser decides
    uint64_t v = 0;
    for (const char* d = digits; d != intEnd; ++d) v = v * 10 + static_cast<uint64_t>(*d - '0');
    if (negative) out = -static_cast<Json::number_integer_t>(v);
    else out = static_cast<Json::number_unsigned_t>(v);
    return true;
  }

  // The string starting at the opening quote, into `out`.
  bool string(std::string& out) {
    out.clear();
    ++p_;
    for (;;) {
      const char* run = p_;
      while (p_ != end_ && kPlain[static_cast<unsigned char>(*p_)]) ++p_;
      out.append(run, static_cast<size_t>(p_ - run));
      if (p_ == end_) return false;
      const unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '"') return ++p_, true;
      if (c < 0x20) return false;
      if (c == '\\') {
        if (!escape(out)) return false;
      } else if (!utf8(out)) {
        return false;
      }
    }
  }

  bool escape(std::string& out) {
    if (end_ - p_ < 2) return false;
    const char e = p_[1];
    p_ += 2;
    switch (e) {
      case '"': out += '"'; return true;
      case '\\': out += '\\'; return true;
      case '/': out += '/'; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'u': break;
      default: return false;
    }
    uint32_t cp = 0;
    if (!hex4(cp) || (cp >= 0xDC00 && cp <= 0xDFFF)) return false;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      uint32_t low = 0;
      if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
      p_ += 2;
      if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return true;
  }

  bool hex4(uint32_t& cp) {
    if (end_ - p_ < 4) return false;
    for (int i = 0; i < 4; ++i) {
      const char h = *p_++;
      uint32_t d;
      if (h >= '0' && h <= '9') d = static_cast<uint32_t>(h - '0');
      else if (h >= 'a' && h <= 'f') d = static_cast<uint32_t>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F') d = static_cast<uint32_t>(h - 'A' + 10);
      else return false;
      cp = cp << 4 | d;
    }
    return true;
  }

  // One well-formed UTF-8 sequence (no overlong forms, surrogates or code points past
  // U+10FFFF), copied.
  bool utf8(std::string& out) {
    const auto at = [&](int i) { return static_cast<unsigned char>(p_[i]); };
    const unsigned char c = at(0);
    int length = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF) length = 2;
    else if (c >= 0xE0 && c <= 0xEF) length = 3, lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
    else if (c >= 0xF0 && c <= 0xF4) length = 4, lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
    else return false;
    if (end_ - p_ < length || at(1) < lo || at(1) > hi) return false;
    for (int i = 2; i < length; ++i)
      if (at(i) < 0x80 || at(i) > 0xBF) return false;
    out.append(p_, static_cast<size_t>(length));
    p_ += length;
    return true;
  }

  static bool isDigit(char c) { return c >= '0' && c <= '9'; }

  // Bytes a string holds as they are: printable ASCII but the quote and the backslash.
  static constexpr auto kPlain = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c) plain[static_cast<size_t>(c)] = c != '"' && c != '\\';
    return plain;
  }();
  // JSON's whitespace.
  static constexpr auto kSpace = [] {
    std::array<bool, 256> space{};
    for (const char c : {' ', '\n', '\r', '\t'}) space[static_cast<unsigned char>(c)] = true;
    return space;
  }();

  const char* p_;
  const char* end_;
  bool comments_;
};

}  // namespace

bool readJsonQuickly(std::string_view text, Json& out, bool allowComments) {
  QuickReader reader(text, allowComments);
  if (reader.document(out)) return true;
  out = Json();
  return false;
}

bool parseJson(std::string_view text, Json& out, std::string& error, bool allowComments) {
  if (readJsonQuickly(text, out, allowComments)) return true;
  out = Json();
  bool ok = false;
  std::string why;
  try {
    BoundedDom sax(out);
    ok = Json::sax_parse(text, &sax, Json::input_format_t::json, true, allowComments);
    why = std::move(sax.error);
  } catch (const std::exception& e) {
    why = e.what();
    ok = false;
  }
  if (ok) return true;
  out = Json();
  error = why.empty() ? "malformed JSON" : why;
  return false;
}

bool readTextFile(const std::filesystem::path& file, std::string& out, std::string& error, std::uintmax_t maxBytes) {
  out.clear();
  // Opened without blocking and checked on the open descriptor, so a FIFO with no writer or
  // a file swapped in after a check can neither stall nor slip through.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = errno == ENOENT ? "does not exist" : std::string("cannot be opened: ") + std::strerror(errno);
    return false;
  }
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0;
  if (!ok) {
    error = std::string("cannot be read: ") + std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? "is a folder, not a file" : "is not a regular file";
    ok = false;
  } else if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
    error = "is " + std::to_string(st.st_size) + " bytes, more than the " + std::to_string(maxBytes) + " accepted";
    ok = false;
  }
  // The size seen by fstat bounds the read: a file growing meanwhile is cut there.
  if (ok) out.resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (ok && done < out.size()) {
    const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::string("cannot be read: ") + std::strerror(errno);
      ok = false;
    } else if (n == 0) {
      break;
    } else {
      done += static_cast<size_t>(n);
    }
  }
  ::close(fd);
  if (!ok) {
    out.clear();
    return false;
  }
  out.resize(done);
  return true;
}

bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes, std::string& error) {
  const auto failWith = [&](const std::string& why) {
    error = "cannot write '" + file.string() + "': " + why;
    return false;
  };
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return failWith("it is not a regular file");
  std::filesystem::path temp = file;
  temp += ".tmp-" + std::to_string(::getpid());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return failWith(std::strerror(errno));
  std::string why;
  for (size_t done = 0; done < bytes.size() && why.empty();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) why = n < 0 ? std::strerror(errno) : "nothing was written";
    else done += static_cast<size_t>(n);
  }
  // Delayed allocation can report a full disk only here.
  if (::close(fd) != 0 && why.empty()) why = std::strerror(errno);
  if (why.empty() && ::rename(temp.c_str(), file.c_str()) != 0) why = std::strerror(errno);
  if (why.empty()) return true;
  ::unlink(temp.c_str());
  return failWith(why);
}

bool outputFolderExists(const std::filesystem::path& file, std::string& error) {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::absolute(file, ec).parent_path();
  if (!ec && std::filesystem::is_directory(folder, ec)) return true;
  error = "no folder '" + folder.string() + "' to write '" + file.string() + "' in";
  return false;
}

}  // namespace engine
