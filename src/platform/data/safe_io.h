#pragma once
/// @file
/// The one way the game reads JSON and files and writes its output files: bounded file reads,
/// a JSON parser that refuses, with a message, everything nlohmann's parser would throw or
/// recurse on (malformed text, a number too large for a double, nesting deeper than
/// kMaxJsonDepth), and whole-file writes that never leave a partial file behind. Readers: the
/// scene and template loader, data assets, the script reader, save records and JsonUtils;
/// writers: screenshots and the run report.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

/// Deepest nesting of arrays and objects accepted in any JSON text. Every authored file is
/// far shallower; the limit keeps recursive copies, compares and dumps of a parsed value off
/// the end of the stack.
inline constexpr int kMaxJsonDepth = 128;

/// Largest file readTextFile() accepts by default (every asset is far smaller).
inline constexpr std::uintmax_t kMaxTextFileBytes = 16u << 20;

/// Parses `text` into `out`. Returns false with `error` (nlohmann's message with its
/// position, or the depth at which nesting went too deep) and `out` null on any fault.
/// `allowComments` accepts `//` and `/* */` comments (scene and template files). Never throws.
/// Most texts are read by a quick reader of the engine's own; nlohmann's parser reads the rest
/// and gives the messages.
bool parseJson(std::string_view text, nlohmann::json& out, std::string& error, bool allowComments = false);

/// parseJson()'s quick reader alone: true with `out` when it read the whole of `text`; false,
/// `out` null, on any fault and on the rare forms it leaves to nlohmann's parser (a byte order
/// mark, integers of more than 18 digits). What it reads equals nlohmann's result, value for
/// value and type for type (the tests compare the two).
bool readJsonQuickly(std::string_view text, nlohmann::json& out, bool allowComments = false);

/// Reads the whole of `file` into `out`. Only a regular file (after symlinks) of at most
/// `maxBytes` is read: a folder, FIFO, device or larger file is refused with `error` (which
/// does not name the file; the caller adds it), so a read never blocks or exhausts memory.
/// A missing file gives "does not exist".
bool readTextFile(const std::filesystem::path& file, std::string& out, std::string& error,
                  std::uintmax_t maxBytes = kMaxTextFileBytes);

/// Writes `bytes` as the whole of `file`: into a temporary file beside it, then renamed over
/// it, so a failed write (full disk, I/O error) leaves no partial file and an older file of
/// that name unchanged. A `file` that exists and is not a regular file (a device, a folder)
/// is refused. Returns false with `error` naming the file and the reason.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes, std::string& error);

/// True when the folder `file` would be written in exists (a relative `file` is taken from
/// the working folder). Otherwise false with `error` naming both: output files are never given
/// folders of their own making, so a mistyped path fails before any work is done.
bool outputFolderExists(const std::filesystem::path& file, std::string& error);

}  // namespace engine
