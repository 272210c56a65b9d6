// Touch and gesture settings of a control (TTouchManager, its Touch property) and
// the record a gesture event carries. The window system's gesture messages are
// turned into DoGesture calls of the control under the gesture; the toolkit's own
// touch engine feeds contacts to DoTouch instead.
#pragma once

#include "vcl/Persistent.h"
#include "vcl/Types.h"

namespace vcl {

class TControl;

enum TInteractiveGesture { igZoom, igPan, igRotate, igTwoFingerTap, igPressAndTap };
using TInteractiveGestures = TSet<TInteractiveGesture>;
enum TInteractiveGestureOption {
  igoPanSingleFingerHorizontal, igoPanSingleFingerVertical, igoPanInertia, igoPanGutter, igoParentPassthrough,
};
using TInteractiveGestureOptions = TSet<TInteractiveGestureOption>;
enum TTabletOption {
  toPressAndHold, toPenTapFeedback, toPenBarrelFeedback, toTouchUIForceOn, toTouchUIForceOff, toTouchSwitch,
  toFlicks, toSmoothScrolling, toFlickFallbackKeys,
};
using TTabletOptions = TSet<TTabletOption>;
extern const TEnumInfo InteractiveGestureInfo;
extern const TEnumInfo InteractiveGestureOptionInfo;
extern const TEnumInfo TabletOptionInfo;

// Identifiers of interactive gestures in TGestureEventInfo (256 + the system's id).
inline constexpr int igiBegin = 257, igiEnd = 258, igiZoom = 259, igiPan = 260, igiRotate = 261,
                     igiTwoFingerTap = 262, igiPressAndTap = 263;

enum TInteractiveGestureFlag { gfBegin, gfInertia, gfEnd };
using TInteractiveGestureFlags = TSet<TInteractiveGestureFlag>;

struct TGestureEventInfo {
  int GestureID = 0;
  TPoint Location;  // client coordinates of the control
  TInteractiveGestureFlags Flags;
  double Angle = 0;
  int Distance = 0;
  TPoint InertiaVector;
  TPoint TapLocation;
};
using TGestureEvent = TEvent<void(TObject* Sender, const TGestureEventInfo& EventInfo, bool& Handled)>;

class TTouchManager : public TPersistent {
  VCL_DECLARE_CLASS(TTouchManager, TPersistent)
 public:
  explicit TTouchManager(TControl* control = nullptr) : control_(control) {}

  TInteractiveGestures InteractiveGestures() const { return gestures_; }
  void SetInteractiveGestures(TInteractiveGestures v);
  TInteractiveGestureOptions InteractiveGestureOptions() const { return options_; }
  void SetInteractiveGestureOptions(TInteractiveGestureOptions v);
  // The tablet options in force: the parent's while ParentTabletOptions is set.
  TTabletOptions TabletOptions() const;
  void SetTabletOptions(TTabletOptions v);
  bool ParentTabletOptions() const { return parentTabletOptions_; }
  void SetParentTabletOptions(bool v);
  bool IsTabletOptionsStored() const { return !parentTabletOptions_; }

  TControl* Control() const { return control_; }
  void Assign(TPersistent* Source) override;
  TPersistent* GetOwner() const override;

 private:
  void Changed();
  TControl* control_;
  TInteractiveGestures gestures_;
  TInteractiveGestureOptions options_{igoPanSingleFingerHorizontal, igoPanSingleFingerVertical, igoPanInertia,
                                      igoPanGutter, igoParentPassthrough};
  TTabletOptions tabletOptions_{toPressAndHold, toPenTapFeedback, toPenBarrelFeedback, toTouchSwitch, toFlicks,
                                toSmoothScrolling};
  bool parentTabletOptions_ = true;
};

}  // namespace vcl
