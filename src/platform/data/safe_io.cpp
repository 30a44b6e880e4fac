#include "platform/data/safe_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

}  // namespace

bool parseJson(std::string_view text, Json& out, std::string& error, bool allowComments) {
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
