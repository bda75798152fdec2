// Cost of one settings write (its own committed transaction in WAL) and one read.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "services/settings_store.h"

using namespace kr;

namespace {

// The bench's store file lives in a temporary folder of its own, on the same disk the game uses.
struct BenchDir {
    std::string path;
    BenchDir() {
        // mkdtemp overwrites the six X's in place, so t must be a writable string, and after a
        // successful call it holds the name of the folder created.
        std::string t = (std::filesystem::temp_directory_path() / "kickrun-bench-XXXXXX").string();
        // A null result means no folder was made, and the bench then uses a folder of a fixed name
        // under the working directory.
        path = mkdtemp(t.data()) ? t : "kickrun-bench";
    }
    ~BenchDir() {
        std::error_code ec;
        // The error_code overload reports a failed removal in ec instead of throwing, which inside
        // a destructor would end the program.
        std::filesystem::remove_all(path, ec);
    }
};

void setIntWith(benchmark::State& state, SqliteSettingsStore::Sync sync) {
    // Declared before the store, so it is destroyed after it: the files are removed only once the
    // store's own destructor has run.
    BenchDir dir;
    SqliteSettingsStore::Options o;
    o.sync = sync;
    SqliteSettingsStore store(dir.path, o);
    // There is no return here, but once the state is marked as skipped the timing loop below runs
    // zero times.
    if (!store.persistent()) state.SkipWithError("store fell back to memory");
    int32_t v = 0;
    // The value goes up before each write (1, 2, 3 and so on), so no write in the run repeats the
    // one before it.
    for (auto _ : state) store.setInt("Coins", ++v);
}

}  // namespace

static void BM_SettingsSetIntWalNormal(benchmark::State& state) {
    setIntWith(state, SqliteSettingsStore::Sync::Normal);
}
BENCHMARK(BM_SettingsSetIntWalNormal);

static void BM_SettingsSetIntWalFull(benchmark::State& state) {
    setIntWith(state, SqliteSettingsStore::Sync::Full);
}
BENCHMARK(BM_SettingsSetIntWalFull);

static void BM_SettingsGetInt(benchmark::State& state) {
    BenchDir dir;
    SqliteSettingsStore store(dir.path);
    // These twenty keys keep the store from holding just the one that is read: the timed lookup of
    // "Level" runs with 21 keys written.
    for (int i = 0; i < 20; ++i) store.setInt("PurchasedCard" + std::to_string(i), i);
    std::string key = "Level";
    store.setInt(key, 7);
    for (auto _ : state) benchmark::DoNotOptimize(store.getInt(key));
}
BENCHMARK(BM_SettingsGetInt);

static void BM_SettingsGetString(benchmark::State& state) {
    BenchDir dir;
    SqliteSettingsStore store(dir.path);
    store.setString("FirstTimePlayTime", "12/23/2026 07:49:30");
    for (auto _ : state) benchmark::DoNotOptimize(store.getString("FirstTimePlayTime", "0"));
}
BENCHMARK(BM_SettingsGetString);
