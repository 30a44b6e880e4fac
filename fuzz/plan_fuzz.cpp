// The solver's plan reader on any text: a plan it reads is written back and read again the same.
#include <cstdlib>

#include "app/solver.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::setUpOnce();
  cupful::app::Plan plan, again;
  std::string error;
  if (!cupful::app::planFromScript(std::string(fuzz_support::text(data, size)), plan, error)) return 0;
  const std::string text = cupful::app::scriptText(plan);
  if (!cupful::app::planFromScript(text, again, error) || cupful::app::scriptText(again) != text) std::abort();
  return 0;
}
