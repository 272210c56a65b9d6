// Display metrics and the user-interface settings the maker's applications share.
//
// The toolkit draws in pixels from sizes designed at 96 pixels per inch. A
// TDispMetrics holds one scale: PPI is quantized so that the scale is a quarter step
// below 2 and a half step from 2 on (120 PPI gives 1.25, 216 gives 2.0), and line
// widths follow the scale (or half of it, by "PPI flags"). Five global instances serve
// the kinds of windows: DefaultMetrics (always 96), MainMetrics (editor and main
// windows), PopupMetrics, ToolbarMetrics and RoundedMetrics (a whole multiple of 96).
//
// EnsureMetrics (unit start-up) measures the display, reads the shared settings once
// from "Software\Corvane\Shared\General" under the current user, and applies them;
// ApplyPPI clips every requested scale so that the desktop stays at least 512 design
// pixels high. Everything runs on the user-interface thread. The units above this one
// (cursors, popup menus, bitmaps, fonts) connect through DisplayHooks, since a lower
// layer cannot call them directly.
#pragma once

#include "vcl/System.h"

namespace vcl {
class TControl;
}

namespace vantor {

using vcl::String;

class TDispMetrics : public vcl::TObject {
 public:
  TDispMetrics() { SetPPI96(); }

  // Recomputes every field for PPI (clamped to 96..384) and the physical TruePPI,
  // and sets DragThreshold.
  void SetPPI(int PPI, int TruePPI);
  void SetPPI96() { SetPPI(96, 96); }

  // Conversions of a design size X. The floors are the nearest integer to
  // X * scale - 0.49999997, as the toolkit has always rounded them.
  int ScaleFloor(double X) const;
  float ScaleF(float X) const { return X * Scale; }
  int TrueScaleFloor(double X) const;
  float TrueScaleF(float X) const { return X * TrueScale; }
  float UnscaleF(float X) const { return X * InvScale; }

  int PPI = 96;            // effective pixels per inch, 96..384, quantized
  float Scale = 1;         // PPI / 96
  float InvScale = 1;      // 1 / Scale
  int TruePPI = 96;        // physical pixels per inch (touch and drag distances)
  float TrueScale = 1;     // TruePPI / 96
  int LineWidth = 1;       // floor(LineScale)
  int ThinLineWidth = 1;   // floor(0.55 LineScale), at least 1
  float LineWidthF = 1;
  float ThinLineWidthF = 1;
  float LineScale = 1;     // the factor for line widths
  float HalfLineScale = 1; // 0.5 LineScale, at least 1
  int IntScale = 1;        // floor(Scale)
};

// The global instances: null before EnsureMetrics and after the unit's finalization.
extern TDispMetrics* DefaultMetrics;
extern TDispMetrics* MainMetrics;
extern TDispMetrics* PopupMetrics;
extern TDispMetrics* ToolbarMetrics;
extern TDispMetrics* RoundedMetrics;

// Shared settings (defaults as listed).
extern int InputDeviceType;        // 0; 1 selects touch behaviour
extern int FancyAnimations;        // 2
extern int SmoothingFactor;        // 128, in units of 1.07421875 ms
extern bool MenuTransparency;      // true
extern bool GlobalHighVisibility;  // false
extern int DragThreshold;          // 2: floor(2 * TrueScale) of the metrics last set
extern int PPIFlags;               // 1: bit 0, line widths follow the full scale
extern int CursorsPPI;             // 0: automatic cursor size
extern int RawDisplayPPI;          // 0 when the per-monitor query is unavailable
extern String ScalingNotice;       // set when ApplyPPI had to clip
extern float SmoothingCoefficient; // per animation tick, from SmoothingFactor
extern const wchar_t* const ScalingNoticeText;
extern const wchar_t* const GeneralSettingsKey;

void EnsureMetrics();
void ApplyPPI(int MainPPI, int PopupPPI, int ToolbarPPI, int RoundedPPI, int TruePPI);
void SetFancyAnimations(int Level);
void SetSmoothingFactor(int Value);
void SetMenuTransparency(bool Value);
void SetInputDeviceType(int Value, bool Quiet);

// The animation timer's period in milliseconds (16 until the timer unit sets it);
// setting it recomputes SmoothingCoefficient.
void SetAnimationInterval(double Milliseconds);
double AnimationInterval();

// Frees the instances and clears the notice (unit finalization; tests start over
// with EnsureMetrics).
void FreeMetrics();

// Connections to the units above. Each may stay null.
struct TDisplayHooks {
  void (*UpdateCursors)() = nullptr;            // re-create the cursors for InputDeviceType
  void (*UpdatePopupMenuMetrics)() = nullptr;   // set when the popup menu properties exist
  void (*UpdateMenuTransparency)() = nullptr;   // recompute the popup transparency mode
  void (*SetMenuShadowMargins)(int Pixels) = nullptr;
  void (*FreeScratchPool)() = nullptr;          // the bitmaps' temporary layers
  void (*InitFonts)() = nullptr;                // the fonts, for new metrics
  void (*InitCursors)() = nullptr;              // the cursors, for new metrics
  void (*AssignMetrics)(vcl::TControl*, TDispMetrics*) = nullptr;  // the control toolkit
};
extern TDisplayHooks DisplayHooks;

// Sets Metrics on Control's toolkit canvas and, for a windowed control, on those of all
// its children (nothing before the control toolkit is linked in).
void AssignMetrics(vcl::TControl* Control, TDispMetrics* Metrics);

// What the unit asks of the window system; tests replace the functions.
struct TDisplayQueries {
  int (*ScreenPPI)();        // the screen's logical pixels per inch
  int (*DesktopHeight)();    // of the primary screen, in pixels
  int (*RawMonitorPPI)();    // (x + y) / 2 of the first monitor's raw density, 0 if unknown
  int (*ProcessDPIAware)();  // 1 aware, 0 not, -1 when the query is missing
};
extern TDisplayQueries DisplayQueries;
extern const TDisplayQueries SystemDisplayQueries;

// User-interface start-up (Windows): optional system functions, the interface font
// and folders.
extern bool HasUpdateLayeredWindow;
extern bool HasGlobalMemoryStatusEx;
extern String UIFontName;       // "Arial", or "Segoe UI" when it is installed
extern String UIFontSmallName;  // "Tahoma", or "Segoe UI" when it is installed
extern String UIFontFileName;   // "arial", or "segoeui"
extern String UIFontAltName;    // "Calibri"
// The system's temporary folder (or "c:\Temp\"), with a trailing backslash.
String TempFolder();
// A shell folder by its CSIDL identifier (or the temporary folder), with a trailing
// backslash.
String ShellFolder(int Csidl);

}  // namespace vantor
