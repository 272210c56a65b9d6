// The drawing objects of a canvas: font, pen and brush. Each describes a system
// drawing object, makes its handle on first use and drops it on every change; every
// change fires OnChange, which is how a canvas learns that it must select the object
// again and how a control learns that its font changed.
//
// TFont's Height is the system's character height: negative values are the height
// of the characters without internal leading, in pixels; Size is in points at the
// font's PixelsPerInch (96 unless set).
#pragma once

#include <windows.h>

#include "vcl/Colors.h"
#include "vcl/Persistent.h"

namespace vcl {

class TGraphicsObject : public TPersistent {
  VCL_DECLARE_CLASS(TGraphicsObject, TPersistent)
 public:
  TNotifyEvent OnChange;
  // True while OnChange may be handed on (false inside Assign until it is done).
  void BeginUpdate() { ++updates_; }
  void EndUpdate();

 protected:
  void Changed();

 private:
  int updates_ = 0;
  bool pending_ = false;
};

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;
enum TFontPitch { fpDefault, fpVariable, fpFixed };
enum TFontQuality { fqDefault, fqDraft, fqProof, fqNonAntialiased, fqAntialiased, fqClearType, fqClearTypeNatural };
extern const TEnumInfo FontStyleInfo;
extern const TEnumInfo FontPitchInfo;
extern const TEnumInfo FontQualityInfo;

class TFont : public TGraphicsObject {
  VCL_DECLARE_CLASS(TFont, TGraphicsObject)
 public:
  TFont();
  ~TFont() override;

  const String& Name() const { return name_; }
  void SetName(const String& v);
  int Height() const { return height_; }
  void SetHeight(int v);
  int Size() const;
  void SetSize(int points);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles v);
  TColor Color() const { return color_; }
  void SetColor(TColor v);
  uint8_t Charset() const { return charset_; }
  void SetCharset(uint8_t v);
  TFontPitch Pitch() const { return pitch_; }
  void SetPitch(TFontPitch v);
  TFontQuality Quality() const { return quality_; }
  void SetQuality(TFontQuality v);
  int Orientation() const { return orientation_; }
  void SetOrientation(int v);
  int PixelsPerInch = 96;

  HFONT Handle();
  void Assign(TPersistent* Source) override;
  bool SameAs(const TFont& o) const;

 private:
  void Change();
  String name_ = L"Tahoma";
  int height_ = -11;
  TFontStyles style_;
  TColor color_ = clWindowText;
  uint8_t charset_ = DEFAULT_CHARSET;
  TFontPitch pitch_ = fpDefault;
  TFontQuality quality_ = fqDefault;
  int orientation_ = 0;
  HFONT handle_ = nullptr;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode {
  pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
  pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor,
};
extern const TEnumInfo PenStyleInfo;
extern const TEnumInfo PenModeInfo;

class TPen : public TGraphicsObject {
  VCL_DECLARE_CLASS(TPen, TGraphicsObject)
 public:
  TPen() = default;
  ~TPen() override;
  TColor Color() const { return color_; }
  void SetColor(TColor v);
  int Width() const { return width_; }
  void SetWidth(int v);
  TPenStyle Style() const { return style_; }
  void SetStyle(TPenStyle v);
  TPenMode Mode() const { return mode_; }
  void SetMode(TPenMode v);
  HPEN Handle();
  void Assign(TPersistent* Source) override;

 private:
  void Change();
  TColor color_ = clBlack;
  int width_ = 1;
  TPenStyle style_ = psSolid;
  TPenMode mode_ = pmCopy;
  HPEN handle_ = nullptr;
};

enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };
extern const TEnumInfo BrushStyleInfo;

class TBrush : public TGraphicsObject {
  VCL_DECLARE_CLASS(TBrush, TGraphicsObject)
 public:
  TBrush() = default;
  ~TBrush() override;
  TColor Color() const { return color_; }
  void SetColor(TColor v);
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle v);
  HBRUSH Handle();  // nullptr-free: a clear brush is the null brush
  void Assign(TPersistent* Source) override;

 private:
  void Change();
  TColor color_ = clWhite;
  TBrushStyle style_ = bsSolid;
  HBRUSH handle_ = nullptr;
};

}  // namespace vcl
