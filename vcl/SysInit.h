// Library start and end. Each unit registers an initialization and a finalization
// with its link-order rank; InitializeUnits runs them once, lowest rank first, and
// FinalizeUnits runs the finalizations in the reverse order.
//
// The plugin library starts its units on the host's user-interface thread at the first
// instance creation rather than inside DllMain (where the loader lock forbids loading
// other libraries and creating windows); to the host the effect is the same.
#pragma once

#include <vector>

namespace vcl {

// Link-order ranks of the units (gaps leave room for units in between).
enum TUnitRank : int {
  urRuntime = 100,        // shared paths, signal-processing library, display metrics, lists
  urFonts = 200,          // system font table, font cache library
  urBitmaps = 300,        // DIB bitmaps, rasterizer factory, scratch pool
  urTimers = 400,
  urPopupMenus = 500,
  urButtons = 600,
  urControls = 700,
  urForms = 800,
  urTouch = 900,
  urDisplayMetrics = 1000,
  urCursors = 1100,
  urControlBase = 1200,
  urPlatformForms = 1300,  // the framework's forms and application
  urPlugClass = 1400,
  urNativePlug = 1500,
  urCompressor = 1600,
  urEditorMenus = 1700,
  urEditorForm = 1800,
};

using TUnitProc = void (*)();

// Registers a unit; meant for a namespace-scope object's constructor:
//   static vcl::TUnitRegistration reg("DIBmp", vcl::urBitmaps, &Init, &Fini);
struct TUnitRegistration {
  TUnitRegistration(const char* name, int rank, TUnitProc init, TUnitProc fini);
};

void InitializeUnits();
void FinalizeUnits();
bool UnitsInitialized();

// How long each unit's initialization took at the last InitializeUnits, in start order:
// what a start-up profile reads.
struct TUnitStartTime {
  const char* Name;
  double Milliseconds;
};
const std::vector<TUnitStartTime>& UnitStartTimes();

}  // namespace vcl
