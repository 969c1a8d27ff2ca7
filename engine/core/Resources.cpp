/*
 * Finds asset files under an ordered list of roots, decodes them with the caller's decoder and
 * caches the results by kind and path. LoadErased does all of this in one call. StartAsync only
 * checks the cache and resolves the file; a loader thread then reads the bytes, and Poll decodes,
 * caches and runs the callbacks, so a queued load finishes only when Poll is called. Roots, cache
 * and last error have no lock and must stay on the thread that calls Poll; the loader's queue,
 * read list and count are guarded by its mutex.
 */
#include "engine/core/Resources.h"
#include "engine/core/EngineState.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <unordered_map>
#include <mutex>
#include <sstream>
#include <thread>

#include "engine/core/Log.h"

namespace engine {
namespace {

// Empty pieces are dropped: "a::b:" gives "a" and "b".
std::vector<std::filesystem::path> SplitRoots(std::string_view text) {
  std::vector<std::filesystem::path> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(':', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) out.emplace_back(std::string(text.substr(start, end - start)));
    start = end + 1;
  }
  return out;
}

// An environment variable that is set but empty counts as unset and falls through to the built-in
// roots.
std::vector<std::filesystem::path> DefaultRoots() {
    if (const char* env = std::getenv("SF_ASSETS"); env && *env) return SplitRoots(env);
#ifdef SF_DEFAULT_ASSET_ROOTS
    return SplitRoots(SF_DEFAULT_ASSET_ROOTS);
#else
    return std::vector<std::filesystem::path>{"assets"};
#endif
}

// Order is priority within a root. The empty entry comes last and matches paths that already carry
// their extension.
const std::vector<std::string> kTextExtensions = {".txt", ".json", ".bytes", ".csv", ""};

// Asset paths are relative and may not climb out of their root.
bool IsSafeRelative(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  std::filesystem::path p{std::string(path)};
  // Whole components are compared, so "a/../b" is refused while "a..b" passes.
  for (const auto& part : p) {
    if (part == "..") return false;
  }
  return true;
}

// An empty file gives an empty vector, and nullopt means failure. The loader thread calls this
// without holding its lock, so it must not touch shared state.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

// ---- cache -------------------------------------------------------------------

struct Key {
  std::type_index kind;
  std::string path;
};
// A lookup key that owns nothing, so that finding a cached asset allocates nothing.
struct KeyView {
  std::type_index kind;
  std::string_view path;
};
// Hashed by path alone: kinds are compared only between assets of one path.
struct KeyHash {
  using is_transparent = void;
  // Key and KeyView must hash alike for the same text, or a lookup by view would miss the stored
  // entry.
  template <class K>
  std::size_t operator()(const K& k) const {
    return std::hash<std::string_view>{}(std::string_view(k.path));
  }
};
struct KeyEqual {
  using is_transparent = void;
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return std::string_view(a.path) == std::string_view(b.path) && a.kind == b.kind;
  }
};
using AssetCache = std::unordered_map<Key, std::shared_ptr<void>, KeyHash, KeyEqual>;

struct ResourceState {
  std::vector<std::filesystem::path> roots = DefaultRoots();
  AssetCache cache;
  std::string lastError;
};
ResourceState& Catalogue() { return EngineState::Part<ResourceState>(); }
std::vector<std::filesystem::path>& RootList() { return Catalogue().roots; }
AssetCache& Cache() { return Catalogue().cache; }
std::string& LastErrorText() { return Catalogue().lastError; }

// The file found for a path, with the name used in error texts.
struct Found {
  std::filesystem::path file;
  std::string fileName;
};

std::optional<Found> Find(std::string_view path, const std::vector<std::string>& extensions) {
  if (!IsSafeRelative(path)) return std::nullopt;
  for (const auto& root : RootList()) {
    for (const auto& ext : extensions) {
      std::filesystem::path candidate = root / (std::string(path) + ext);
      std::error_code ec;
      if (std::filesystem::is_regular_file(candidate, ec)) return Found{candidate, std::string(path) + ext};
    }
  }
  return std::nullopt;
}

// Decodes and caches; a bad asset is logged and remembered as the last error.
std::shared_ptr<void> DecodeAndCache(std::type_index kind, AssetSource& src, const detail::AssetDecoder& decode,
                                     std::string* error) {
  std::shared_ptr<void> asset;
  try {
    asset = decode(src);
  } catch (const std::exception& e) {
    std::string text = e.what();
    // Decoders such as those using AssetSource::Json already start their message with the file
    // name; the test keeps it from appearing twice.
    if (text.rfind(src.fileName, 0) != 0) text = src.fileName + ": " + text;
    log::Error("Asset load error: " + text);
    LastErrorText() = text;
    if (error) *error = text;
    return nullptr;
  }
  // A null result is not cached, so the next request decodes again.
  if (asset) Cache()[Key{kind, src.path}] = asset;
  return asset;
}

// ---- background loader -----------------------------------------------------------

// One thread reads files for background loads; the main thread collects them in Poll.
class Loader {
 public:
  // The flag is set under the mutex so that the thread cannot miss the wake-up between testing its
  // condition and sleeping. A read in progress is finished before the join; loads still queued are
  // dropped.
  ~Loader() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  void Enqueue(std::shared_ptr<detail::AsyncLoad> load) {
    {
      std::lock_guard lock(mutex_);
      // The thread starts with the first load, so a program that never loads in the background has
      // none.
      if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
      queue_.push_back(std::move(load));
      ++pending_;
    }
    wake_.notify_one();
  }

  // Whether loads have been read since the last TakeRead (a read published meanwhile is
  // seen by the next call), so that a frame with nothing to collect takes no lock.
  [[nodiscard]] bool AnyRead() const { return anyRead_.load(std::memory_order_acquire); }

  std::vector<std::shared_ptr<detail::AsyncLoad>> TakeRead() {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<detail::AsyncLoad>> out;
    out.swap(read_);
    // Cleared under the same mutex that guards its setting, so a load published after the swap
    // raises it again.
    anyRead_.store(false, std::memory_order_relaxed);
    return out;
  }

  // Takes the size of a collected batch. The count covers loads queued, being read and awaiting
  // Poll.
  void Completed(std::size_t n) {
    std::lock_guard lock(mutex_);
    pending_ -= n;
  }

  std::size_t Pending() {
    std::lock_guard lock(mutex_);
    return pending_;
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (stop_) return;
      auto load = std::move(queue_.front());
      queue_.pop_front();
      // The lock is released for the disk read, so Enqueue and TakeRead do not wait for it.
      lock.unlock();
      auto bytes = ReadFile(load->file);
      lock.lock();
      if (bytes) {
        load->bytes = std::move(*bytes);
        load->readOk = true;
      }
      read_.push_back(std::move(load));
      anyRead_.store(true, std::memory_order_release);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<detail::AsyncLoad>> queue_;
  std::vector<std::shared_ptr<detail::AsyncLoad>> read_;
  std::size_t pending_ = 0;
  std::atomic<bool> anyRead_{false};  // read_ is not empty (written under mutex_)
  bool stop_ = false;
  std::thread thread_;
};

Loader& TheLoader() { return EngineState::Part<Loader>(); }

void Complete(detail::AsyncLoad& load) {
  load.done = true;
  // The list is moved out first, so a callback that touches the load's own list cannot disturb
  // this loop.
  auto callbacks = std::move(load.callbacks);
  load.callbacks.clear();
  for (auto& cb : callbacks) cb();
}

}  // namespace

nlohmann::ordered_json AssetSource::Json() const {
  // Readers of JSON assets walk, copy and build them recursively: deeper text is refused here.
  bool tooDeep = false;
  const nlohmann::ordered_json::parser_callback_t watch = [&](int depth, nlohmann::json::parse_event_t,
                                                              nlohmann::ordered_json&) {
    if (depth > kMaxJsonDepth) tooDeep = true;
    return !tooDeep;
  };
  try {
    nlohmann::ordered_json j = nlohmann::ordered_json::parse(Text(), watch);
    // A parse whose values were discarded by the callback returns without an exception, so the
    // depth error has to be raised here.
    if (tooDeep) throw LoadError(fileName + ": nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    return j;
  } catch (const nlohmann::json::exception& e) {
    throw LoadError(fileName + ": " + e.what());
  }
}

void Resources::SetRoots(std::vector<std::filesystem::path> roots) {
  RootList() = std::move(roots);
  // Cache keys do not include the root, so old entries would hide files of the new roots.
  UnloadAll();
}

const std::vector<std::filesystem::path>& Resources::Roots() { return RootList(); }

std::vector<std::filesystem::path> Resources::SplitRoots(std::string_view text) { return engine::SplitRoots(text); }

std::optional<std::filesystem::path> Resources::Resolve(std::string_view path,
                                                        const std::vector<std::string>& extensions) {
  auto found = Find(path, extensions);
  if (!found) return std::nullopt;
  return found->file;
}

std::optional<std::string> Resources::LoadText(std::string_view path) {
  auto bytes = LoadBytes(path);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

std::optional<std::vector<std::uint8_t>> Resources::LoadBytes(std::string_view path) {
  auto file = Resolve(path, kTextExtensions);
  if (!file) return std::nullopt;
  return ReadFile(*file);
}

// Null with an empty last error means no file was found; null with a text means reading or
// decoding failed. A cache hit leaves the last error as it was.
std::shared_ptr<void> Resources::LoadErased(std::type_index kind, std::string_view path,
                                            const std::vector<std::string>& extensions,
                                            const detail::AssetDecoder& decode) {
  auto& cache = Cache();
  if (auto it = cache.find(KeyView{kind, path}); it != cache.end()) return it->second;
  auto found = Find(path, extensions);
  if (!found) {
    LastErrorText().clear();
    return nullptr;
  }
  auto bytes = ReadFile(found->file);
  if (!bytes) {
    LastErrorText() = found->fileName + ": cannot be read";
    log::Error("Asset load error: " + LastErrorText());
    return nullptr;
  }
  AssetSource src{std::string(path), found->fileName, found->file, std::move(*bytes)};
  LastErrorText().clear();
  return DecodeAndCache(kind, src, decode, nullptr);
}

// A cached or missing asset comes back already done, and no callbacks run for it, so callers must
// check that first.
std::shared_ptr<detail::AsyncLoad> Resources::StartAsync(std::type_index kind, std::string_view path,
                                                         const std::vector<std::string>& extensions,
                                                         detail::AssetDecoder decode) {
  auto load = std::make_shared<detail::AsyncLoad>();
  load->kind = kind;
  load->path = std::string(path);
  auto& cache = Cache();
  if (auto it = cache.find(KeyView{kind, load->path}); it != cache.end()) {
    load->asset = it->second;
    load->done = true;
    return load;
  }
  auto found = Find(path, extensions);
  if (!found) {
    load->done = true;
    return load;
  }
  // Resolved here because the root list has no lock; the loader thread gets a final file path.
  load->file = found->file;
  load->fileName = found->fileName;
  load->decode = std::move(decode);
  TheLoader().Enqueue(load);
  return load;
}

void Resources::Poll() {
  if (!TheLoader().AnyRead()) return;
  auto read = TheLoader().TakeRead();
  for (auto& load : read) {
    auto& cache = Cache();
    // Two queued loads of one asset are both read, but the second takes the first one's decoded
    // result.
    if (auto it = cache.find(KeyView{load->kind, load->path}); it != cache.end()) {
      load->asset = it->second;  // loaded meanwhile
    } else if (!load->readOk) {
      load->error = load->fileName + ": cannot be read";
      LastErrorText() = load->error;
      log::Error("Asset load error: " + load->error);
    } else {
      AssetSource src{load->path, load->fileName, load->file, std::move(load->bytes)};
      LastErrorText().clear();
      load->asset = DecodeAndCache(load->kind, src, load->decode, &load->error);
    }
    load->bytes.clear();
    load->decode = nullptr;
  }
  // Lowered before the callbacks, so PendingCount no longer includes this batch when they run, and
  // loads they start are counted anew.
  TheLoader().Completed(read.size());
  for (auto& load : read) Complete(*load);
}

std::size_t Resources::PendingCount() { return TheLoader().Pending(); }

bool Resources::IsCached(std::type_index kind, std::string_view path) {
  return Cache().count(KeyView{kind, path}) > 0;
}

// Drops the path for every kind. The text must match the one used to load: "a" and "a.json" are
// separate entries.
void Resources::Unload(std::string_view path) {
  std::erase_if(Cache(), [&](const auto& entry) { return entry.first.path == path; });
}

void Resources::UnloadAll() { Cache().clear(); }

std::size_t Resources::UnloadUnused() {
  // A count of one means that only the cache holds the asset. One held by another cached asset may
  // outlast this pass if it was visited before its holder was erased.
  return std::erase_if(Cache(), [](const auto& entry) { return entry.second.use_count() == 1; });
}

const std::string& Resources::LastError() { return LastErrorText(); }

}  // namespace engine
