/*
 * Converts between level documents and level codes on the command line, and plays a level's proof
 * to see whether it wins. runLevelCode sorts the arguments and passes one source to encode or
 * decode; decode relies on readSharedLevel to tell a file from a code. Helpers hand their failures
 * up as text in `error`, and the command functions print it through fail(), which also supplies
 * the exit status. ProofWins stands apart from both commands: it builds the level, runs the
 * proof's script in a guest engine and judges the final state.
 */
#include "app/level_code_command.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/level_prove.h"
#include "app/solver.h"
#include "levels/level_code.h"
#include "platform/data/safe_io.h"
#include "platform/scene/guest_scope.h"

namespace cupful::app {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kUsage = "usage: cupful level encode FILE | cupful level decode CODE|FILE [--out FILE]";

// Game seconds a proof's play runs past its last event: time for the last shape to fall and
// settle and the cups to count it.
constexpr double kProofTail = 15;

// A level document file is small; anything much larger is not one.
constexpr std::uintmax_t kMaxLevelFileBytes = 1u << 20;

int fail(int status, const std::string& message) {
  std::fprintf(stderr, "cupful level: %s\n", message.c_str());
  return status;
}

// Parses a level document's text, keeping its keys in order (the order is part of a level).
bool parseDocument(const std::string& text, const std::string& file, Json& out, std::string& error) {
  nlohmann::json checked;  // the engine's reader first: it refuses nesting too deep to parse safely
  if (!engine::parseJson(text, checked, error)) {
    error = file + ": not JSON: " + error;
    return false;
  }
  // The second parse is for the key order, which the plain json type of the first one loses.
  // Exceptions are off, so a failure comes back as a discarded value.
  out = Json::parse(text, nullptr, false);
  if (out.is_discarded()) {
    error = file + ": not JSON";
    return false;
  }
  return true;
}

bool readFile(const std::string& file, std::string& text, std::string& error) {
  if (engine::readTextFile(file, text, error, kMaxLevelFileBytes)) return true;
  error = file + ": " + error;
  return false;
}

int encode(const std::string& file) {
  std::string text, error;
  Json document;
  if (!readFile(file, text, error) || !parseDocument(text, file, document, error)) return fail(1, error);
  // The object test comes first because the message should cover any document without a proof,
  // including a bare list or number.
  if (!document.is_object() || !document.contains("proof"))
    return fail(1, file + ": the level has no proof, so it has no code: prove it first (cupful level prove " + file + ")");
  std::string code;
  if (!EncodeLevelCode(document, code, error)) return fail(1, file + ": " + error);
  std::printf("%s\n", code.c_str());
  return 0;
}

int decode(const std::string& source, const std::string& out) {
  Json document;
  std::string error;
  if (!readSharedLevel(source, document, error)) return fail(1, error);
  const std::string text = document.dump(2) + "\n";
  if (out.empty()) {
    std::fputs(text.c_str(), stdout);
    return 0;
  }
  if (!engine::writeFileAtomically(out, text, error)) return fail(1, error);
  return 0;
}

}  // namespace

bool readSharedLevel(const std::string& source, nlohmann::ordered_json& document, std::string& error) {
  std::error_code ec;
  // Text of 4096 characters or more is not looked up as a file, since a long code is no sensible
  // path. The `ec` overload makes a failed lookup answer false instead of throwing, so the source
  // then goes on to be read as a code.
  if (source.size() < 4096 && std::filesystem::is_regular_file(source, ec)) {
    std::string text;
    if (!readFile(source, text, error)) return false;
    // The first character that is not white space decides: '{' means a document, anything else is
    // read as a code. An empty or blank file therefore goes to the code reader too.
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && text[first] == '{') {
      Json doc;
      if (!parseDocument(text, source, doc, error)) return false;
      if (!ValidateLevelDocument(doc, error)) {
        error = source + ": " + error;
        return false;
      }
      // Handed over only once validated, so a refused document file leaves the caller's `document`
      // as it was.
      document = std::move(doc);
      return true;
    }
    if (!DecodeLevelCode(text, document, error)) {
      error = source + ": " + error;
      return false;
    }
    return true;
  }
  // Catches a mistyped path such as "levels/my.json", which would otherwise get a puzzling
  // complaint about a bad code.
  if (source.find_first_of("./\\") != std::string::npos) {  // never in a code: a path
    error = source + ": no such file (nor is it a level code)";
    return false;
  }
  return DecodeLevelCode(source, document, error);
}

bool ProofWins(const nlohmann::ordered_json& document, std::string& why, const std::filesystem::path& assets) {
  LevelProof proof;
  nlohmann::json scene;
  if (!ReadProof(document, proof, why) || !BuildPlayerLevel(document, scene, why)) return false;
  // Set apart from any engine of the caller's: its random stream and current engine are put
  // back afterwards, and the play's log stays quiet.
  engine::GuestState guest;
  // Declared before the player, so the player is destroyed first, while the guest state is still
  // in place.
  engine::GuestScope scope(guest);
  LevelPlayer::Setup setup;
  setup.scene = kPlayerLevelScene;
  setup.seed = proof.seed;
  setup.assets = assets;
  setup.document = std::make_shared<const nlohmann::json>(std::move(scene));
  LevelPlayer player(setup);
  // Finds when the script's last event ends. Every press is looked at, since an early long one can
  // outlast a later short one: with a click at 2 s and presses 3 + 4 and 5 + 0.5, `last` is 7 and
  // the play may run to 22 s.
  double last = proof.plan.click.empty() ? 0 : proof.plan.clickAt;
  for (const Press& p : proof.plan.presses) last = std::max(last, p.down + p.hold);
  Outcome outcome;
  // False here means the play itself could not be carried out, with `why` already filled; a play
  // that ends without a win is described below.
  if (!player.play(proof.plan, last + kProofTail, outcome, why)) return false;
  if (outcome.state == GameState::Win) return true;
  char buf[160];
  std::snprintf(buf, sizeof buf, "its proof's script does not win it on seed %u: the level %s after %.1f s", proof.seed,
                outcome.state == GameState::Lose ? "was lost" : "was still going", outcome.time);
  why = buf;
  return false;
}

bool isLevelCodeCommand(const std::vector<std::string>& args) {
  return args.size() >= 2 && args[0] == "level" && (args[1] == "encode" || args[1] == "decode");
}

// Expects arguments that isLevelCodeCommand accepted, because args[1] is read without a size
// check.
int runLevelCode(const std::vector<std::string>& args) {
  std::vector<std::string> plain;
  std::string out;
  for (size_t i = 2; i < args.size(); ++i) {
    // Only decode takes --out; after encode it falls through to the unknown flag message.
    if (args[i] == "--out" && args[1] == "decode") {
      if (i + 1 == args.size()) return fail(2, "--out needs a file\n" + std::string(kUsage));
      out = args[++i];
    } else if (args[i].size() > 1 && args[i][0] == '-' && args[i][1] == '-') {
      return fail(2, "unknown flag '" + args[i] + "'\n" + kUsage);
    } else {
      plain.push_back(args[i]);
    }
  }
  if (plain.size() != 1) return fail(2, std::string(args[1] == "encode" ? "a level file" : "a code or a file") + " is needed\n" + kUsage);
  if (!out.empty()) {
    // Tested before any decoding, so a wrong output folder is reported before the source is even
    // read.
    std::string error;
    if (!engine::outputFolderExists(out, error)) return fail(1, error);
  }
  return args[1] == "encode" ? encode(plain[0]) : decode(plain[0], out);
}

}  // namespace cupful::app
