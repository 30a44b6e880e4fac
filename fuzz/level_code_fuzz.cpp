// The level code decoder on any input. Half the inputs are taken as a code's text; the other
// half as the bytes behind a checksum that holds (WrapLevelCodeBytes), so the fuzzer reaches the
// decompressor, the unpacker and the checks of the document instead of stopping at the
// checksum. A code that decodes encodes again and decodes to the same document.
#include <cstdlib>

#include "fuzz_support.h"
#include "levels/level_code.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::setUpOnce();
  if (size == 0) return 0;
  const std::string_view rest = fuzz_support::text(data + 1, size - 1);
  const std::string code = (data[0] & 1) ? cupful::WrapLevelCodeBytes(rest) : std::string(rest);
  nlohmann::ordered_json document, again;
  std::string error, recoded;
  if (!cupful::DecodeLevelCode(code, document, error)) {
    if (error.empty()) std::abort();  // every refusal says why
    return 0;
  }
  if (!cupful::EncodeLevelCode(document, recoded, error) || !cupful::DecodeLevelCode(recoded, again, error) ||
      again != document)
    std::abort();
  return 0;
}
