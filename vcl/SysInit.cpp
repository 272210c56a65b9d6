#include "vcl/SysInit.h"

#include <algorithm>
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
bool& Started() {
  static bool started = false;
  return started;
}

}  // namespace

TUnitRegistration::TUnitRegistration(const char* name, int rank, TUnitProc init, TUnitProc fini) {
  auto& units = Units();
  units.push_back({name, rank, static_cast<int>(units.size()), init, fini});
}

void InitializeUnits() {
  if (Started()) return;
  Started() = true;
  auto& units = Units();
  std::stable_sort(units.begin(), units.end(), [](const TUnitEntry& a, const TUnitEntry& b) {
    return a.Rank != b.Rank ? a.Rank < b.Rank : a.Order < b.Order;
  });
  for (const auto& u : units)
    if (u.Init) u.Init();
}

void FinalizeUnits() {
  if (!Started()) return;
  Started() = false;
  auto& units = Units();
  for (auto it = units.rbegin(); it != units.rend(); ++it)
    if (it->Fini) it->Fini();
}

bool UnitsInitialized() { return Started(); }

}  // namespace vcl
