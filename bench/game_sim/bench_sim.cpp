// Headless play speed: a perfect-bot run of the last level at a fixed 1/60 s frame, against
// the frame of the same level's scene with no player, measured in the same run. A run that is
// not won fails the program (exit status 1).
//  - realtime_x: game seconds simulated per wall second (aim: at least 10 000);
//  - frame_us and no_player_frame_us, and level_vs_no_player, their ratio: what the player, its
//    controller and the bot add to the frame of the level around them;
//  - steady_allocs: heap allocations per steady frame (not the first, no press, no step
//    completed, no segment built), counted in malloc itself (aim: 0); steady_allocating_share,
//    the share of steady frames that allocate at all; allocs_per_frame overall.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dlfcn.h>
#include <execinfo.h>
#include <string_view>

#include "bench/support/Failure.h"

#include "app/sim/Sim.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "game/play/PlayerCtrl.h"

// Every heap allocation of the process is counted where it happens, in malloc itself: operator
// new (all its forms) and the C libraries (Bullet's aligned allocator among them) end there.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
}

namespace {
std::atomic<long> gAllocs{0};

// SF_BENCH_ALLOC_SITES=1: the call stacks of the allocations made in steady frames are kept and
// printed at the end (as addresses in the program for addr2line / nm), to find them;
// SF_BENCH_ALLOC_SITES=all keeps those of every frame of the runs.
constexpr int kSiteDepth = 12;
constexpr int kMaxFrameAllocs = 256;
constexpr int kMaxSites = 512;
struct Site {
  void* pc[kSiteDepth];
  int depth;
  long count;
};
bool gTraceSites = false;
bool gTraceAllFrames = false;
thread_local bool tInHook = false;
Site gFrame[kMaxFrameAllocs];
int gFrameCount = 0;
Site gSites[kMaxSites];
int gSiteCount = 0;

void Counted() {
  gAllocs.fetch_add(1, std::memory_order_relaxed);
  if (!gTraceSites || tInHook || gFrameCount >= kMaxFrameAllocs) return;
  tInHook = true;
  Site& s = gFrame[gFrameCount++];
  s.depth = backtrace(s.pc, kSiteDepth);
  s.count = 1;
  tInHook = false;
}
}  // namespace

extern "C" {
void* malloc(std::size_t n) {
  Counted();
  return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
  Counted();
  return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) {
  Counted();
  return __libc_realloc(p, n);
}
void* memalign(std::size_t align, std::size_t n) {
  Counted();
  return __libc_memalign(align, n);
}
void* aligned_alloc(std::size_t align, std::size_t n) {
  Counted();
  return __libc_memalign(align, n);
}
int posix_memalign(void** out, std::size_t align, std::size_t n) {
  Counted();
  void* p = __libc_memalign(align, n);
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}
}

namespace {
// The current frame's stacks join the kept ones, or are dropped.
void KeepFrameSites(bool keep) {
  if (keep) {
    for (int i = 0; i < gFrameCount; ++i) {
      const Site& f = gFrame[i];
      int j = 0;
      while (j < gSiteCount && !(gSites[j].depth == f.depth &&
                                 std::equal(f.pc, f.pc + f.depth, gSites[j].pc)))
        ++j;
      if (j < gSiteCount) ++gSites[j].count;
      else if (gSiteCount < kMaxSites) gSites[gSiteCount++] = f;
    }
  }
  gFrameCount = 0;
}

void PrintSites() {
  std::sort(gSites, gSites + gSiteCount, [](const Site& a, const Site& b) { return a.count > b.count; });
  Dl_info self{};
  dladdr(reinterpret_cast<void*>(&PrintSites), &self);
  for (int i = 0; i < gSiteCount; ++i) {
    std::fprintf(stderr, "site %ld:", gSites[i].count);
    for (int k = 1; k < gSites[i].depth; ++k) {
      Dl_info d{};
      if (dladdr(gSites[i].pc[k], &d) && d.dli_fbase == self.dli_fbase)
        std::fprintf(stderr, " %#lx", static_cast<unsigned long>(static_cast<char*>(gSites[i].pc[k]) - static_cast<char*>(d.dli_fbase)));
      else
        std::fprintf(stderr, " [%s]", d.dli_fname ? d.dli_fname : "?");
    }
    std::fprintf(stderr, "\n");
  }
}
}  // namespace

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kDt = 1.f / 60.f;
constexpr int kLastLevel = 45;

// The level's scene part-way through a run (the track built ahead, enemies on it, the camera),
// with the player's node destroyed: seconds per frame of what is left. Zero when the run ended
// before that point.
double NoPlayerFrameSeconds(const stepfight::sim::Options& o) {
  stepfight::sim::RunSession run(o, 0);
  for (int i = 0; i < 600; ++i) {
    if (!run.Frame()) return 0.0;
  }
  engine::DestroyImmediate(run.Controller()->GetNode());
  engine::App& app = run.Program();
  for (int i = 0; i < 120; ++i) app.Step(kDt);
  const int frames = 20000;
  const auto t0 = Clock::now();
  for (int i = 0; i < frames; ++i) app.Step(kDt);
  return std::chrono::duration<double>(Clock::now() - t0).count() / frames;
}

void BM_LastLevelPerfectRun(benchmark::State& state) {
  stepfight::sim::Prepare(false);
  stepfight::sim::Options o;
  o.type = static_cast<GameType>(state.range(0));
  o.level = kLastLevel;
  o.dt = kDt;
  double wall = 0.0, game = 0.0;
  long frames = 0, allocs = 0, steadyFrames = 0, steadyAllocs = 0, allocatingFrames = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    stepfight::sim::RunSession run(o, 0);
    int cubes = run.Controller() ? run.Controller()->curCubeNum : 0;
    int segments = run.Controller() ? run.Controller()->sumOfMap : 0;
    KeepFrameSites(false);
    for (;;) {
      const long before = gAllocs.load(std::memory_order_relaxed);
      const bool more = run.Frame();
      const long used = gAllocs.load(std::memory_order_relaxed) - before;
      allocs += used;
      const PlayerCtrl* p = run.Controller();
      // The first frame starts every component: not a steady one.
      const bool steady = run.Result().frames > 1 && !run.Pressed() && p->curCubeNum == cubes && p->sumOfMap == segments;
      if (steady) {
        ++steadyFrames;
        steadyAllocs += used;
        if (used > 0) ++allocatingFrames;
      }
      KeepFrameSites(steady || gTraceAllFrames);
      cubes = p->curCubeNum;
      segments = p->sumOfMap;
      if (!more) break;
    }
    wall += std::chrono::duration<double>(Clock::now() - t0).count();
    game += run.Result().seconds;
    frames += run.Result().frames;
    if (!run.Result().win) {
      sfbench::Fail(state, "the perfect bot did not win the level");
      return;
    }
  }
  const double noPlayer = NoPlayerFrameSeconds(o);
  if (noPlayer <= 0.0) {
    sfbench::Fail(state, "the run ended before the player was taken out");
    return;
  }
  const double frame = wall / static_cast<double>(frames);
  state.counters["realtime_x"] = game / wall;
  state.counters["frame_us"] = frame * 1e6;
  state.counters["no_player_frame_us"] = noPlayer * 1e6;
  state.counters["level_vs_no_player"] = frame / noPlayer;
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
  state.counters["steady_allocs"] = steadyFrames ? static_cast<double>(steadyAllocs) / static_cast<double>(steadyFrames) : 0.0;
  state.counters["steady_allocating_share"] =
      steadyFrames ? static_cast<double>(allocatingFrames) / static_cast<double>(steadyFrames) : 0.0;
}
BENCHMARK(BM_LastLevelPerfectRun)->Arg(0)->Arg(1)->ArgName("type")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (const char* v = std::getenv("SF_BENCH_ALLOC_SITES"); v != nullptr && *v != '\0' && *v != '0') {
    void* warm[2];
    backtrace(warm, 2);  // loads the unwinder before the first counted frame
    gTraceSites = true;
    gTraceAllFrames = std::string_view(v) == "all";
  }
  const int status = sfbench::RunBenchmarks(argc, argv);
  if (gTraceSites) PrintSites();
  return status;
}
