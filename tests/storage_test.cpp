// Preference store, save-game store and data assets: typed values, restarts, corrupt files,
// a killed writer, and the lookup rules of data assets.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <iostream>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fault_support.h"
#include "platform/data/data_assets.h"
#include "platform/log/log.h"
#include "platform/storage/pref_store.h"
#include "platform/storage/save_store.h"

namespace fs = std::filesystem;
using engine::DataAssets;
using engine::Log;
using engine::LogLevel;
using engine::PrefStore;
using engine::SaveStore;

namespace {

// Binary mode keeps the bytes as they are on disk. No error is reported: a path that cannot be
// read comes back as an empty string, so callers that need content must check for it themselves. A
// folder gives an empty string too.
std::string readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Truncates first, so a store file that was already there is replaced whole. The stream is flushed
// and closed when the function returns, so a store opened by the next statement sees the full
// content.
void writeBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Runs SQL on a file with a connection of its own, outside the stores.
void rawExec(const fs::path& file, const std::string& sql) {
  // An ASSERT in here ends only this helper, not the test that called it. The error text is copied
  // before sqlite3_free releases it, and the connection is closed before the result is asserted,
  // so a failing statement leaves no connection open on the file.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
  const std::string message = err ? err : "";
  sqlite3_free(err);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

// Looks at the top level of the folder and matches on the name alone, so a companion such as
// prefs.sqlite.corrupt-1-wal counts as an entry of its own.
std::vector<fs::path> asideFiles(const fs::path& dir) {
  std::vector<fs::path> out;
  for (auto& e : fs::directory_iterator(dir)) {
    if (e.path().filename().string().find(".corrupt-") != std::string::npos) out.push_back(e.path());
  }
  return out;
}

// A fresh folder per test, removed afterwards; the log is captured quietly.
class StorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Suite and test name tell the tests apart, and the process id tells apart runs going on at
    // the same time. Parameterised gtest names contain slashes, which would turn into nested
    // folders, so they are replaced.
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    dir_ = fs::temp_directory_path() / ("cupful-" + name + "-" + std::to_string(getpid()));
    // A run that was stopped early may have left a folder under the same name, and tests count
    // files here, so the folder has to start empty.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    file_ = dir_ / "prefs.sqlite";
    Log::setEcho(false);
    // The log is shared by the whole process. Tests assert exact numbers of lines, so messages of
    // the previous test must go first.
    Log::clear();
  }
  void TearDown() override {
    Log::setEcho(true);
    std::error_code ec;
    // The error_code overload reports a failed cleanup instead of throwing out of TearDown.
    fs::remove_all(dir_, ec);
  }

  // Every logged line of `level` since the start of the test.
  static std::vector<std::string> lines(LogLevel level) {
    std::vector<std::string> out;
    for (auto& line : Log::lines()) {
      if (line.level == level) out.push_back(line.text);
    }
    return out;
  }

  fs::path dir_;
  fs::path file_;
};

// Expects `key` to read back as `value` through its own getter and as the default through
// the other two.
void expectHolds(const PrefStore& store, const std::string& key, const PrefStore::Value& value) {
  SCOPED_TRACE("key '" + key + "'");
  EXPECT_TRUE(store.hasKey(key));
  // These three defaults match no value that the tests store, so a returned default cannot be
  // mistaken for a stored value. With 2.0 stored, getReal must give 2.0 and getInt must give
  // 424242; an answer of 2 would mean that the type was converted on the way.
  const std::int64_t defInt = 424242;
  const double defReal = -7.25;
  const std::string defText = "default";
  if (const auto* i = std::get_if<std::int64_t>(&value)) {
    EXPECT_EQ(store.getInt(key, defInt), *i);
  } else {
    EXPECT_EQ(store.getInt(key, defInt), defInt);
  }
  if (const auto* d = std::get_if<double>(&value)) {
    EXPECT_EQ(store.getReal(key, defReal), *d);
  } else {
    EXPECT_EQ(store.getReal(key, defReal), defReal);
  }
  if (const auto* t = std::get_if<std::string>(&value)) {
    EXPECT_EQ(store.getText(key, defText), *t);
  } else {
    EXPECT_EQ(store.getText(key, defText), defText);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// PrefStore: values

TEST_F(StorageTest, TypedValuesReadBackExactlyAndSurviveRestart) {
  using namespace std::string_literals;
  // The s suffix builds each string from its full length, so "a\0b" has three characters; a plain
  // literal would stop at the nul. The empty key and the key with quotes and a nul put the same
  // strain on keys as on values. Keys are unique, because the entry count is compared with the
  // number of cases below.
  const std::vector<std::pair<std::string, PrefStore::Value>> cases = {
      {"zero", std::int64_t{0}},
      {"intMax", std::numeric_limits<std::int64_t>::max()},
      {"intMin", std::numeric_limits<std::int64_t>::min()},
      {"wholeReal", 2.0},  // must stay a real, not become the integer 2
      {"tinyReal", 1e-300},
      {"negReal", -0.5},
      {"infReal", std::numeric_limits<double>::infinity()},
      {"numericText", "12"s},  // must stay text, not become the integer 12
      {"emptyText", ""s},
      {"utf8Text", "caf\xc3\xa9 \xe2\x98\x95"s},
      {"nulText", "a\0b"s},
      {"sqlText", "'); DROP TABLE prefs; --"s},
      {"", std::int64_t{5}},
      {"key with 'quotes' and \0 nul"s, "v"s},
  };
  {
    // The inner scope closes this store, so that the second open below has to take the values from
    // the file and not from memory.
    auto store = PrefStore::open(file_);
    ASSERT_TRUE(store->persistent());
    for (auto& [key, value] : cases) {
      // Picks the setter from the type the variant holds. The decay removes const, without which
      // the is_same tests would not match. The key is captured through an initialiser because
      // C++17 lambdas cannot capture a structured binding directly.
      std::visit(
          [&, &key = key](auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::int64_t>) {
              EXPECT_TRUE(store->setInt(key, v));
            } else if constexpr (std::is_same_v<T, double>) {
              EXPECT_TRUE(store->setReal(key, v));
            } else {
              EXPECT_TRUE(store->setText(key, v));
            }
          },
          value);
    }
    // Checked once before the restart and once after it, which separates a value that was stored
    // wrongly from one that was written or reloaded wrongly.
    for (auto& [key, value] : cases) expectHolds(*store, key, value);
  }
  auto store = PrefStore::open(file_);
  EXPECT_TRUE(store->setAsidePath().empty());
  for (auto& [key, value] : cases) expectHolds(*store, key, value);

  auto entries = store->entries();
  ASSERT_EQ(entries.size(), cases.size());
  // Strictly less, so this demands sorted keys and also rules out a key listed twice.
  for (size_t i = 1; i < entries.size(); ++i) EXPECT_LT(entries[i - 1].key, entries[i].key);
  for (auto& entry : entries) {
    auto it = std::find_if(cases.begin(), cases.end(), [&](auto& c) { return c.first == entry.key; });
    ASSERT_NE(it, cases.end());
    // Comparing variants compares the held type as well: a real 2.0 that came back as the integer
    // 2 would fail here.
    EXPECT_EQ(entry.value, it->second) << entry.key;
  }
  auto json = store->entriesJson();
  EXPECT_EQ(json["numericText"], "12");
  // The JSON library treats 2 and 2.0 as equal, so the number's kind is asked for directly.
  EXPECT_TRUE(json["wholeReal"].is_number_float());
  EXPECT_EQ(json["intMin"], std::numeric_limits<std::int64_t>::min());
  EXPECT_TRUE(lines(LogLevel::Error).empty());
}

TEST_F(StorageTest, MissingKeysGiveDefaults) {
  auto store = PrefStore::open(file_);
  EXPECT_FALSE(store->hasKey("nothing"));
  EXPECT_EQ(store->getInt("nothing", 7), 7);
  EXPECT_EQ(store->getReal("nothing", 1.5), 1.5);
  EXPECT_EQ(store->getText("nothing", "fallback"), "fallback");
  store->deleteKey("nothing");  // harmless
  EXPECT_TRUE(store->entries().empty());
  EXPECT_TRUE(lines(LogLevel::Error).empty());
}

TEST_F(StorageTest, SetOfAnotherTypeReplacesAndDeletesPersist) {
  {
    auto store = PrefStore::open(file_);
    // One key goes through integer, text and real. After the later sets expectHolds also asks the
    // other two getters, so a leftover of an earlier type would show up.
    store->setInt("volume", 5);
    store->setText("volume", "loud");
    expectHolds(*store, "volume", std::string("loud"));
    store->setReal("volume", 0.75);
    expectHolds(*store, "volume", 0.75);
    store->setInt("gone", 1);
    store->setInt("kept", 2);
    store->deleteKey("gone");
    EXPECT_FALSE(store->hasKey("gone"));
  }
  {
    auto store = PrefStore::open(file_);
    expectHolds(*store, "volume", 0.75);
    EXPECT_FALSE(store->hasKey("gone"));
    ASSERT_EQ(store->entries().size(), 2u);
    // Entries come sorted by key, so "kept" stands before "volume".
    EXPECT_EQ(store->entries()[0].type(), PrefStore::Type::Int);  // "kept"
    EXPECT_EQ(store->entries()[1].type(), PrefStore::Type::Real);
    // The save store works through the open preference store and so shares its file. The record is
    // written before deleteAll to show, after the reopen, that it was left alone.
    SaveStore saves(*store);
    saves.save("slot", {{"level", 3}});
    store->deleteAll();
    EXPECT_TRUE(store->entries().empty());
    EXPECT_FALSE(store->hasKey("kept"));
  }
  auto store = PrefStore::open(file_);
  EXPECT_TRUE(store->entries().empty());
  EXPECT_TRUE(SaveStore(*store).exists("slot")) << "deleteAll clears preferences only";
}

TEST_F(StorageTest, NaNIsRefusedAndKeepsTheOldValue) {
  auto store = PrefStore::open(file_);
  store->setReal("speed", 1.25);
  // SQLite turns a bound NaN into NULL, which could not be read back as a real. The set returns
  // false, logs one error and leaves 1.25 in place.
  EXPECT_FALSE(store->setReal("speed", std::nan("")));
  EXPECT_EQ(store->getReal("speed"), 1.25);
  EXPECT_EQ(lines(LogLevel::Error).size(), 1u);
}

TEST_F(StorageTest, DefaultDataDirectoryFollowsXdgThenHome) {
  // An XDG value that is unset, empty or relative leads to the folder under HOME; only the
  // absolute one is used, with the program's folder name added.
  struct Case {
    const char* xdg;  // nullptr: unset
    const char* home;
    fs::path expected;
  };
  const Case cases[] = {
      {"/x/data", "/home/u", "/x/data/cupful"},
      {nullptr, "/home/u", "/home/u/.local/share/cupful"},
      {"", "/home/u", "/home/u/.local/share/cupful"},
      {"relative/data", "/home/u", "/home/u/.local/share/cupful"},  // relative XDG values are invalid
  };
  // Copies the text, since the pointer from getenv may not outlive a later setenv. An unset
  // variable gives nullopt, which restore turns back into unset and not into an empty string; the
  // cases rely on that difference too.
  const auto saved = [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  const auto restore = [](const char* name, const std::optional<std::string>& v) {
    if (v) setenv(name, v->c_str(), 1); else unsetenv(name);
  };
  const auto oldXdg = saved("XDG_DATA_HOME");
  const auto oldHome = saved("HOME");
  for (const Case& c : cases) {
    restore("XDG_DATA_HOME", c.xdg ? std::optional<std::string>(c.xdg) : std::nullopt);
    setenv("HOME", c.home, 1);
    // EXPECT and not ASSERT: a failing case must not leave the test early, because the real
    // environment is put back only after the loop.
    EXPECT_EQ(engine::defaultDataDirectory(), c.expected) << (c.xdg ? c.xdg : "(unset)");
  }
  restore("XDG_DATA_HOME", oldXdg);
  restore("HOME", oldHome);
}

// ---------------------------------------------------------------------------------------------
// PrefStore: bad files

namespace {

// Writes a healthy store with a few keys to `file` and returns nothing; the caller damages it.
void writeHealthyStore(const fs::path& file, int keys) {
  // The store is closed on return, so the caller edits a file that nobody has open. Each value is
  // 200 characters long; 40 keys make 8000 bytes of text, enough to spread over several pages for
  // the cases that damage or cut the file.
  auto store = PrefStore::open(file);
  for (int i = 0; i < keys; ++i) store->setText("key" + std::to_string(i), std::string(200, 'a' + i % 26));
}

}  // namespace

TEST_F(StorageTest, UnusableFileIsMovedAsideWithItsBytesAndStoreStartsEmpty) {
  // Each case puts something at the store's path that must not be used as a store. Some are no
  // database at all, some are damaged ones, and some are sound SQLite files whose tables or
  // version differ, so a check of the file's integrity alone would not catch them all.
  struct Case {
    const char* name;
    void (*make)(const fs::path& file);
  };
  const Case cases[] = {
      {"garbage bytes",
       [](const fs::path& f) {
         std::string junk;
         // Gives the bytes 11, 48, 85 and so on. An SQLite file starts with the text "SQLite
         // format 3", so the first byte already differs.
         for (int i = 0; i < 3000; ++i) junk += static_cast<char>((i * 37 + 11) % 256);
         writeBytes(f, junk);
       }},
      {"text file", [](const fs::path& f) { writeBytes(f, "volume=3\nmusic=on\n"); }},
      {"truncated database",
       [](const fs::path& f) {
         writeHealthyStore(f, 40);
         // The start of the file, with the SQLite header, survives the cut; most of the content
         // behind it is gone.
         fs::resize_file(f, 1500);
       }},
      {"damaged page",
       [](const fs::path& f) {
         writeHealthyStore(f, 40);
         std::string bytes = readBytes(f);
         // The loop below writes up to byte 8191, so the file must be longer than that.
         ASSERT_GT(bytes.size(), 8192u);
         // Overwrites bytes 4104 to 8191. The first 4096 bytes, with the database header, stay
         // intact, so the file still looks like a database at its start and the damage shows only
         // when later content is read.
         for (size_t i = 4096 + 8; i < 8192; ++i) bytes[i] = static_cast<char>(0xA5);
         writeBytes(f, bytes);
       }},
      {"foreign database", [](const fs::path& f) { rawExec(f, "CREATE TABLE scores (name TEXT, points INT)"); }},
      {"newer schema version",
       [](const fs::path& f) {
         writeHealthyStore(f, 1);
         // The content is healthy; only the version number is one that this store does not accept.
         rawExec(f, "PRAGMA user_version=2");
       }},
      {"folder in its place",
       [](const fs::path& f) {
         fs::create_directories(f);
         // Reading a folder as a file gives no bytes, so the comparison of contents below says
         // nothing for this case. This file inside shows that the folder was moved whole.
         writeBytes(f / "inside", "kept");
       }},
      {"extra table",
       [](const fs::path& f) {
         writeHealthyStore(f, 1);
         rawExec(f, "CREATE TABLE extra (x)");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A clean folder for each case, so that the number given to the moved file starts again at 1.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    c.make(file_);
    const std::string original = readBytes(file_);
    // Several cases open a store themselves while making the file. Only messages of the open under
    // test may count.
    Log::clear();

    auto store = PrefStore::open(file_);
    const fs::path aside = dir_ / "prefs.sqlite.corrupt-1";
    EXPECT_TRUE(store->persistent());
    EXPECT_EQ(store->setAsidePath(), aside);
    EXPECT_TRUE(readBytes(aside) == original) << "the aside copy lost its original bytes";
    if (fs::is_directory(aside)) {
      EXPECT_EQ(readBytes(aside / "inside"), "kept");
    }
    auto errors = lines(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    // The trailing space matters: the aside path begins with the store's own path, so without the
    // space a message naming only prefs.sqlite.corrupt-1 would match as well.
    EXPECT_NE(errors[0].find(file_.string() + " "), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(aside.string()), std::string::npos) << errors[0];
    EXPECT_TRUE(store->entries().empty());
    EXPECT_EQ(store->getText("key0", "def"), "def");

    // The fresh file is a healthy store: it keeps a value and is not moved aside again.
    EXPECT_TRUE(store->setInt("after", 1));
    // Closed explicitly first. The assignment alone would open the second store while the first
    // one is still alive, and would not be a true restart.
    store.reset();
    store = PrefStore::open(file_);
    EXPECT_TRUE(store->setAsidePath().empty());
    EXPECT_EQ(store->getInt("after"), 1);
    EXPECT_EQ(asideFiles(dir_).size(), 1u);
  }
}

TEST_F(StorageTest, EmptyFileIsTakenAsANewStore) {
  // SQLite takes a file of zero bytes as a new database, so there is nothing to rescue and nothing
  // to report.
  writeBytes(file_, "");
  auto store = PrefStore::open(file_);
  EXPECT_TRUE(store->persistent());
  EXPECT_TRUE(store->setAsidePath().empty());
  EXPECT_TRUE(lines(LogLevel::Error).empty());
  EXPECT_TRUE(store->setInt("a", 1));
  store.reset();
  EXPECT_EQ(PrefStore::open(file_)->getInt("a"), 1);
}

TEST_F(StorageTest, SetAsideTakesTheFirstFreeNumberAndKeepsOlderCopies) {
  writeBytes(dir_ / "prefs.sqlite.corrupt-1", "older copy");
  writeBytes(file_, "first bad file, not a database at all");
  // Opening moves the bad file to number 2, as 1 is taken, and puts a fresh store in its place. It
  // is closed at once, so the next line can overwrite that store with the second bad file, which
  // then gets number 3.
  PrefStore::open(file_).reset();
  writeBytes(file_, "second bad file, not a database either");
  auto store = PrefStore::open(file_);
  EXPECT_EQ(store->setAsidePath(), dir_ / "prefs.sqlite.corrupt-3");
  EXPECT_EQ(readBytes(dir_ / "prefs.sqlite.corrupt-1"), "older copy");
  EXPECT_EQ(readBytes(dir_ / "prefs.sqlite.corrupt-2"), "first bad file, not a database at all");
  EXPECT_EQ(readBytes(dir_ / "prefs.sqlite.corrupt-3"), "second bad file, not a database either");
}

TEST_F(StorageTest, WalOfABadFileGoesAsideWithItAndIsNotReplayedIntoTheNewStore) {
  // A write-ahead log holding one committed change, taken while its store is still open.
  const fs::path other = dir_ / "other.sqlite";
  // This store is a temporary and closes at the end of the statement, which leaves the first value
  // settled in the main file.
  PrefStore::open(other)->setInt("old", 1);
  // Has to stay open while the log is copied. Closing the last connection makes SQLite merge the
  // write-ahead log into the main file and delete it.
  auto live = PrefStore::open(other);
  live->setInt("old", 2);
  const fs::path liveWal = fs::path(other.string() + "-wal");
  ASSERT_TRUE(fs::exists(liveWal));
  const std::string wal = readBytes(liveWal);
  ASSERT_FALSE(wal.empty());

  // The main file is damaged; its log is intact.
  writeBytes(file_, std::string(fs::file_size(other), 'x'));
  writeBytes(file_.string() + "-wal", wal);
  auto store = PrefStore::open(file_);
  EXPECT_EQ(store->setAsidePath(), dir_ / "prefs.sqlite.corrupt-1");
  EXPECT_TRUE(readBytes(dir_ / "prefs.sqlite.corrupt-1-wal") == wal);
  // Had the log stayed under its old name beside the fresh file, its change could have surfaced in
  // the new store. Both this check and the entry count after the restart would then see "old".
  EXPECT_TRUE(store->entries().empty());
  EXPECT_TRUE(store->checkIntegrity());
  store->setInt("new", 1);
  store.reset();
  store = PrefStore::open(file_);
  EXPECT_TRUE(store->setAsidePath().empty());
  EXPECT_EQ(store->entries().size(), 1u);
}

TEST_F(StorageTest, FolderThatCannotHoldTheFileFallsBackToMemory) {
  writeBytes(dir_ / "not-a-folder", "plain file");
  // The parent of this path is a plain file, so neither the folder nor the store can be created
  // there.
  const fs::path file = dir_ / "not-a-folder" / "prefs.sqlite";
  auto store = PrefStore::open(file);
  EXPECT_FALSE(store->persistent());
  auto errors = lines(LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(file.string()), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("memory"), std::string::npos) << errors[0];
  // The run goes on: values are kept for its duration.
  EXPECT_TRUE(store->setInt("a", 3));
  EXPECT_EQ(store->getInt("a"), 3);
  // Records follow the same fallback: they are saved and read back from memory.
  SaveStore saves(*store);
  EXPECT_TRUE(saves.save("slot", {{"x", 1}}));
  EXPECT_EQ(saves.load("slot"), nlohmann::json({{"x", 1}}));
  EXPECT_EQ(readBytes(dir_ / "not-a-folder"), "plain file");
}

TEST_F(StorageTest, HealthyFileThatCannotBeWrittenStaysInPlaceAndItsValuesPlayOnInMemory) {
  // Each case makes a healthy store with Money 120 unwritable in its own way.
  struct Case {
    const char* name;
    int diskKib;  // > 0: the store lives on a small tmpfs of that size
    // A plain function pointer, so the cases can capture nothing and get what they need as
    // arguments. The disk is null for the case that runs in the ordinary test folder.
    void (*spoil)(const testing_support::SmallDisk* disk, const fs::path& file);
  };
  const Case cases[] = {
      {"full disk", 256,
       [](const testing_support::SmallDisk* disk, const fs::path&) { disk->fill(); }},
      {"read-only folder and file", 256,
       [](const testing_support::SmallDisk* disk, const fs::path&) {
         ASSERT_EQ(::mount(nullptr, disk->dir().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
             << std::strerror(errno);
       }},
      {"read-only file (mode 0444)", 0,
       [](const testing_support::SmallDisk*, const fs::path& file) {
         fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.diskKib == 0 && ::geteuid() == 0) {
      std::cout << "[ SKIPPED  ] " << c.name << ": root writes to a 0444 file anyway (the read-only mount covers it)\n";
      // Skips this case only. GTEST_SKIP would return from the test and drop the remaining cases.
      continue;
    }
    std::optional<testing_support::SmallDisk> disk;
    if (c.diskKib > 0) {
      disk.emplace(dir_ / "disk", c.diskKib);
      if (!disk->mounted()) {
        std::cout << "[ SKIPPED  ] " << c.name << ": " << disk->why() << "\n";
        continue;
      }
    }
    const fs::path file = (disk ? disk->dir() : dir_) / "prefs.sqlite";
    {
      auto store = PrefStore::open(file);
      ASSERT_TRUE(store->setInt("Money", 120));
      ASSERT_TRUE(store->setText("Name", "ada"));
    }
    // Taken after the store has closed and before the case spoils the file, to be compared byte
    // for byte at the end.
    const std::string before = readBytes(file);
    c.spoil(disk ? &*disk : nullptr, file);
    Log::clear();

    auto store = PrefStore::open(file);
    // Not persistent and nothing set aside: this is how a healthy file that cannot be written
    // differs from a corrupt one, which is moved away and replaced by a persistent store.
    EXPECT_FALSE(store->persistent());
    EXPECT_TRUE(store->setAsidePath().empty());
    EXPECT_EQ(store->getInt("Money"), 120);
    EXPECT_EQ(store->getText("Name"), "ada");
    auto errors = lines(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("left as it is"), std::string::npos) << errors[0];
    // The run plays on; nothing reaches the file, and nothing is moved aside.
    EXPECT_TRUE(store->setInt("Money", 200));
    EXPECT_EQ(store->getInt("Money"), 200);
    // Closed before the comparison, so that a write attempted at close would be seen as well.
    store.reset();
    EXPECT_TRUE(readBytes(file) == before);
    EXPECT_TRUE(asideFiles(file.parent_path()).empty());
    std::error_code ec;
    // Gives write access back after the 0444 case. On the read-only mount the change fails, and
    // the error code absorbs that.
    fs::permissions(file, fs::perms::owner_all, ec);
  }
}

TEST_F(StorageTest, WritesThatCannotReachTheFileAreKeptAndWrittenLater) {
  testing_support::SmallDisk disk(dir_ / "disk", 256);
  if (!disk.mounted()) GTEST_SKIP() << "no full-disk case: " << disk.why();
  const fs::path file = disk.dir() / "prefs.sqlite";
  auto store = PrefStore::open(file);
  ASSERT_TRUE(store->persistent());
  ASSERT_TRUE(store->setInt("Money", 1));

  // A full disk in the middle of play: the values read back and one error says so.
  disk.fill();
  Log::clear();
  const std::string big(64 * 1024, 'x');
  // False means that the value has not reached the file, not that it was dropped: the getters
  // return it and it waits for a later write.
  EXPECT_FALSE(store->setText("Big", big));
  EXPECT_FALSE(store->setInt("Money", 2));
  // The result counts from the kept state, so the addition gives 1 although nothing can be
  // written.
  EXPECT_EQ(store->addInt("Launches", 1), 1);
  EXPECT_EQ(store->getInt("Money"), 2);
  // Three writes failed, yet there is one message for the whole stretch and not one per write.
  EXPECT_EQ(lines(LogLevel::Error).size(), 1u);

  // Another program holding the write lock: the write does not wait for it either.
  disk.free();
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock at once, without changing anything, so every other writer
  // is shut out until the COMMIT.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_FALSE(store->setInt("Money", 3));
  EXPECT_EQ(store->getInt("Money"), 3);
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);

  // The next write gets through with everything kept before it, in order.
  EXPECT_TRUE(store->setInt("After", 4));
  store.reset();
  store = PrefStore::open(file);
  // Three values were set for this key: 1 was written, 2 and 3 were kept. Reading 3 shows that the
  // kept ones were applied in the order they were made.
  EXPECT_EQ(store->getInt("Money"), 3);
  EXPECT_EQ(store->getText("Big"), big);
  EXPECT_EQ(store->getInt("Launches"), 1);
  EXPECT_EQ(store->getInt("After"), 4);
  EXPECT_TRUE(store->checkIntegrity());
}

TEST_F(StorageTest, KeptWritesAreWrittenAtClose) {
  auto store = PrefStore::open(file_);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file_.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_FALSE(store->setInt("Money", 7));
  // The lock is released before the store closes. No further set follows, so closing is the only
  // chance for the kept value to reach the file.
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  store.reset();
  EXPECT_EQ(PrefStore::open(file_)->getInt("Money"), 7);
}

TEST_F(StorageTest, CountersSaturateAndStartOverFromNonsense) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    const char* name;
    std::optional<PrefStore::Value> stored;
    std::int64_t delta, lo, hi, expected;
    bool warns;
  };
  using namespace std::string_literals;
  // The numbers are delta, low end, high end and expected result. A result beyond the range is
  // clamped quietly: 2147483646 + 5 stops at 2147483647. A stored value outside the range or of
  // another type is replaced by the start value 0 with a warning, so -3 plus 1 gives 1 and not -2.
  const Case cases[] = {
      {"missing", std::nullopt, 1, 0, kMax, 1, false},
      {"plain", std::int64_t{41}, 1, 0, kMax, 42, false},
      {"at the 64-bit maximum", kMax, 1, 0, kMax, kMax, false},
      {"at the 64-bit minimum", kMin, -1, kMin, kMax, kMin, false},
      {"near the top of an int range", std::int64_t{2147483646}, 5, 0, 2147483647, 2147483647, false},
      {"negative attempts", std::int64_t{-3}, 1, 0, 2147483647, 1, true},
      {"above its range", std::int64_t{1} << 40, 1, 0, 2147483647, 1, true},
      {"a real", 2.5, 1, 0, kMax, 1, true},
      {"a text", "12"s, 1, 0, kMax, 1, true},
  };
  auto store = PrefStore::open(file_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one key, so the previous result must go, or "missing" would not be missing.
    store->deleteKey("Count");
    if (c.stored) {
      std::visit(
          [&](auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::int64_t>) store->setInt("Count", v);
            else if constexpr (std::is_same_v<T, double>) store->setReal("Count", v);
            else store->setText("Count", v);
          },
          *c.stored);
    }
    Log::clear();
    EXPECT_EQ(store->addInt("Count", c.delta, 0, c.lo, c.hi), c.expected);
    EXPECT_EQ(lines(LogLevel::Warning).size(), c.warns ? 1u : 0u);
    // Read through a second store while the first is open, so the result must already be in the
    // file.
    EXPECT_EQ(PrefStore::open(file_)->getInt("Count"), c.expected);
  }
  store->setInt("Attempts", -3);
  Log::clear();
  EXPECT_EQ(store->getIntInRange("Attempts", 0, 0, 100), 0);
  EXPECT_EQ(store->getIntInRange("Attempts", 0, 0, 100), 0);
  EXPECT_EQ(lines(LogLevel::Warning).size(), 1u);  // once per key
}

// Money as two copies of the game change it: a purchase is checked against the file, not a copy
// read earlier, and is paid together with its marks or not at all; a reward guarded by its
// completion key is paid once whichever copy pays it.
TEST_F(StorageTest, PaymentsAndPurchasesAreCheckedAndCommittedWithTheirMarks) {
  auto a = PrefStore::open(file_);
  ASSERT_TRUE(a->setInt("Money", 40));
  auto b = PrefStore::open(file_);  // reads 40 now
  // Arguments are the key, the price and the marks to write with it. 40 - 30 leaves 10, which is
  // returned; an empty result means that nothing was bought.
  EXPECT_EQ(a->spendInt("Money", 30, {{"Bought3", std::int64_t{1}}}), 10);
  EXPECT_EQ(b->spendInt("Money", 30, {{"Bought5", std::int64_t{1}}}), std::nullopt) << "the file holds 10";
  // A negative price would add money, so it is refused.
  EXPECT_EQ(b->spendInt("Money", -5), std::nullopt);
  // The fourth argument names the guard key, which is also among the marks, so the payment and the
  // record of it arrive together. 10 + 15 makes 25, and the second call finds Done1 and pays
  // nothing.
  EXPECT_TRUE(b->addIntWith("Money", 15, {{"Done1", std::int64_t{1}}}, "Done1", 0, 0, 1000));
  EXPECT_FALSE(a->addIntWith("Money", 15, {{"Done1", std::int64_t{1}}}, "Done1", 0, 0, 1000)) << "paid once";
  // Gives a present 0, which is a success and differs from the empty result of a refusal.
  EXPECT_EQ(a->spendInt("Money", 25), 0) << "exactly what is there";

  // Another program holding the lock: the purchase is refused, and not kept for later.
  ASSERT_TRUE(a->setInt("Money", 40));
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file_.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(a->spendInt("Money", 30, {{"Bought4", std::int64_t{1}}}), std::nullopt);
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  // Both stores close before the check, because kept writes go out at close. Money still at 40
  // shows that the refused purchase was not among them.
  a.reset();
  b.reset();
  auto after = PrefStore::open(file_);
  EXPECT_EQ(after->getInt("Money"), 40);
  EXPECT_TRUE(after->hasKey("Bought3"));
  EXPECT_TRUE(after->hasKey("Done1"));
  EXPECT_FALSE(after->hasKey("Bought5"));
  EXPECT_FALSE(after->hasKey("Bought4"));
}

// A best kept (a level's stars): raised only by a higher value, in the file, so a copy of the
// game that read the file earlier never lowers what another wrote; a value that is not a whole
// number in range counts as none.
TEST_F(StorageTest, ARaiseNeverLowersWhatTheFileHolds) {
  auto a = PrefStore::open(file_);
  auto b = PrefStore::open(file_);  // reads the empty file now
  EXPECT_TRUE(a->raiseInt("Best", 2, 1, 3));
  EXPECT_FALSE(b->raiseInt("Best", 1, 1, 3)) << "the file holds 2";
  EXPECT_EQ(b->getInt("Best"), 2) << "the copy reads the file's value back";
  // An equal value is not a raise, so the result is false.
  EXPECT_FALSE(a->raiseInt("Best", 2, 1, 3));
  EXPECT_TRUE(b->raiseInt("Best", 7, 1, 3)) << "clamped to 3";
  EXPECT_EQ(PrefStore::open(file_)->getInt("Best"), 3);
  for (const char* bad : {"text", "nine"}) {
    if (std::string(bad) == "text") a->setText("Best", "lots");
    else a->setInt("Best", 9);
    // Both 9 and "lots" count as no best at all for the range 1 to 3, so even the lowest value
    // wins. Compared as a plain number, 9 would have blocked it.
    EXPECT_TRUE(a->raiseInt("Best", 1, 1, 3)) << bad;
    EXPECT_EQ(PrefStore::open(file_)->getInt("Best"), 1) << bad;
  }
}

// Copies of the game on one data folder, started at once on an empty folder and then adding to
// one counter together: every copy gets the file, and no addition is lost.
TEST_F(StorageTest, CopiesStartedTogetherShareTheFileAndLoseNoAddition) {
  constexpr int kCopies = 6, kAdds = 40;
  // Every round starts from an empty folder, which repeats the moment when all copies try to
  // create the file at once.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The pipe is a starting gate. Each child waits in read, which returns 0 only when every write
    // end is closed. That is why the child closes its own copy first and the parent closes its
    // copy after the last fork.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kCopies; ++i) {
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        close(go[1]);
        char c;
        if (read(go[0], &c, 1) != 0) _exit(9);  // all start when the pipe closes
        Log::setEnabled(false);
        auto store = PrefStore::open(file_);
        if (!store->persistent() || !store->setAsidePath().empty()) _exit(3);
        for (int k = 0; k < kAdds; ++k) store->addInt("Launches", 1, 0, 0, std::numeric_limits<std::int64_t>::max());
        // _exit runs no destructors, so the store is closed by hand; otherwise additions kept
        // because of a busy lock would be lost.
        store.reset();
        // Ends the child without going back into the test runner or running the exit handlers
        // inherited from the parent.
        _exit(0);
      }
      children.push_back(pid);
    }
    close(go[0]);
    close(go[1]);
    for (pid_t pid : children) {
      int status = 0;
      waitpid(pid, &status, 0);
      // Prints the raw wait status, in which the exit code sits one byte up on Linux: a copy that
      // left with code 3 shows as 768.
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a copy fell back or failed: " << status;
    }
    auto store = PrefStore::open(file_);
    // 6 copies with 40 additions each must give exactly 240.
    EXPECT_EQ(store->getInt("Launches"), kCopies * kAdds);
    EXPECT_TRUE(asideFiles(dir_).empty());
  }
}

// ---------------------------------------------------------------------------------------------
// PrefStore: a writer killed in the middle of a burst

namespace {

// Round 2 and index 3 give 2000006 + 21 + 1 = 2000028. The result is positive for the rounds used
// here, so it cannot be confused with the default of -1 that the check passes to getInt.
std::int64_t burstValue(int round, int i) { return std::int64_t{round} * 1000003 + i * 7 + 1; }

// For example "r3k17". The round is part of the key because all rounds write to one file, and keys
// of an earlier round must not pass for those of the current one.
std::string burstKey(int round, int i) {
  std::string key = "r";
  key += std::to_string(round);
  key += 'k';
  key += std::to_string(i);
  return key;
}

// In the child: sets keys burstKey(round, i) and "last", saves a record, and reports i on the pipe
// only after all three calls returned. Never returns.
[[noreturn]] void burstWriter(const fs::path& file, int round, int reportFd) {
  // An exception must not travel up into the test runner inside the child. The exit codes name the
  // step: 3 for a store that fell back or moved a file, 4 for a refused write, 5 for a failed
  // report, 6 for an exception.
  try {
    Log::setEnabled(false);
    auto store = PrefStore::open(file);
    if (!store->persistent() || !store->setAsidePath().empty()) _exit(3);
    SaveStore saves(*store);
    for (int i = 0; i < 10000000; ++i) {
      if (!store->setInt(burstKey(round, i), burstValue(round, i))) _exit(4);
      if (!store->setInt("last", i)) _exit(4);
      // The padding length follows from i, so the reader can work out how long it should be and
      // notice a record that is not whole.
      if (!saves.save("slot", {{"round", round}, {"i", i}, {"pad", std::string(i % 500, 'p')}})) _exit(4);
      // A write this small to a pipe is not split, so the parent reads whole integers.
      if (write(reportFd, &i, sizeof i) != sizeof i) _exit(5);
    }
  } catch (...) {
    _exit(6);
  }
  _exit(0);
}

}  // namespace

TEST_F(StorageTest, KillDuringBurstOfWritesLosesNoCommittedValue) {
  struct Moment {
    int reportsToWaitFor;
    int extraMicros;  // extra wait after those reports
  };
  // From "before the file exists" to "deep into a burst", on the same file.
  const Moment moments[] = {{0, 0}, {0, 2000}, {1, 0}, {0, 20000}, {37, 0}, {400, 150}, {2500, 0}};
  int round = 0;
  for (const Moment& m : moments) {
    ++round;
    SCOPED_TRACE("round " + std::to_string(round));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      burstWriter(file_, round, fds[1]);
    }
    // While the parent holds a write end, the loop that drains the pipe after the kill would never
    // see its end.
    close(fds[1]);
    // -1 stands for no report at all. The check loop below then runs zero times, and the one key
    // that may exist is number 0.
    int last = -1;
    int got = 0;
    int i = 0;
    // Stops at the requested number of reports, or earlier if the child ends and the pipe closes.
    while (got < m.reportsToWaitFor && read(fds[0], &i, sizeof i) == sizeof i) {
      last = i;
      ++got;
    }
    if (m.extraMicros > 0) usleep(m.extraMicros);
    // SIGKILL cannot be caught, so the child closes nothing and its write-ahead log stays behind
    // for the next open to deal with.
    kill(pid, SIGKILL);
    // Reports already in the pipe were sent after their sets returned: they count too.
    while (read(fds[0], &i, sizeof i) == sizeof i) last = i;
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Besides the kill, only a child that finished its whole loop is accepted. An exit with
    // another code means that a write failed by itself.
    ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
        << "writer failed with status " << WEXITSTATUS(status);

    // Closes at the end of each round, before the next fork, since an SQLite connection must not
    // be carried into a child process.
    auto store = PrefStore::open(file_);
    ASSERT_TRUE(store->persistent());
    EXPECT_TRUE(store->setAsidePath().empty()) << "the killed writer left a file that looks corrupt";
    EXPECT_TRUE(store->checkIntegrity());
    EXPECT_TRUE(asideFiles(dir_).empty());

    for (int k = 0; k <= last; ++k) {
      ASSERT_EQ(store->getInt(burstKey(round, k), -1), burstValue(round, k)) << "key " << k;
    }
    // At most the one set in flight at the kill got in beyond the last report, and nothing
    // after it; what got in is whole.
    const std::int64_t lastStored = store->getInt("last", -1);
    if (store->hasKey(burstKey(round, last + 1))) {
      EXPECT_EQ(store->getInt(burstKey(round, last + 1)), burstValue(round, last + 1));
    }
    // With a last report of 36, key 37 may have got in before its report was sent, but key 38 is
    // set only after that report, so it cannot exist.
    EXPECT_FALSE(store->hasKey(burstKey(round, last + 2)));
    // Without a report, "last" and the slot may still hold values of an earlier round, or nothing,
    // so they are compared only when this round finished at least one pass.
    if (last >= 0) {
      EXPECT_TRUE(lastStored == last || lastStored == last + 1) << lastStored << " after report " << last;
      auto slot = SaveStore(*store).load("slot");
      ASSERT_TRUE(slot.has_value());
      EXPECT_EQ((*slot)["round"], round);
      // The index comes from the record itself, because the record may belong to the reported pass
      // or to the one after it. The padding is then checked against that index.
      const int savedI = (*slot)["i"];
      EXPECT_TRUE(savedI == last || savedI == last + 1) << savedI << " after report " << last;
      EXPECT_EQ((*slot)["pad"], std::string(savedI % 500, 'p'));
    }
  }
  EXPECT_TRUE(lines(LogLevel::Error).empty());
}

// ---------------------------------------------------------------------------------------------
// SaveStore

TEST_F(StorageTest, SaveRecordsRoundTripAcrossRestart) {
  // A record may be any JSON value and not just an object. The set covers nested null, an empty
  // object, a mixed list, the largest 64-bit integer and an empty key.
  const std::vector<std::pair<std::string, nlohmann::json>> records = {
      {"slot1", {{"level", 12}, {"stars", {3, 2, 0}}, {"name", "caf\xc3\xa9"}, {"nested", {{"a", {{"b", nullptr}}}}}}},
      {"empty", nlohmann::json::object()},
      {"list", nlohmann::json::array({1.5, "two", true})},
      {"big", {{"coins", std::numeric_limits<std::int64_t>::max()}}},
      {"", {{"emptyKey", true}}},
  };
  {
    auto store = PrefStore::open(file_);
    SaveStore saves(*store);
    for (auto& [key, record] : records) EXPECT_TRUE(saves.save(key, record));
    EXPECT_TRUE(saves.save("slot1", records[0].second));  // saving again replaces
    EXPECT_TRUE(saves.save("doomed", 1));
    EXPECT_TRUE(saves.remove("doomed"));
  }
  auto store = PrefStore::open(file_);
  SaveStore saves(*store);
  for (auto& [key, record] : records) {
    EXPECT_TRUE(saves.exists(key)) << key;
    EXPECT_EQ(saves.load(key), record) << key;
  }
  EXPECT_FALSE(saves.exists("doomed"));
  EXPECT_FALSE(saves.exists("missing"));
  EXPECT_EQ(saves.load("missing"), std::nullopt);
  EXPECT_TRUE(store->entries().empty()) << "records are not preferences";
  EXPECT_TRUE(lines(LogLevel::Error).empty());
}

TEST_F(StorageTest, BrokenRecordIsReportedAndKept) {
  {
    auto store = PrefStore::open(file_);
    SaveStore(*store).save("slot", {{"level", 4}});
  }
  // Cuts the JSON off in the middle while no store is open. The database itself stays valid, so
  // only this one record is broken.
  rawExec(file_, "UPDATE saves SET record = '{\"level\": 4,' WHERE key = 'slot'");
  Log::clear();
  {
    auto store = PrefStore::open(file_);
    SaveStore saves(*store);
    // Presence and readability are separate answers: exists is true while load gives nothing. A
    // missing record gives nothing as well, and the error line is what tells the two apart.
    EXPECT_TRUE(saves.exists("slot"));
    EXPECT_EQ(saves.load("slot"), std::nullopt);
    auto errors = lines(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("'slot'"), std::string::npos) << errors[0];
    EXPECT_TRUE(store->setAsidePath().empty()) << "a bad record is not a bad file";
  }
  {
    // The bytes are still there for whoever wants to rescue them, and a save replaces them.
    auto store = PrefStore::open(file_);
    SaveStore saves(*store);
    EXPECT_EQ(saves.load("slot"), std::nullopt);
    EXPECT_TRUE(saves.save("slot", {{"level", 5}}));
    EXPECT_EQ(saves.load("slot"), nlohmann::json({{"level", 5}}));
  }
}

TEST_F(StorageTest, RecordWithInvalidUtf8IsRefusedAndOldOneStays) {
  auto store = PrefStore::open(file_);
  SaveStore saves(*store);
  saves.save("slot", {{"name", "ok"}});
  // The byte 0xFF occurs nowhere in valid UTF-8, so this text cannot be written as JSON. The
  // refusal leaves the stored record untouched.
  EXPECT_FALSE(saves.save("slot", {{"name", std::string("bad \xff byte")}}));
  EXPECT_EQ(lines(LogLevel::Error).size(), 1u);
  EXPECT_EQ(saves.load("slot"), nlohmann::json({{"name", "ok"}}));
}

// ---------------------------------------------------------------------------------------------
// DataAssets

namespace {

// The asset directory belongs to the whole process and not to an object, so it is saved and put
// back around each test. The base SetUp runs first because it creates the folder that is set here;
// the base TearDown runs last because it deletes that folder.
class DataAssetsTest : public StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    previous_ = DataAssets::directory();
    DataAssets::setDirectory(dir_);
  }
  void TearDown() override {
    DataAssets::setDirectory(previous_);
    StorageTest::TearDown();
  }
  fs::path previous_;
};

}  // namespace

TEST_F(DataAssetsTest, LoadsOnceAndKeepsTheSameRecord) {
  writeBytes(dir_ / "GameData.json", R"({"startMoney": 100, "names": ["a", "b"]})");
  const nlohmann::json* first = DataAssets::load("GameData");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ((*first)["startMoney"], 100);

  // A change on disk is not seen: the asset is loaded once for the run.
  writeBytes(dir_ / "GameData.json", R"({"startMoney": 5})");
  // Compares pointers: the second load must hand out the very same record and not an equal copy.
  EXPECT_EQ(DataAssets::load("GameData"), first);
  EXPECT_EQ((*first)["startMoney"], 100);

  // After this the pointer from the first load is no longer used, and the next load reads the
  // changed file.
  DataAssets::clearCache();
  const nlohmann::json* again = DataAssets::load("GameData");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ((*again)["startMoney"], 5);
  EXPECT_TRUE(Log::lines().empty());
}

TEST_F(DataAssetsTest, BadFilesGiveNullAndOneMessageEach) {
  // A missing file is only a warning, while a file that is there but unusable is an error. Either
  // way the result is null, and the mentions are pieces of text that the message must contain.
  struct Case {
    const char* type;
    std::optional<std::string> content;  // nullopt: no file
    LogLevel level;
    std::vector<std::string> mentions;
  };
  // 1e999 is beyond the largest double, about 1.8e308, so it must be reported and not turned into
  // infinity. NotRecord is valid JSON, but an array at the top instead of an object. Deep opens
  // 300000 arrays inside each other, and a nesting limit must answer with a message.
  const Case cases[] = {
      {"Missing", std::nullopt, LogLevel::Warning, {"Missing.json"}},
      {"Malformed", "{\n  \"a\": 1,\n  \"b\": ,\n}", LogLevel::Error, {"Malformed.json", "line 3, column"}},
      {"Empty", "", LogLevel::Error, {"Empty.json", "line 1, column 1"}},
      {"NotRecord", "[1, 2, 3]", LogLevel::Error, {"NotRecord.json", "array"}},
      {"Overflow", R"({"levelsNumber": 5, "reward": 1e999})", LogLevel::Error, {"Overflow.json", "number overflow"}},
      {"Deep", std::string(300000, '[') + std::string(300000, ']'), LogLevel::Error, {"Deep.json", "nested deeper"}},
      {"Folder", std::nullopt, LogLevel::Error, {"Folder.json", "folder"}},
  };
  // Made ahead of the loop, because a case without content writes nothing. Missing and Folder look
  // alike in the table and differ only through this folder.
  fs::create_directories(dir_ / "Folder.json");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    if (c.content) writeBytes(dir_ / (std::string(c.type) + ".json"), *c.content);
    Log::clear();
    EXPECT_EQ(DataAssets::load(c.type), nullptr);
    EXPECT_EQ(DataAssets::load(c.type), nullptr);  // remembered: no second message
    // Counted after both loads, so a failure that was not remembered would show as two lines.
    ASSERT_EQ(Log::lines().size(), 1u);
    EXPECT_EQ(Log::lines()[0].level, c.level);
    for (auto& word : c.mentions) EXPECT_NE(Log::lines()[0].text.find(word), std::string::npos) << Log::lines()[0].text;
  }
}

TEST_F(DataAssetsTest, NamesThatAreNotPlainAreRefused) {
  fs::create_directories(dir_ / "data");
  // Both files hold valid records, so a null result for a path leading to one of them cannot be
  // blamed on its content.
  writeBytes(dir_ / "Secret.json", R"({"x": 1})");
  writeBytes(dir_ / "data" / "Sub.json", R"({"x": 1})");
  DataAssets::setDirectory(dir_ / "data");
  // Shows first that the plain name works, so the refusals below are about how a name is written.
  ASSERT_NE(DataAssets::load("Sub"), nullptr);
  for (const char* name : {"../Secret", "..", "", "data/Sub", "Sub.json", "/etc/passwd", "Game Data", "Sub\n"}) {
    SCOPED_TRACE(name);
    Log::clear();
    EXPECT_EQ(DataAssets::load(name), nullptr);
    ASSERT_EQ(lines(LogLevel::Error).size(), 1u);
    // A file that is merely absent gives a warning, as the test above shows. An error with this
    // word means that the name itself was turned down.
    EXPECT_NE(lines(LogLevel::Error)[0].find("refused"), std::string::npos);
  }
}
