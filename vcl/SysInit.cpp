/*
 * Collects unit registrations in a shared table, then sorts it by rank and runs the start
 * procedures, timing each. Finalization walks the same table backwards, so it depends on the order
 * left by that sort. A started flag makes repeated calls of either function harmless no-ops until
 * the other has run.
 */
#include "vcl/SysInit.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace vcl {
namespace {

struct TUnitEntry {
  const char* Name;
  int Rank;
  int Order;  // registration order breaks ties between equal ranks
  TUnitProc Init;
  TUnitProc Fini;
};

// Function-local statics: registrations run from other translation units' static
// constructors, in an order the language leaves open.
std::vector<TUnitEntry>& Units() {
  static std::vector<TUnitEntry> units;
  return units;
}
std::vector<TUnitStartTime>& StartTimes() {
  static std::vector<TUnitStartTime> times;
  return times;
}
bool& Started() {
  static bool started = false;
  return started;
}

}  // namespace

TUnitRegistration::TUnitRegistration(const char* name, int rank, TUnitProc init, TUnitProc fini) {
  auto& units = Units();
  // The size is read before the entry is added, so Order counts 0, 1, 2 and so on.
  units.push_back({name, rank, static_cast<int>(units.size()), init, fini});
}

void InitializeUnits() {
  if (Started()) return;
  // Set before the loop, so a nested call from an Init returns at once.
  Started() = true;
  auto& units = Units();
  std::stable_sort(units.begin(), units.end(), [](const TUnitEntry& a, const TUnitEntry& b) {
    return a.Rank != b.Rank ? a.Rank < b.Rank : a.Order < b.Order;
  });
  auto& times = StartTimes();
  times.clear();
  for (const auto& u : units) {
    // Units without an Init get no timing entry, but their Fini still runs.
    if (!u.Init) continue;
    const auto t0 = std::chrono::steady_clock::now();
    u.Init();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - t0;
    times.push_back({u.Name, took.count()});
  }
}

void FinalizeUnits() {
  if (!Started()) return;
  Started() = false;
  auto& units = Units();
  for (auto it = units.rbegin(); it != units.rend(); ++it)
    if (it->Fini) it->Fini();
}

bool UnitsInitialized() { return Started(); }

const std::vector<TUnitStartTime>& UnitStartTimes() { return StartTimes(); }

}  // namespace vcl
