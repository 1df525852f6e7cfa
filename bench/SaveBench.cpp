// A coin's save as the frame sees it: the wallet adds a coin and the store re-serialises and
// re-enciphers the whole document. With writes in the background the frame only hands the bytes to
// the writer, which makes the newest state durable (temporary file, fsync, rename) off the frame;
// with writes now the frame waits for the disk. The folder is a fresh one under the temporary folder.
#include "model/CoinWallet.h"
#include "save/SecureStore.h"
#include "support/GameClock.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct Folder {
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "gale-save-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data())) {
            path = pattern + "/";
        }
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

void fillLikeAPlayer(SecureStore& store) {
    store.setInt64("lastGift", 1'700'000'000);
    store.setInt("played", 120);
    store.setInt("theme", 9);
    for (int id = 2; id <= 21; ++id) {
        store.setBool(("lock_" + std::to_string(id)).c_str(), id % 3 != 0);
    }
}

void coinSave(benchmark::State& state, SecureStore::Writes writes) {
    Folder folder;
    SystemClock clock;
    SecureStore store(folder.path, SecureStore::kShippedKey, clock, writes);
    fillLikeAPlayer(store);
    store.drain();
    CoinWallet wallet(store);
    for (auto _ : state) {
        benchmark::DoNotOptimize(wallet.add(1));
    }
    const bool drained = store.drain(); // after the timed loop
    state.SetItemsProcessed(state.iterations());
    state.counters["document_bytes"] = static_cast<double>(store.text().size());
    state.counters["on_disk"] = drained ? 1 : 0;
}

void BM_CoinSaveInBackground(benchmark::State& state) {
    coinSave(state, SecureStore::Writes::IN_BACKGROUND);
}
void BM_CoinSaveNow(benchmark::State& state) {
    coinSave(state, SecureStore::Writes::NOW);
}

BENCHMARK(BM_CoinSaveInBackground)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CoinSaveNow)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
