/*
 * Holds the touch, gesture and tablet settings of a control and describes them to the form file
 * machinery as published properties. A setter compares the new value with the stored one and, on a
 * real change, sends a CM_ message to the attached control. Tablet options can come from the
 * parent control instead, which makes reading them a walk up the parent chain. A manager without a
 * control keeps its values and notifies nobody.
 */
#include "vcl/Touch.h"

#include "vcl/Controls.h"

namespace vcl {

VCL_DEFINE_CLASS(TTouchManager)

namespace {
// The three name tables must keep the order of their enumerations in vcl/Touch.h: a set stores
// member n as bit n, so igPan, the second name, is bit 1.
constexpr const char* kGestures[] = {"igZoom", "igPan", "igRotate", "igTwoFingerTap", "igPressAndTap"};
constexpr const char* kGestureOptions[] = {"igoPanSingleFingerHorizontal", "igoPanSingleFingerVertical",
                                           "igoPanInertia", "igoPanGutter", "igoParentPassthrough"};
constexpr const char* kTabletOptions[] = {"toPressAndHold",   "toPenTapFeedback", "toPenBarrelFeedback",
                                          "toTouchUIForceOn", "toTouchUIForceOff", "toTouchSwitch",
                                          "toFlicks",         "toSmoothScrolling", "toFlickFallbackKeys"};
}  // namespace

const TEnumInfo InteractiveGestureInfo{"TInteractiveGesture", kGestures};
const TEnumInfo InteractiveGestureOptionInfo{"TInteractiveGestureOption", kGestureOptions};
const TEnumInfo TabletOptionInfo{"TTabletOption", kTabletOptions};

void TTouchManager::DeclareProperties(TClassDecl<TTouchManager>& d) {
  d.Set<&TTouchManager::InteractiveGestures, &TTouchManager::SetInteractiveGestures>("InteractiveGestures",
                                                                                     InteractiveGestureInfo)
      .Default(TInteractiveGestures{});
  d.Set<&TTouchManager::InteractiveGestureOptions, &TTouchManager::SetInteractiveGestureOptions>(
       "InteractiveGestureOptions", InteractiveGestureOptionInfo)
      .Default(TInteractiveGestureOptions{igoPanSingleFingerHorizontal, igoPanSingleFingerVertical, igoPanInertia,
                                          igoPanGutter, igoParentPassthrough});
  d.Bool<&TTouchManager::ParentTabletOptions, &TTouchManager::SetParentTabletOptions>("ParentTabletOptions")
      .Default(true);
  // Stored only while ParentTabletOptions is off.
  d.Set<&TTouchManager::TabletOptions, &TTouchManager::SetTabletOptions>("TabletOptions", TabletOptionInfo)
      .StoredIf<&TTouchManager::IsTabletOptionsStored>();
}

void TTouchManager::Changed() {
  if (control_) control_->Perform(CM_TOUCHMANAGERCHANGED, 0, 0);
}

void TTouchManager::SetInteractiveGestures(TInteractiveGestures v) {
  if (v == gestures_) return;
  gestures_ = v;
  Changed();
}

void TTouchManager::SetInteractiveGestureOptions(TInteractiveGestureOptions v) {
  if (v == options_) return;
  options_ = v;
  Changed();
}

// Each parent's manager applies the same test, so the search ends at the first control that has
// the flag off or has no parent.
TTabletOptions TTouchManager::TabletOptions() const {
  if (parentTabletOptions_ && control_ && control_->Parent()) return control_->Parent()->Touch()->TabletOptions();
  return tabletOptions_;
}

// Own options detach the control from its parent, even when the value equals the stored one.
void TTouchManager::SetTabletOptions(TTabletOptions v) {
  parentTabletOptions_ = false;
  if (v == tabletOptions_) return;
  tabletOptions_ = v;
  if (control_) control_->Perform(CM_TABLETOPTIONSCHANGED, 0, 0);
}

void TTouchManager::SetParentTabletOptions(bool v) {
  if (v == parentTabletOptions_) return;
  parentTabletOptions_ = v;
  if (control_) control_->Perform(CM_PARENTTABLETOPTIONSCHANGED, 0, 0);
}

// The fields are copied directly, so a single CM_TOUCHMANAGERCHANGED covers all of them. control_
// stays: a manager never moves to the source's control.
void TTouchManager::Assign(TPersistent* Source) {
  auto* t = dynamic_cast<TTouchManager*>(Source);
  if (!t) return TPersistent::Assign(Source);
  gestures_ = t->gestures_;
  options_ = t->options_;
  tabletOptions_ = t->tabletOptions_;
  parentTabletOptions_ = t->parentTabletOptions_;
  Changed();
}

TPersistent* TTouchManager::GetOwner() const { return control_; }

}  // namespace vcl
