// Preference store: a get of an existing key, and a committed set, on a real file.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/log/log.h"
#include "platform/storage/pref_store.h"

namespace {

// A store in a fresh temporary folder, removed with the fixture.
struct TempStore {
  std::filesystem::path dir;
  std::unique_ptr<engine::PrefStore> store;

  explicit TempStore(const char* name) {
    dir = std::filesystem::temp_directory_path() / ("cupful-bench-" + std::string(name) + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    store = engine::PrefStore::open(dir / "prefs.sqlite");
  }
  ~TempStore() {
    store.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

void BM_PrefsGet(benchmark::State& state) {
  TempStore t("get");
  for (int i = 0; i < 100; ++i) t.store->setInt("key" + std::to_string(i), i);
  t.store->setInt("bestScore", 1234);
  for (auto _ : state) {
    benchmark::DoNotOptimize(t.store->getInt("bestScore", 0));
  }
}
BENCHMARK(BM_PrefsGet);

void BM_PrefsSet(benchmark::State& state) {
  TempStore t("set");
  std::int64_t value = 0;
  for (auto _ : state) {
    if (!t.store->setInt("bestScore", ++value)) state.SkipWithError("set failed");
  }
  state.counters["persistent"] = t.store->persistent() ? 1 : 0;
}
BENCHMARK(BM_PrefsSet);

}  // namespace
