/*
 * Implements a reference-counted device independent bitmap with its shared images, shared
 * palettes, file and clipboard formats, a cell-strip variant and a pool of reusable scratch
 * bitmaps. Changes of size, depth or storage build a new image and install it through
 * ReplaceImage, which swaps the reference and re-points pixel accessors, canvas and rasterizer.
 * Several bitmaps can hold one image, so in-place changes go through MakeUnique first. An image is
 * either a GDI section with its own device context or plain heap memory; a bitmap can also view
 * memory it does not own. Unit start-up fills the tables and the factory pointer, and shutdown
 * releases the shared objects in a fixed order.
 */
#include "graphics/DIBmp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

#include "companions/rasterizer/RasterObject.h"
#include "graphics/BmpCodec.h"
#include "graphics/PixelRoutines.h"
#include "graphics/PngCodec.h"
#include "graphics/StreamBytes.h"
#include "graphics/TgaCodec.h"
#include "platform/DSP_IPP.h"
#include "platform/QuickDispMetrics.h"
#include "vcl/Bitmap.h"
#include "vcl/Clipboard.h"
#include "vcl/Filer.h"
#include "vcl/Picture.h"
#include "vcl/SysInit.h"
#include "vcl/SysUtils.h"

namespace vantor {

namespace {

// Set at unit start-up and cleared at shutdown. While it is null, TDIB::Rasterizer() returns null,
// so callers must be ready for that.
TAggCreateInstance RasterFactory = nullptr;

[[noreturn]] void RaiseInvalid() { throw vcl::EInvalidGraphic(kDIBInvalid); }
[[noreturn]] void RaiseCannotBeMade() { throw vcl::EOutOfResources(vcl::Format(kCannotBeMade, L"DIB")); }

// Turns a codec status into an exception; values not named here pass. A caller for which missing
// data is acceptable must test for NoData before calling, as ReadDIB does.
void Check(TImageStatus Status) {
  if (Status == TImageStatus::Invalid || Status == TImageStatus::NoData) RaiseInvalid();
  if (Status == TImageStatus::TooLarge) RaiseCannotBeMade();
}

// Locks a global memory handle and reads the block (GlobalSize bytes); never frees it.
class TGlobalMemoryStream final : public vcl::TMemoryStream {
 public:
  // When the lock fails the handle is dropped, so that the destructor does not unlock what was
  // never locked. The stream then has no data, which LoadFromClipboardFormat detects by its size.
  explicit TGlobalMemoryStream(HGLOBAL Handle) : Handle_(Handle) {
    void* p = Handle ? GlobalLock(Handle) : nullptr;
    if (p) SetPointer(p, static_cast<int64_t>(GlobalSize(Handle)));
    else Handle_ = nullptr;
  }
  ~TGlobalMemoryStream() override {
    // The block belongs to the handle and not to the stream, so it is detached before the unlock
    // and before the base destructor runs.
    SetPointer(nullptr, 0);
    if (Handle_) GlobalUnlock(Handle_);
  }

 private:
  HGLOBAL Handle_;
};

// The requested format where it suits the depth: a 16-bit layout for 16 bits, a wider
// one for 32 bits; otherwise the depth's default.
TDIBPixelFormat FormatFor(int BitCount, const TDIBPixelFormat& Requested) {
  // A 5-6-5 layout sums to 16 and is kept for 16 bits only; 8-8-8 sums to 24 and is kept for 32
  // bits only. A bitmap going from 32 to 16 bits thus falls back to Default16.
  const int bits = Requested.RedBits + Requested.GreenBits + Requested.BlueBits;
  if (BitCount == 16) return bits <= 16 ? Requested : TDIBPixelFormat::Default16();
  if (BitCount == 32) return bits > 16 ? Requested : TDIBPixelFormat{};
  return TDIBPixelFormat{};
}

TDIBDescription DescriptionOf(const TDIBSharedImage& Image) {
  TDIBDescription d;
  d.Width = Image.Width;
  d.Height = Image.Height;
  d.BitCount = Image.BitCount;
  d.Format = Image.PixelFormat;
  d.ColorTable = Image.ColorTable;
  return d;
}

}  // namespace

// ---- Shared images ----------------------------------------------------------------------

TDIBSharedImage* TDIBSharedImage::Create(int Width, int Height, int BitCount, const TDIBPixelFormat& Format,
                                         const TColorTable* ColorTable, bool MemoryImage) {
  // The result starts without a reference. The caller hands it to ReplaceImage, or calls Reference
  // first where an exception could come in between.
  if (!IsValidBitCount(BitCount)) RaiseInvalid();
  // Held by the smart pointer until release(), so that a raise further down runs the destructor
  // and frees a device context already made.
  std::unique_ptr<TDIBSharedImage> img(new TDIBSharedImage);
  img->Width = std::max(Width, 0);
  img->Height = std::max(Height, 0);
  img->BitCount = BitCount;
  img->PixelFormat = FormatFor(BitCount, Format);
  img->ColorCount = DIBColorCount(BitCount);
  if (ColorTable) img->ColorTable = *ColorTable;
  // Computed in 64 bits, so nothing wraps before the limits are tested: the largest int width at 4
  // bytes a pixel is just under 2^33 bytes, and times the largest int height that still stays
  // below 2^64.
  const uint64_t widthBytes = DIBWidthBytes(static_cast<uint64_t>(img->Width), BitCount);
  const uint64_t size = widthBytes * static_cast<uint64_t>(img->Height);
  if (widthBytes > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) ||
      size > (uint64_t{1} << 31))
    RaiseCannotBeMade();
  img->WidthBytes = static_cast<int>(widthBytes);
  img->Size = static_cast<size_t>(size);
  img->MemoryImage = MemoryImage;

  const std::vector<uint8_t> info = BuildDIBInfo(DescriptionOf(*img));
  img->BitmapInfoSize = static_cast<int>(info.size());
  // The colour table is the tail of the block at 4 bytes an entry, so with 256 colours it starts
  // 1024 bytes before the end. UpdateColorTable writes to this offset.
  img->ColorTableOffset = static_cast<int>(info.size()) - 4 * img->ColorCount;
  img->BitmapInfo.reset(new uint8_t[info.size()]);
  std::memcpy(img->BitmapInfo.get(), info.data(), info.size());
  // An image without pixels gets neither storage nor a device context. Code that touches pixels
  // therefore has to test for an empty bitmap first.
  if (img->Size == 0) return img.release();

  if (MemoryImage) {
    // The trailing parentheses zero the pixels, and nothrow yields the null tested next, so a
    // shortage of heap raises the same exception as a failed section.
    img->Heap_.reset(new (std::nothrow) uint8_t[img->Size]());
    if (!img->Heap_) RaiseCannotBeMade();
    img->Bits = img->Heap_.get();
  } else {
    HDC screen = GetDC(nullptr);
    img->DC = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    void* bits = nullptr;
    if (img->DC)
      img->Handle = CreateDIBSection(img->DC, img->Info(), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!img->Handle || !bits) RaiseCannotBeMade();
    img->Bits = static_cast<uint8_t*>(bits);
    img->OldHandle = SelectObject(img->DC, img->Handle);
  }
  return img.release();
}

namespace {
TDIBSharedImage* EmptyImage = nullptr;
}

// Made at first use and then shared by the empty bitmaps. Without the extra reference it would be
// destroyed as soon as the last empty bitmap let go of it, leaving EmptyImage dangling.
TDIBSharedImage* TDIBSharedImage::Empty() {
  if (!EmptyImage) {
    EmptyImage = Create(0, 0, 32, TDIBPixelFormat{}, nullptr, false);
    EmptyImage->Reference();  // the unit's own reference
  }
  return EmptyImage;
}

// GDI does not delete a bitmap that is still selected into a device context, so the old one is
// selected back first. The palette may serve other images too and goes back to the manager instead
// of being deleted.
TDIBSharedImage::~TDIBSharedImage() {
  if (DC) {
    if (OldHandle) SelectObject(DC, OldHandle);
    DeleteDC(DC);
  }
  if (Handle) DeleteObject(Handle);
  if (Palette) TPaletteManager::Instance().Release(Palette);
}

// Carries ColorTable into its two copies: the one in the info block, used when drawing from
// memory, and the one in the section's device context. Whoever changes ColorTable must call this,
// or GDI keeps showing the old colours. The flag makes the next GetPalette fetch a matching
// palette.
void TDIBSharedImage::UpdateColorTable() {
  if (ColorCount == 0) return;
  std::memcpy(BitmapInfo.get() + ColorTableOffset, ColorTable.data(), 4 * static_cast<size_t>(ColorCount));
  if (DC) SetDIBColorTable(DC, 0, static_cast<UINT>(ColorCount), reinterpret_cast<const RGBQUAD*>(ColorTable.data()));
  PaletteChanged = true;
}

// ---- The canvas -------------------------------------------------------------------------

class TDIBCanvas final : public vcl::TCanvas {
 public:
  explicit TDIBCanvas(TDIB& Owner) : Owner_(Owner) {}
  void Changing() override {
    // Every drawing call works on an unshared DIB section (which re-points this canvas).
    Owner_.MakeUnique(false);
    vcl::TCanvas::Changing();
  }

 protected:
  // Owner_.DC() first turns heap or external pixels into a section, and gives null for an empty
  // bitmap.
  void CreateHandle() override { SetHandle(Owner_.DC()); }

 private:
  TDIB& Owner_;
};

// ---- TDIB -------------------------------------------------------------------------------

VCL_DEFINE_CLASS(TDIB)
VCL_NO_PROPERTIES(TDIB)

TDIB::TDIB() : Image_(nullptr) { ReplaceImage(TDIBSharedImage::Empty()); }

// Sizes below 1 become 1, so the result is not empty. Delegating to the default constructor
// installs the empty image first; if Create then raises, the destructor still runs and releases
// it.
TDIB::TDIB(int Width, int Height, int BitCount, bool MemoryImage) : TDIB() {
  TDIBSharedImage* img = TDIBSharedImage::Create(std::max(Width, 1), std::max(Height, 1), BitCount,
                                                 TDIBPixelFormat{}, nullptr, MemoryImage);
  ReplaceImage(img);
}

// The copy takes over layout, colour table, storage kind, resolution and the premultiplied
// setting. An empty source leaves it a plain default bitmap, with none of these carried over.
TDIB::TDIB(TDIB& Source, bool CopyPixels) : TDIB() {
  if (Source.Empty()) return;
  PixelFormat_ = Source.ActiveFormat();
  ReplaceImage(TDIBSharedImage::Create(Source.Width(), Source.Height(), Source.BitCount(), Source.ActiveFormat(),
                                       &Source.ColorTable(), Source.IsMemoryImage()));
  PixelsPerInch_ = Source.PixelsPerInch_;
  SetPremultiplied(Source.Premultiplied());
  if (CopyPixels) Source.DrawOn(*this, 0, 0, Source.StorageRect());
}

// Rasterizer and canvas refer to the image's pixels and device context, so they go before the
// image is released.
TDIB::~TDIB() {
  ReleaseRasterizer();
  if (Canvas_) {
    Canvas_->SetHandle(nullptr);
    delete Canvas_;
  }
  if (Image_) Image_->Release();
}

// Takes its own reference on Image before releasing the old one, so passing the current image is
// harmless. The canvas leaves the old device context before that can be deleted, and the accessors
// are re-pointed afterwards. A view of external memory ends here, and pixel addresses taken
// earlier may dangle.
void TDIB::ReplaceImage(TDIBSharedImage* Image) {
  Image->Reference();
  if (Canvas_) Canvas_->SetHandle(nullptr);
  TDIBSharedImage* old = Image_;
  Image_ = Image;
  ExternalMemory_ = false;
  ExternalBits_ = nullptr;
  if (old) old->Release();
  AttachPixels(Image_->Bits, Image_->Width, Image_->Height, Image_->BitCount, Image_->WidthBytes,
               &Image_->PixelFormat, Image_->ColorTable.data());
  if (Canvas_ && Image_->DC) Canvas_->SetHandle(Image_->DC);
  AttachRasterizer();
}

// Shows the caller's memory without copying or owning it, so that memory must last until the view
// is replaced. Data is the address of the first row; WidthBytes may be negative when rows step
// backwards. ReplaceImage has to come first because it clears both External fields. Format and
// colour table pointers lead into the empty image.
void TDIB::CreateOnMemory(void* Data, int Width, int Height, int WidthBytes, int BitCount) {
  if (!IsValidBitCount(BitCount)) RaiseInvalid();
  ReplaceImage(TDIBSharedImage::Empty());
  ExternalMemory_ = Data && Width > 0 && Height > 0;
  ExternalBits_ = static_cast<uint8_t*>(Data);
  AttachPixels(ExternalBits_, Width, Height, BitCount, WidthBytes, &Image_->PixelFormat,
               Image_->ColorTable.data());
  AttachRasterizer();
}

const BITMAPINFOHEADER* TDIB::InfoHeader() const {
  return reinterpret_cast<const BITMAPINFOHEADER*>(Image_->BitmapInfo.get());
}

// GDI may still hold drawing calls in a batch. The flush gets them into the section before its
// pixels are touched through a pointer; heap images have no device context and need none.
void TDIB::PrepareAccess() const {
  if (!Image_->MemoryImage && Image_->DC) GdiFlush();
}

// A changed size, depth or layout makes a new image that keeps the colour table and the storage
// kind, but not the pixels. External memory is replaced by own storage even when the size is
// equal. Changed is not called here.
void TDIB::SetSize(int Width, int Height, int BitCount) {
  if (Width <= 0 || Height <= 0) {
    if (!Empty()) ReplaceImage(TDIBSharedImage::Empty());
    return;
  }
  // PixelFormat_ is the wanted layout and may not suit this depth. Comparing the filtered layout
  // with the image's avoids a rebuild on each call in that case.
  const TDIBPixelFormat format = FormatFor(BitCount, PixelFormat_);
  if (!ExternalMemory_ && Width == this->Width() && Height == this->Height() && BitCount == this->BitCount() &&
      format == Image_->PixelFormat)
    return;
  TDIBSharedImage* img =
      TDIBSharedImage::Create(Width, Height, BitCount, format, &Image_->ColorTable, Image_->MemoryImage);
  img->PaletteChanged = true;
  ReplaceImage(img);
}

// An empty bitmap starts with 8 bits and one row, so SetWidth(5) on it gives 5 x 1 pixels;
// SetHeight can follow. On a filled bitmap the pixels are not carried over, as SetSize makes a new
// image.
void TDIB::SetWidth(int Value) {
  if (Value <= 0) return Clear();
  if (Empty()) return SetSize(Value, std::max(Height(), 1), 8);
  SetSize(Value, Height(), BitCount());
}

void TDIB::SetHeight(int Value) {
  if (Value <= 0) return Clear();
  if (Empty()) return SetSize(std::max(Width(), 1), Value, 8);
  SetSize(Width(), Value, BitCount());
}

// On an empty bitmap this makes a 1 x 1 image of the given depth; otherwise the pixels are kept
// and converted.
void TDIB::SetBitCount(int Value) {
  if (Value <= 0) return Clear();
  if (Empty()) return SetSize(std::max(Width(), 1), std::max(Height(), 1), Value);
  ConvertBitCount(Value);
}

void TDIB::Clear() {
  ReplaceImage(TDIBSharedImage::Empty());
  Changed(this);
}

// Converts row by row from the old image into a new one. ReplaceImage gives up this bitmap's
// reference and re-points the accessors, so base, stride, format and table are saved beforehand.
// Changed is not called here.
void TDIB::ConvertBitCount(int Bits) {
  if (!IsValidBitCount(Bits)) RaiseInvalid();
  if (Empty() || Bits == BitCount()) return;
  // The old pixels stay readable through a view while the new image is made.
  PrepareAccess();
  TDIBSharedImage* old = Image_;
  // Without this extra reference ReplaceImage could free the pixels that the loop below still
  // reads.
  old->Reference();
  const int w = Width(), h = Height(), oldBits = BitCount(), oldStride = WidthBytes();
  uint8_t* oldBase = StorageBase();
  const TDIBPixelFormat oldFormat = ActiveFormat();
  const TColorTable oldTable = Image_->ColorTable;
  try {
    TColorTable table = oldTable;
    // Number of table entries the nearest-colour search may use: 2 for 1 bit, 16 for 4 bits, 256
    // from 8 bits up. A table is built from the pixels only when going from more than 8 bits to 8
    // or fewer; otherwise the old one is carried over.
    int tableCount = 1 << std::min(Bits, 8);
    if (Bits <= 8 && oldBits > 8)
      tableCount = BuildReducedColorTable(oldBase, w, h, static_cast<size_t>(oldStride), oldBits, oldFormat, Bits, table);
    TDIBSharedImage* img = TDIBSharedImage::Create(w, h, Bits, FormatFor(Bits, PixelFormat_), &table, Image_->MemoryImage);
    img->PaletteChanged = true;
    ReplaceImage(img);
    TNearestColorMap map(table.data(), tableCount);
    for (int y = 0; y < h; ++y)
      ConvertRow(oldBase + static_cast<ptrdiff_t>(y) * oldStride, oldBits, oldFormat, oldTable.data(),
                 StorageBase() + static_cast<ptrdiff_t>(y) * WidthBytes(), Bits, ActiveFormat(), &map, w);
  } catch (...) {
    // Gives back the extra reference. If the exception came before ReplaceImage, the bitmap still
    // shows its old image unchanged.
    old->Release();
    throw;
  }
  old->Release();
}

// MakeUnique comes first so that other bitmaps holding the image keep their colours. Image_ must
// be read after it, since it may have been replaced; passing true leaves heap storage on the heap.
void TDIB::SetColorTable(const TColorTable& Table) {
  MakeUnique(true);
  Image_->ColorTable = Table;
  Image_->UpdateColorTable();
}

// ---- Storage kinds and copies -----------------------------------------------------------

namespace {

// A copy of the current pixels (external memory included) into new storage.
TDIBSharedImage* CopyPixels(TDIB& From, bool MemoryImage) {
  // The result is unreferenced, as from Create; both the size and the layout come from what From
  // shows, not from its image, which is the empty one for external memory.
  TDIBSharedImage* img = TDIBSharedImage::Create(From.Width(), From.Height(), From.BitCount(), From.ActiveFormat(),
                                                 &From.ColorTable(), MemoryImage);
  // Pixel addresses count from the origin, so the first storage pixel lies at minus the origin:
  // with an origin of (10, 5) it is pixel (-10, -5).
  const uint8_t* src = From.PixelAddress(-From.OriginX(), -From.OriginY());
  // External rows may have another stride, even a negative one, so the shorter length is copied.
  // Three pixels of 24 bits in a 9-byte stride give 9 bytes, while the new row has 12.
  const size_t rowBytes = std::min<size_t>(static_cast<size_t>(img->WidthBytes),
                                           static_cast<size_t>(std::abs(From.WidthBytes())));
  for (int y = 0; y < img->Height; ++y)
    std::memcpy(img->Bits + static_cast<size_t>(y) * img->WidthBytes,
                src + static_cast<ptrdiff_t>(y) * From.WidthBytes(), rowBytes);
  return img;
}

}  // namespace

// Afterwards a non-empty bitmap holds the only reference to its storage, and that is a section
// unless KeepMemoryImage is set and the image was on the heap. A copy is thus made even for an
// unshared image when it is external, compressed or of the wrong kind. Pixel addresses must be
// taken after this call.
void TDIB::MakeUnique(bool KeepMemoryImage) {
  if (Empty()) return;
  const bool memory = KeepMemoryImage && Image_->MemoryImage && !ExternalMemory_;
  if (!ExternalMemory_ && Image_->RefCount() == 1 && !Image_->Compressed && memory == Image_->MemoryImage) return;
  PrepareAccess();
  ReplaceImage(CopyPixels(*this, memory));
}

void TDIB::MakeDIBSection() {
  if (Empty() || (!Image_->MemoryImage && !ExternalMemory_)) return;
  ReplaceImage(CopyPixels(*this, false));
}

// External memory stays a view here, whereas MakeDIBSection copies it. The flush is needed because
// the copy reads a section that GDI may not have finished drawing on.
void TDIB::MakeMemoryImage() {
  if (Empty() || Image_->MemoryImage || ExternalMemory_) return;
  PrepareAccess();
  ReplaceImage(CopyPixels(*this, true));
}

// Only a section has a device context, so heap and external pixels are copied into one first;
// pixel addresses taken earlier are then stale. The handle belongs to the image and ends with it,
// so it must be neither kept nor deleted.
HDC TDIB::DC() {
  if (Empty()) return nullptr;
  MakeDIBSection();
  return Image_->DC;
}

// Made once and kept; ReplaceImage later moves its handle from image to image. While the image has
// no device context, the canvas gets one through CreateHandle when it needs it.
vcl::TCanvas* TDIB::Canvas() {
  if (!Canvas_) {
    MakeDIBSection();
    Canvas_ = new TDIBCanvas(*this);
    if (Image_->DC) Canvas_->SetHandle(Image_->DC);
  }
  return Canvas_;
}

// Y counts storage rows from 0 whatever the origin is, and is not checked. The signed product lets
// rows of a negative stride step backwards. The flush covers only drawing done so far, so after
// more canvas calls the address has to be asked for again.
uint8_t* TDIB::ScanLine(int Y) {
  PrepareAccess();
  return StorageBase() + static_cast<ptrdiff_t>(Y) * WidthBytes();
}

uint8_t* TDIB::Bits() {
  PrepareAccess();
  return StorageBase();
}

// ---- Devices ----------------------------------------------------------------------------

namespace {

// A BITMAPINFO for what the bitmap shows: its own block, or one made for external memory
// (bottom-up when the rows step backwards). Bits receives the lowest row address.
struct TDeviceInfo {
  // Backs Info when the block is made for external memory. Moving the struct keeps the vector's
  // address and so Info valid; a copy would still point into the block of the original.
  std::vector<uint8_t> Block;
  const BITMAPINFO* Info = nullptr;
  const void* Bits = nullptr;
};

// The pointers returned lead into the bitmap's image or memory, so they hold only as long as that
// is not replaced.
TDeviceInfo DeviceInfo(TDIB& D) {
  TDeviceInfo r;
  if (!D.ExternalMemory()) {
    r.Info = D.Image()->Info();
    r.Bits = D.Image()->Bits;
    return r;
  }
  TDIBDescription desc;
  desc.Width = D.Width();
  desc.Height = D.Height();
  desc.BitCount = D.BitCount();
  desc.Format = D.ActiveFormat();
  desc.ColorTable = D.ColorTable();
  r.Block = BuildDIBInfo(desc);
  auto* h = reinterpret_cast<BITMAPINFOHEADER*>(r.Block.data());
  const uint8_t* row0 = D.PixelAddress(-D.OriginX(), -D.OriginY());
  // GDI rows are DWORD-aligned; other strides are described as a wider bitmap.
  const int stride = std::abs(D.WidthBytes());
  // The width in pixels that leads GDI to the given stride. At 24 bits a stride of 16 gives 16 x 8
  // / 24 = 5 pixels; their 15 bytes are padded to 16 again, so the dropped fraction does no harm.
  if (stride % 4 == 0 && D.BitCount() >= 8) h->biWidth = stride * 8 / D.BitCount();
  // In GDI a positive height means bottom-up: the row at the lowest address is the last one shown.
  // With 3 rows and a stride of -8 that row lies 16 bytes before row0.
  if (D.WidthBytes() < 0) {
    h->biHeight = D.Height();
    r.Bits = row0 + static_cast<ptrdiff_t>(D.Height() - 1) * D.WidthBytes();
  } else {
    r.Bits = row0;
  }
  r.Info = reinterpret_cast<const BITMAPINFO*>(r.Block.data());
  return r;
}

}  // namespace

// Palette and stretch mode are put back at the end because the device context belongs to the
// canvas. The smaller of both sizes counts: a 100 x 50 bitmap in a Rect of 60 x 80 shows 60 x 50
// pixels.
void TDIB::Draw(vcl::TCanvas* ACanvas, const TRect& Rect) {
  if (Empty() || !ACanvas) return;
  HDC dc = ACanvas->Handle();
  if (!dc) return;
  HPALETTE oldPalette = nullptr;
  if (ColorCount() > 0) {
    oldPalette = SelectPalette(dc, GetPalette(), FALSE);
    RealizePalette(dc);
  }
  const int oldMode = SetStretchBltMode(dc, COLORONCOLOR);
  GdiFlush();
  // The bitmap's top-left area of Rect's size, unscaled.
  const int w = std::min(Rect.Width(), Width()), h = std::min(Rect.Height(), Height());
  if (w > 0 && h > 0) {
    // Heap and external pixels have no device context to blit from, so they are described by an
    // info block and passed by address.
    if (Image_->MemoryImage || ExternalMemory_) {
      const TDeviceInfo info = DeviceInfo(*this);
      StretchDIBits(dc, Rect.Left, Rect.Top, w, h, 0, Height() - h, w, h, info.Bits, info.Info, DIB_RGB_COLORS,
                    ACanvas->CopyMode);
    } else {
      StretchBlt(dc, Rect.Left, Rect.Top, w, h, Image_->DC, 0, 0, w, h, ACanvas->CopyMode);
    }
  }
  SetStretchBltMode(dc, oldMode);
  if (oldPalette) SelectPalette(dc, oldPalette, TRUE);
}

void TDIB::DrawToDC(HDC DC, int X, int Y, const TRect& SrcRect) {
  if (!DC || Empty()) return;
  // The source area in storage coordinates, cut to the storage.
  TRect s = Intersect(SrcRect, StorageRect());
  if (s.IsEmpty()) return;
  // A cut at the left or top moves the target along: if SrcRect starts 5 pixels left of the
  // storage, X grows by 5, and the visible part lands where it would have without the cut.
  X += s.Left - SrcRect.Left;
  Y += s.Top - SrcRect.Top;
  // From here on the area counts from the corner of the storage, as GDI needs it, and no longer
  // from the origin.
  s = s.Offset(OriginX(), OriginY());
  GdiFlush();
  if (Image_->MemoryImage || ExternalMemory_) {
    const TDeviceInfo info = DeviceInfo(*this);
    // The call counts source rows from the bottom of the image.
    SetDIBitsToDevice(DC, X, Y, static_cast<DWORD>(s.Width()), static_cast<DWORD>(s.Height()), s.Left,
                      Height() - s.Bottom, 0, static_cast<UINT>(Height()), info.Bits, info.Info, DIB_RGB_COLORS);
  } else {
    BitBlt(DC, X, Y, s.Width(), s.Height(), Image_->DC, s.Left, s.Top, SRCCOPY);
  }
}

void TDIB::AlphaDrawToDC(HDC DC, int X, int Y, const TRect& SrcRect, int Alpha) {
  if (!DC || Empty() || Alpha == 0) return;
  TRect s = Intersect(SrcRect, StorageRect());
  if (s.IsEmpty()) return;
  X += s.Left - SrcRect.Left;
  Y += s.Top - SrcRect.Top;
  // The sign of Alpha chooses the mode. From 0 up, 32-bit pixels also use their own alpha channel;
  // a negative value blends by its magnitude alone, so -128 applies 128 to the whole area.
  // Magnitudes above 255 are cut, which keeps the byte from wrapping.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(std::min(std::abs(Alpha), 255)),
                      static_cast<BYTE>(BitCount() == 32 && Alpha >= 0 ? AC_SRC_ALPHA : 0)};
  if (Image_->MemoryImage || ExternalMemory_) {
    // AlphaBlend needs a device: the area goes through a temporary DIB section.
    TDIB area(s.Width(), s.Height(), BitCount());
    // The area is still relative to the origin here, which is what DrawOn takes; only the direct
    // path below moves it to storage coordinates.
    DrawOn(area, 0, 0, s);
    GdiFlush();
    AlphaBlend(DC, X, Y, s.Width(), s.Height(), area.DC(), 0, 0, s.Width(), s.Height(), blend);
    return;
  }
  s = s.Offset(OriginX(), OriginY());
  GdiFlush();
  AlphaBlend(DC, X, Y, s.Width(), s.Height(), Image_->DC, s.Left, s.Top, s.Width(), s.Height(), blend);
}

// ---- Between bitmaps --------------------------------------------------------------------

void TDIB::BlendOn(TDIB& Dest, int X, int Y, const TRect& SrcRect, int Alpha) {
  if (Alpha <= 0) return;
  Alpha = std::min(Alpha, 255);
  TRect src = SrcRect;
  // ClipTransfer narrows the target position and the source area together and returns false when
  // nothing is left to draw. The values passed in must not be used for addressing after it.
  if (!ClipTransfer(Dest, X, Y, src)) return;
  const int bits = BitCount();
  if (bits == Dest.BitCount() && (bits == 24 || bits == 32)) {
    PrepareAccess();
    Dest.PrepareAccess();
    const IppiSize size{src.Width(), src.Height()};
    const Ipp8u* s = PixelAddress(src.Left, src.Top);
    Ipp8u* d = Dest.PixelAddress(X, Y);
    auto comp = bits == 24 ? ippiAlphaCompC_8u_C3R : ippiAlphaCompC_8u_C4R;
    // The IPP routines are pointers that can be null; the target then stays as it is. Dest serves
    // as second source and as target at once, with a constant alpha of 255.
    if (comp)
      comp(s, WidthBytes(), static_cast<Ipp8u>(Alpha), d, Dest.WidthBytes(), 255, d, Dest.WidthBytes(), size,
           ippAlphaOver);
    return;
  }
  // Different depths: the system's blend between the two devices.
  HDC target = Dest.DC();
  if (!target) return;
  BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(Alpha), static_cast<BYTE>(bits == 32 ? AC_SRC_ALPHA : 0)};
  // Asking for either device context may copy a memory image into a section, which is why no pixel
  // address is taken on this path.
  HDC source = DC();
  if (!source) return;
  GdiFlush();
  AlphaBlend(target, X + Dest.OriginX(), Y + Dest.OriginY(), src.Width(), src.Height(), source,
             src.Left + OriginX(), src.Top + OriginY(), src.Width(), src.Height(), blend);
  // Makes the blend complete before the pixels of Dest are read or written through a pointer.
  GdiFlush();
}

void TDIB::Composite(TDIB& Second, int SecondX, int SecondY, int Alpha1, int Alpha2, int AlphaType,
                     const TRect& SrcRect, TDIB& Dest, int X, int Y) {
  const int bits = BitCount();
  // All three bitmaps need the same depth of 24 or 32 bits; with other depths nothing is drawn.
  if ((bits != 24 && bits != 32) || Second.BitCount() != bits || Dest.BitCount() != bits) return;
  TRect src = SrcRect;
  // Keeps the target as asked for, so that the shift made by ClipTransfer can be passed on to
  // Second: a target moved from -10 to 0 starts Second 10 pixels further right.
  const int x0 = X, y0 = Y;
  if (!ClipTransfer(Dest, X, Y, src)) return;
  // The same-size area of Second, cut to its storage; a cut moves all three areas.
  TRect second{SecondX + (X - x0), SecondY + (Y - y0), 0, 0};
  second.Right = second.Left + src.Width();
  second.Bottom = second.Top + src.Height();
  const TRect kept = Intersect(second, Second.StorageRect());
  if (kept.IsEmpty()) return;
  // If the area in Second begins at -4 while its storage begins at 0, dl is 4, and source and
  // target both skip their first 4 columns. Without this the three areas would no longer match.
  const int dl = kept.Left - second.Left, dt = kept.Top - second.Top;
  src = {src.Left + dl, src.Top + dt, src.Left + dl + kept.Width(), src.Top + dt + kept.Height()};
  X += dl;
  Y += dt;
  PrepareAccess();
  Second.PrepareAccess();
  Dest.PrepareAccess();
  const IppiAlphaType type = static_cast<IppiAlphaType>(AlphaType + (Premultiplied() ? 0 : 6));
  auto comp = bits == 24 ? ippiAlphaCompC_8u_C3R : ippiAlphaCompC_8u_C4R;
  if (comp)
    comp(PixelAddress(src.Left, src.Top), WidthBytes(), static_cast<Ipp8u>(std::clamp(Alpha1, 0, 255)),
         Second.PixelAddress(kept.Left, kept.Top), Second.WidthBytes(), static_cast<Ipp8u>(std::clamp(Alpha2, 0, 255)),
         Dest.PixelAddress(X, Y), Dest.WidthBytes(), IppiSize{src.Width(), src.Height()}, type);
}

void TDIB::Resize(TDIB& Dest, const TRect& DestRect, int Interpolation, double XFactor, double YFactor,
                  double XShift, double YShift, const TRect& SrcRect) {
  const int bits = BitCount();
  // Other depths leave Dest untouched, so ScaleBy converts the bitmap before it gets here.
  if ((bits != 8 && bits != 24 && bits != 32) || Dest.BitCount() != bits || XFactor <= 0 || YFactor <= 0) return;
  TRect src = Intersect(SrcRect, StorageRect());
  if (src.IsEmpty()) return;
  // Shifts map SrcRect's top-left corner; a cut of the source moves that corner.
  XShift += XFactor * (src.Left - SrcRect.Left);
  // With a factor of 2 and 3 rows cut off the top, the kept part lands 6 rows lower, just where it
  // would lie in the uncut result.
  YShift += YFactor * (src.Top - SrcRect.Top);
  // Either border bit asks for edges that blend with a frame. The source is copied with 3 extra
  // pixels on each side, and the call repeats once with the bits cleared, so it cannot recurse
  // further. The shift goes back by 3 scaled pixels, 6 at a factor of 2, so that the picture and
  // not the frame lands on the asked position.
  if ((Interpolation & 0x30000) && bits != 8) {
    const bool replicate = (Interpolation & 0x30000) == 0x20000;
    TDIB framed(src.Width() + 6, src.Height() + 6, bits, true);
    CopyWithBorder(framed, 0, 0, {3, 3, 3, 3}, src, replicate);
    framed.Resize(Dest, DestRect, Interpolation & ~0x30000, XFactor, YFactor, XShift - 3 * XFactor,
                  YShift - 3 * YFactor, {0, 0, src.Width() + 6, src.Height() + 6});
    return;
  }
  // 8-bit images arrive here with the border bits still set; they are removed because IPP gets
  // this value as its interpolation mode.
  Interpolation &= ~0x30000;
  const TRect d = Intersect(DestRect, Dest.GetClipRect());
  if (d.IsEmpty()) return;
  // The target in its storage coordinates.
  const IppiRect dstRoi{d.Left + Dest.OriginX(), d.Top + Dest.OriginY(), d.Width(), d.Height()};
  // Relative to s, the address of the first source pixel, and hence starting at 0.
  const IppiRect srcRoi{0, 0, src.Width(), src.Height()};
  const int channels = bits / 8;
  int bufferSize = 0;
  if (!ippiResizeGetBufSize || !ippiResizeSqrPixel_8u_C1R) return;
  if (ippiResizeGetBufSize(srcRoi, dstRoi, channels, Interpolation, &bufferSize) != ippStsNoErr) return;
  std::vector<Ipp8u> buffer(static_cast<size_t>(std::max(bufferSize, 1)));
  PrepareAccess();
  Dest.PrepareAccess();
  const Ipp8u* s = PixelAddress(src.Left, src.Top);
  Ipp8u* base = Dest.PixelAddress(-Dest.OriginX(), -Dest.OriginY());
  // The shifts are given relative to the origin of Dest, while base is its first storage pixel, so
  // the origin is added.
  const double xs = XShift + Dest.OriginX(), ys = YShift + Dest.OriginY();
  const IppiSize srcSize{src.Width(), src.Height()};
  auto resize = channels == 1 ? ippiResizeSqrPixel_8u_C1R : channels == 3 ? ippiResizeSqrPixel_8u_C3R
                                                                          : ippiResizeSqrPixel_8u_C4R;
  resize(s, srcSize, WidthBytes(), srcRoi, base, Dest.WidthBytes(), dstRoi, XFactor, YFactor, xs, ys,
         Interpolation, buffer.data());
}

// Flag 1 takes the nearest pixel, 2 rules out cubic interpolation, 4 makes ScaleCells keep the
// factors as given, and the bits 0x30000 go on to Resize as its border bits. Written as a negated
// comparison, the test on the factors also rejects NaN.
void TDIB::ScaleBy(int Flags, double XFactor, double YFactor) {
  if (Empty() || !(XFactor > 0) || !(YFactor > 0)) return;
  int interpolation = (XFactor >= 1 && YFactor >= 1 && !(Flags & 2)) ? IPPI_INTER_CUBIC : IPPI_INTER_SUPER;
  if (Flags & 1) {
    interpolation = IPPI_INTER_NN;
    // Nearest pixels bring in no new colours, so an 8-bit table can stay and smaller depths only
    // rise to 8. Smoothing mixes colours, so there anything below 24 bits becomes 24.
    if (BitCount() < 8) ConvertBitCount(8);
    else if (BitCount() == 16) ConvertBitCount(24);
  } else {
    if (BitCount() < 24) ConvertBitCount(24);
    interpolation |= Flags & 0x30000;
  }
  ScaleCells(Flags, XFactor, YFactor, interpolation);
  Changed(this);
}

void TDIB::ScaleCells(int Flags, double XFactor, double YFactor, int Interpolation) {
  const int w = Width(), h = Height();
  // Without flag 4 the factors are taken anew from the rounded size, so that the source fills it
  // exactly: a width of 10 at 0.33 gives 3 pixels and a factor of 0.3 instead of 0.33. No side
  // shrinks below 1.
  const int nw = std::max(1, static_cast<int>(std::lround(w * XFactor)));
  const int nh = std::max(1, static_cast<int>(std::lround(h * YFactor)));
  if (!(Flags & 4)) {
    XFactor = static_cast<double>(nw) / w;
    YFactor = static_cast<double>(nh) / h;
  }
  TDIB scaled;
  scaled.PixelFormat_ = ActiveFormat();
  scaled.ReplaceImage(TDIBSharedImage::Create(nw, nh, BitCount(), ActiveFormat(), &ColorTable(), IsMemoryImage()));
  Resize(scaled, {0, 0, nw, nh}, Interpolation, XFactor, YFactor, 0, 0, StorageRect());
  // Takes a second reference on the new image; the destructor of scaled gives back the first,
  // which leaves this bitmap as its holder.
  ReplaceImage(scaled.Image_);
}

// Positive margins add pixels and negative ones cut: 2 on the left and -3 on the right turn a
// width of 10 into 9. When nothing is left the bitmap is cleared. Mode 0 fills the new area with
// Color, other modes repeat the nearest edge pixel.
void TDIB::Extend(const TRect& Margins, int Mode, TDIBColor Color) {
  if (Empty()) return;
  const int l = Margins.Left, t = Margins.Top, r = Margins.Right, b = Margins.Bottom;
  const int nw = Width() + l + r, nh = Height() + t + b;
  if (nw <= 0 || nh <= 0) return Clear();
  TDIB grown;
  grown.ReplaceImage(TDIBSharedImage::Create(nw, nh, BitCount(), ActiveFormat(), &ColorTable(), IsMemoryImage()));
  DrawOn(grown, l, t, StorageRect());
  // The side strips stop at these rows because the strips above and below span the whole width.
  // The corners are thus filled once.
  const int top = std::max(t, 0), bottom = nh - std::max(b, 0);
  if (Mode == 0) {
    if (l > 0) grown.FillRect({0, top, l, bottom}, Color, 256);
    if (r > 0) grown.FillRect({nw - r, top, nw, bottom}, Color, 256);
    if (t > 0) grown.FillRect({0, 0, nw, t}, Color, 256);
    if (b > 0) grown.FillRect({0, nh - b, nw, nh}, Color, 256);
  } else if (grown.BytesPerPixel() > 0) {
    // Repeating an edge copies whole bytes, so this branch needs a depth with at least one byte a
    // pixel.
    const int n = grown.BytesPerPixel();
    const int left = std::max(l, 0), right = nw - std::max(r, 0);
    // The sides must be extended before the rows above and below are copied: those rows take over
    // the finished first or last row, and this fills the corners as well.
    for (int y = top; y < bottom; ++y) {
      uint8_t* row = grown.RowAddress(y);
      for (int x = 0; x < left; ++x) std::memcpy(row + x * n, row + left * n, n);
      for (int x = right; x < nw; ++x) std::memcpy(row + x * n, row + (right - 1) * n, n);
    }
    const size_t rowBytes = static_cast<size_t>(nw) * n;
    for (int y = 0; y < top; ++y) std::memcpy(grown.RowAddress(y), grown.RowAddress(top), rowBytes);
    for (int y = bottom; y < nh; ++y) std::memcpy(grown.RowAddress(y), grown.RowAddress(bottom - 1), rowBytes);
  }
  ReplaceImage(grown.Image_);
  Changed(this);
}

// Cuts off edges of pixels that are wholly zero. The columns and rows removed at the left and top
// add up in TrimmedLeft_ and TrimmedTop_ over several calls, so the old position can be found
// again. An all-zero bitmap becomes empty, and one without such edges is left alone.
void TDIB::TrimTransparent() {
  if (BitCount() != 32 || Empty()) return;
  const TRect b = NonZeroBounds();  // storage coordinates
  if (b.IsEmpty()) return Clear();
  if (b.Left == 0 && b.Top == 0 && b.Right == Width() && b.Bottom == Height()) return;
  TDIB trimmed;
  trimmed.ReplaceImage(TDIBSharedImage::Create(b.Width(), b.Height(), 32, ActiveFormat(), nullptr, IsMemoryImage()));
  // The bounds count from the storage corner but DrawOn takes an area relative to the origin, so
  // the origin is subtracted.
  DrawOn(trimmed, 0, 0, b.Offset(-OriginX(), -OriginY()));
  ReplaceImage(trimmed.Image_);
  TrimmedLeft_ += b.Left;
  TrimmedTop_ += b.Top;
  Changed(this);
}

// Scales the pixels along with the resolution: from 96 to 144 the factor is 1.5. Values below 96
// count as 96 on both sides. An empty bitmap only records the new value, as ScaleBy returns at
// once.
void TDIB::SetPixelsPerInch(int Value, int Flags) {
  Value = std::max(Value, 96);
  if (Value == PixelsPerInch_) return;
  const double factor = static_cast<double>(Value) / std::max(PixelsPerInch_, 96);
  PixelsPerInch_ = Value;
  ScaleBy(Flags, factor, factor);
}

// ---- Palette ----------------------------------------------------------------------------

struct TPaletteManager::TItem {
  // Count plus the sum of all colour bytes, a quick filter ahead of the full comparison. Different
  // tables can share a sum, so a match alone proves nothing.
  uint32_t Checksum = 0;
  // Number of Acquire calls not yet matched by Release. At 0 the item is erased, and its
  // destructor deletes the palette.
  int Usage = 0;
  HPALETTE Palette = nullptr;
  TRGBQuad Colors[256] = {};
  int Count = 0;
  ~TItem() {
    if (Palette) DeleteObject(Palette);
  }
};

namespace {
TPaletteManager* PaletteManager = nullptr;
}

TPaletteManager& TPaletteManager::Instance() {
  if (!PaletteManager) PaletteManager = new TPaletteManager;
  return *PaletteManager;
}

// Equal colour tables share one palette. A single entry of blue 10, green 20 and red 30 gives the
// sum 61, and so does the same entry with its channels swapped, hence the comparison entry by
// entry. Each result must go back through Release and must not be deleted by the caller.
HPALETTE TPaletteManager::Acquire(const TRGBQuad* Colors, int Count) {
  Count = std::clamp(Count, 0, 256);
  uint32_t sum = static_cast<uint32_t>(Count);
  for (int i = 0; i < Count; ++i) sum += Colors[i].Blue + Colors[i].Green + Colors[i].Red;
  for (auto& item : Items_) {
    if (item->Checksum != sum || item->Count != Count) continue;
    bool same = true;
    for (int i = 0; i < Count && same; ++i)
      same = item->Colors[i].Blue == Colors[i].Blue && item->Colors[i].Green == Colors[i].Green &&
             item->Colors[i].Red == Colors[i].Red;
    if (same) {
      ++item->Usage;
      return item->Palette;
    }
  }
  // LOGPALETTE ends in an array of one entry, and the others follow it in the same block. The size
  // allows for 256 entries whatever Count is.
  std::vector<uint8_t> block(sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = static_cast<WORD>(Count);
  for (int i = 0; i < Count; ++i)
    lp->palPalEntry[i] = PALETTEENTRY{Colors[i].Red, Colors[i].Green, Colors[i].Blue, 0};
  auto item = std::make_unique<TItem>();
  item->Checksum = sum;
  item->Usage = 1;
  item->Count = Count;
  std::copy(Colors, Colors + Count, item->Colors);
  item->Palette = CreatePalette(lp);
  HPALETTE result = item->Palette;
  Items_.push_back(std::move(item));
  return result;
}

// Finds the item by its handle; a handle the manager does not hold is ignored.
void TPaletteManager::Release(HPALETTE Palette) {
  for (size_t i = 0; i < Items_.size(); ++i)
    if (Items_[i]->Palette == Palette) {
      if (--Items_[i]->Usage <= 0) Items_.erase(Items_.begin() + static_cast<ptrdiff_t>(i));
      return;
    }
}

int TPaletteManager::ItemCount() const { return static_cast<int>(Items_.size()); }

// The palette is made when first asked for and kept in the image, so bitmaps sharing the image
// share it too. It belongs to the image, so callers must not delete it. Depths without a colour
// table give null.
HPALETTE TDIB::GetPalette() const {
  if (Image_->ColorCount == 0) return nullptr;
  if (Image_->PaletteChanged || !Image_->Palette) {
    if (Image_->Palette) TPaletteManager::Instance().Release(Image_->Palette);
    Image_->Palette = TPaletteManager::Instance().Acquire(Image_->ColorTable.data(), Image_->ColorCount);
    Image_->PaletteChanged = false;
  }
  return Image_->Palette;
}

// Takes over Value: the entries are read and the handle is deleted, so the caller must not use it
// again. Entries the palette lacks become black. Null changes nothing.
void TDIB::SetPalette(HPALETTE Value) {
  if (!Value) return;
  PALETTEENTRY entries[256] = {};
  const UINT n = GetPaletteEntries(Value, 0, 256, entries);
  DeleteObject(Value);
  TColorTable table{};
  for (UINT i = 0; i < n && i < 256; ++i)
    table[i] = TRGBQuad{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
  SetColorTable(table);
  Changed(this);
}

// ---- Files, streams and the clipboard ---------------------------------------------------

namespace {

constexpr TImageLimits kLimits{};

// Image files store straight alpha; a premultiplied bitmap holds it premultiplied.
void PremultiplyImage(TDIBSharedImage& Image) {
  for (int y = 0; y < Image.Height; ++y) {
    uint8_t* row = Image.Bits + static_cast<size_t>(y) * Image.WidthBytes;
    PremultiplyRow(row, row, Image.Width);
  }
}

}  // namespace

// The pixels go into a new image that is installed only once they are complete, so a failed read
// leaves the bitmap as it was. A stream that has no data at the DIB header gives an empty bitmap.
// Callers have to call Changed themselves.
void TDIB::ReadDIB(vcl::TStream& Stream, bool FileHeader) {
  TStreamReader source(Stream);
  int64_t pixelOffset = -1;
  if (FileHeader) {
    uint32_t offset = 0;
    const TImageStatus s = ReadBmpFileHeader(source, offset);
    if (s == TImageStatus::NoData) return;  // nothing at all: the bitmap stays as it is
    Check(s);
    // The file counts the offset from its start, the block reader from the end of the file header:
    // 54 in a file with a plain 40-byte info header becomes 40. The value -1 stays when there is
    // no file header and so no offset.
    pixelOffset = int64_t{offset} - static_cast<int64_t>(kBmpFileHeaderSize);
  }
  TDIBBlockReader reader(source, kLimits, pixelOffset);
  const TImageStatus s = reader.ReadHeader();
  if (s == TImageStatus::NoData) {
    ReplaceImage(TDIBSharedImage::Empty());
    return;
  }
  Check(s);
  const TDIBDescription& d = reader.Description();
  TDIBSharedImage* img =
      TDIBSharedImage::Create(d.Width, d.Height, d.BitCount, d.Format, &d.ColorTable, Image_->MemoryImage);
  // Reading can raise, and a fresh image has no reference. With this one, Release destroys the
  // image on failure, while on success ReplaceImage adds its own before it is given back.
  img->Reference();
  try {
    Check(reader.ReadPixels(img->Bits, img->Size));
  } catch (...) {
    img->Release();
    throw;
  }
  if (d.StraightAlpha && Premultiplied()) PremultiplyImage(*img);
  img->PaletteChanged = true;
  PixelFormat_ = d.Format;
  ReplaceImage(img);
  img->Release();
}

void TDIB::ReadData(vcl::TStream& Stream) {
  ReadDIB(Stream, false);
  Changed(this);
}

namespace {

// The DIB block of the current pixels; rows of external memory are padded as files need.
void WriteBlock(TDIB& D, TByteWriter& Out, bool FileHeader) {
  TDIBDescription desc;
  desc.Width = D.Width();
  desc.Height = D.Height();
  desc.BitCount = D.BitCount();
  desc.Format = D.ActiveFormat();
  desc.ColorTable = D.ColorTable();
  const std::vector<uint8_t> info = BuildDIBInfo(desc);
  const uint64_t rowBytes = desc.WidthBytes();
  if (FileHeader) {
    uint8_t h[kBmpFileHeaderSize] = {'B', 'M'};
    const uint64_t offset = kBmpFileHeaderSize + info.size();
    // The BMP header holds the file size at byte 2 and the pixel offset at byte 10, both
    // little-endian; the bytes between them stay 0.
    PutLE32(h + 2, static_cast<uint32_t>(offset + desc.ImageSize()));
    PutLE32(h + 10, static_cast<uint32_t>(offset));
    Out.Write(h, sizeof h);
  }
  Out.Write(info.data(), info.size());
  // An empty bitmap is written as its info block alone, without rows.
  if (D.Empty()) return;
  const uint8_t* row0 = D.Bits();
  // Rows in the file have a fixed padded length, while external rows may be shorter or longer.
  // Three 24-bit pixels in a 9-byte stride are written as these 9 bytes and 3 zeros; of longer
  // rows only the first rowBytes are taken.
  const size_t have = std::min<size_t>(static_cast<size_t>(rowBytes), static_cast<size_t>(std::abs(D.WidthBytes())));
  std::vector<uint8_t> row(static_cast<size_t>(rowBytes), 0);
  for (int y = 0; y < desc.Height; ++y) {
    const uint8_t* p = row0 + static_cast<ptrdiff_t>(y) * D.WidthBytes();
    if (have == rowBytes) {
      Out.Write(p, have);
    } else {
      std::memcpy(row.data(), p, have);
      Out.Write(row.data(), row.size());
    }
  }
}

}  // namespace

void TDIB::WriteData(vcl::TStream& Stream) {
  TStreamWriter out(Stream);
  WriteBlock(*this, out, false);
}

void TDIB::LoadFromStream(vcl::TStream& Stream) {
  ReadDIB(Stream, true);
  Changed(this);
}

void TDIB::SaveToStream(vcl::TStream& Stream) {
  TStreamWriter out(Stream);
  WriteBlock(*this, out, true);
}

// Unlike ReadDIB this makes a section whatever the storage was before, resets the wanted layout to
// the default and takes over the resolution of the file.
void TDIB::LoadPNGFromStream(vcl::TStream& Stream) {
  TStreamReader source(Stream);
  TPngReader reader(source, kLimits);
  Check(reader.ReadHeader());
  const TDIBDescription& d = reader.Description();
  TDIBSharedImage* img = TDIBSharedImage::Create(d.Width, d.Height, d.BitCount, TDIBPixelFormat{}, nullptr, false);
  img->Reference();
  try {
    Check(reader.ReadPixels(img->Bits, img->Size));
  } catch (...) {
    img->Release();
    throw;
  }
  if (d.StraightAlpha && Premultiplied()) PremultiplyImage(*img);
  PixelFormat_ = TDIBPixelFormat{};
  ReplaceImage(img);
  img->Release();
  // Set directly because SetPixelsPerInch would scale the pixels just loaded.
  PixelsPerInch_ = d.PixelsPerInch;
  Changed(this);
}

void TDIB::SavePNGToStream(vcl::TStream& Stream, int Flags) {
  if (Empty()) RaiseInvalid();
  TDIB* source = this;
  std::unique_ptr<TDIB> converted;
  // Other depths are converted to 24 bits in a copy, so that saving does not change the bitmap
  // itself.
  if (BitCount() != 24 && BitCount() != 32) {
    converted = std::make_unique<TDIB>(*this, true);
    converted->ConvertBitCount(24);
    source = converted.get();
  }
  // Alpha goes into the file only when the pixels carry some; opaque bitmaps stay RGB.
  const bool alpha = source->BitCount() == 32 &&
                     PngNeedsAlpha(source->Bits(), source->Width(), source->Height(), source->WidthBytes());
  TStreamWriter out(Stream);
  Check(WritePng(out, source->Bits(), source->Width(), source->Height(), source->WidthBytes(), source->BitCount(),
                 {.PixelsPerInch = PixelsPerInch_,
                  .NoCompression = (Flags & 1) != 0,
                  .Alpha = alpha,
                  .Premultiplied = Premultiplied()}));
}

void TDIB::LoadTGAFromStream(vcl::TStream& Stream) {
  TStreamReader source(Stream);
  TTgaReader reader(source, kLimits);
  Check(reader.ReadHeader());
  // A file that holds no image empties the bitmap instead of raising. Otherwise the steps are
  // those of ReadDIB, including the new image that is installed only when complete.
  if (reader.IsEmpty()) return Clear();
  const TDIBDescription& d = reader.Description();
  TDIBSharedImage* img =
      TDIBSharedImage::Create(d.Width, d.Height, d.BitCount, d.Format, &d.ColorTable, Image_->MemoryImage);
  img->Reference();
  try {
    Check(reader.ReadPixels(img->Bits, img->Size));
  } catch (...) {
    img->Release();
    throw;
  }
  if (d.StraightAlpha && Premultiplied()) PremultiplyImage(*img);
  img->PaletteChanged = true;
  PixelFormat_ = d.Format;
  ReplaceImage(img);
  img->Release();
  Changed(this);
}

// The extension alone, in upper or lower case, chooses the decoder; unknown ones go through
// TPicture and whatever graphic it loads. BMP and TGA keep the current storage kind, while the
// other two branches end in a section.
void TDIB::LoadFromFile(const vcl::String& FileName) {
  const vcl::String ext = vcl::UpperCase(vcl::ExtractFileExt(FileName));
  if (ext == L".BMP" || ext == L".DIB") {
    vcl::TFileStream f(FileName, vcl::fmOpenRead | vcl::fmShareDenyWrite);
    LoadFromStream(f);
  } else if (ext == L".PNG") {
    vcl::TFileStream f(FileName, vcl::fmOpenRead | vcl::fmShareDenyWrite);
    LoadPNGFromStream(f);
    MakeDIBSection();
  } else if (ext == L".TGA") {
    vcl::TFileStream f(FileName, vcl::fmOpenRead | vcl::fmShareDenyWrite);
    LoadTGAFromStream(f);
  } else {
    vcl::TPicture picture;
    picture.LoadFromFile(FileName);
    Assign(&picture);
    MakeDIBSection();
  }
}

void TDIB::SaveToFile(const vcl::String& FileName) {
  // Any other extension, or none, gets the BMP format.
  if (vcl::UpperCase(vcl::ExtractFileExt(FileName)) == L".PNG") return SaveAsPNG(FileName, 0);
  vcl::TFileStream f(FileName, vcl::fmCreate);
  SaveToStream(f);
}

void TDIB::SaveAsPNG(const vcl::String& FileName, int Flags) {
  vcl::TMemoryStream data;
  SavePNGToStream(data, Flags);  // nothing is created when the bitmap cannot be written
  vcl::TFileStream f(FileName, vcl::fmCreate);
  f.WriteBuffer(data.Memory(), static_cast<int32_t>(data.Size()));
}

// The palette argument is ignored because a DIB block carries its own colour table. The handle is
// only locked and read, and stays with its owner.
void TDIB::LoadFromClipboardFormat(uint16_t AFormat, HANDLE AData, HPALETTE) {
  if (AFormat != CF_DIB || !AData) RaiseInvalid();
  TGlobalMemoryStream s(static_cast<HGLOBAL>(AData));
  if (s.Size() == 0) RaiseInvalid();
  ReadData(s);
}

// The block handed out has no file header, as CF_DIB demands, and is movable memory, which the
// clipboard requires. It passes to the caller; only when locking fails is it freed here.
void TDIB::SaveToClipboardFormat(uint16_t& AFormat, HANDLE& AData, HPALETTE& APalette) {
  vcl::TMemoryStream data;
  WriteData(data);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<SIZE_T>(data.Size()));
  void* p = h ? GlobalLock(h) : nullptr;
  if (!p) {
    if (h) GlobalFree(h);
    throw vcl::EOutOfMemory(L"Out of memory");
  }
  std::memcpy(p, data.Memory(), static_cast<size_t>(data.Size()));
  GlobalUnlock(h);
  AFormat = CF_DIB;
  AData = h;
  APalette = nullptr;
}

// Component streams hold the bitmap as a DIB block without file header. An empty bitmap writes no
// property at all.
void TDIB::DefineProperties(vcl::TFiler& Filer) {
  Filer.DefineBinaryProperty("DIB", vcl::MakeEvent<&TDIB::ReadData>(this), vcl::MakeEvent<&TDIB::WriteData>(this),
                             !Empty());
}

// The tests run from special to general. TDIB and TBitmap are graphics as well, so in the last
// branch they would be drawn onto a 24-bit image and lose their depth, colour table and alpha.
void TDIB::Assign(vcl::TPersistent* Source) {
  if (!Source) {
    Clear();
    return;
  }
  if (auto* dib = dynamic_cast<TDIB*>(Source)) {
    if (dib == this) return;
    // Ordinary bitmaps share the image until MakeUnique parts them at a change. The memory of a
    // view belongs to someone else and may vanish, so its pixels are copied at once.
    if (dib->ExternalMemory_) {
      dib->PrepareAccess();
      ReplaceImage(CopyPixels(*dib, false));
    } else {
      ReplaceImage(dib->Image_);
    }
    PixelFormat_ = dib->PixelFormat_;
    PixelsPerInch_ = dib->PixelsPerInch_;
    SetPremultiplied(dib->Premultiplied());
  } else if (auto* bmp = dynamic_cast<vcl::TBitmap*>(Source)) {
    if (bmp->Empty()) {
      ReplaceImage(TDIBSharedImage::Empty());
    } else {
      // The bitmap's own DIB block keeps its depth, masks and colour table.
      const std::vector<uint8_t> block = bmp->DIBData();
      vcl::TMemoryStream s;
      s.WriteBuffer(block.data(), static_cast<int32_t>(block.size()));
      s.SetPosition(0);
      ReadDIB(s, false);
    }
  } else if (auto* clip = dynamic_cast<vcl::TClipboard*>(Source)) {
    // The clipboard stays open while the block is read, since the handle belongs to it and can
    // become invalid after closing. Each way out, by exception too, has to call Close.
    clip->Open();
    try {
      if (clip->HasFormat(CF_DIB)) {
        LoadFromClipboardFormat(CF_DIB, clip->GetAsHandle(CF_DIB), nullptr);
      } else {
        // Without a DIB on the clipboard a TBitmap does the conversion, and the nested Assign then
        // takes the branch above that reads its DIB block.
        vcl::TBitmap bmp;
        bmp.Assign(clip);
        Assign(&bmp);
      }
    } catch (...) {
      clip->Close();
      throw;
    }
    clip->Close();
  } else if (auto* picture = dynamic_cast<vcl::TPicture*>(Source)) {
    if (picture->Graphic()) return Assign(picture->Graphic());
    ReplaceImage(TDIBSharedImage::Empty());
  } else if (auto* graphic = dynamic_cast<vcl::TGraphic*>(Source)) {
    if (graphic->Empty()) {
      ReplaceImage(TDIBSharedImage::Empty());
    } else {
      // A graphic of unknown kind can only be drawn, so it gets a fresh 24-bit section of its size
      // to draw on.
      ReplaceImage(TDIBSharedImage::Create(graphic->Width(), graphic->Height(), 24, TDIBPixelFormat{}, nullptr, false));
      Canvas()->Draw(0, 0, graphic);
    }
  } else {
    vcl::TGraphic::Assign(Source);
    return;
  }
  Changed(this);
}

void TDIB::AssignTo(vcl::TPersistent* Dest) {
  if (auto* clip = dynamic_cast<vcl::TClipboard*>(Dest)) return clip->Assign(this);
  vcl::TGraphic::AssignTo(Dest);
}

// ---- Rasterizer -------------------------------------------------------------------------

TRasterObject* TDIB::Rasterizer() {
  // Made at first use and kept until ReleaseRasterizer. A missing or failing factory gives null.
  if (!Rasterizer_ && RasterFactory) {
    Rasterizer_ = RasterFactory();
    if (!Rasterizer_) return nullptr;
    // Finer curves on high-resolution displays.
    const double resolution = MainMetrics ? 2.0 / 3.0 * MainMetrics->PPI : 0;
    // A PPI of 192 gives a resolution of 128 and so a scale of 1.5; up to a PPI of 144 the
    // resolution does not exceed 96 and the default scale stays.
    if (resolution > 96) Rasterizer_->ops->SetResolutionScale(Rasterizer_, 192 / resolution);
    AttachRasterizer();
  }
  return Rasterizer_;
}

// The rasterizer keeps address, size and stride of the pixels, so this must run whenever they
// move; ReplaceImage and CreateOnMemory see to it. Clip box and transform are set again as well.
void TDIB::AttachRasterizer() {
  if (!Rasterizer_) return;
  const TRect s = StorageRect();
  Rasterizer_->ops->AttachBuffer(Rasterizer_, PixelAddress(s.Left, s.Top), Width(), Height(), WidthBytes());
  ClipChanged();
  ResetRasterTransform();
}

void TDIB::ReleaseRasterizer() {
  if (Rasterizer_) Rasterizer_->ops->Release(Rasterizer_);
  Rasterizer_ = nullptr;
}

void TDIB::ClipChanged() {
  if (!Rasterizer_) return;
  // The clip rectangle counts from the origin, the clip box from the storage corner: with an
  // origin at x = 10, a clip of 0 to 5 becomes 10 to 15.
  const TRect c = GetClipRect().Offset(OriginX(), OriginY());
  Rasterizer_->ops->SetClipBox(Rasterizer_, c.Left, c.Top, c.Right, c.Bottom);
}

void TDIB::OriginChanged() { ResetRasterTransform(); }

// Shapes are given relative to the origin, and the translation moves them to storage coordinates.
// The reset comes first, or the translations of successive calls would add up.
void TDIB::ResetRasterTransform() {
  if (!Rasterizer_) return;
  Rasterizer_->ops->ResetTransform(Rasterizer_);
  Rasterizer_->ops->Translate(Rasterizer_, OriginX(), OriginY());
}

// ---- TDIBmp -----------------------------------------------------------------------------

namespace {
constexpr const char* kDrawModes[] = {"dmNormal", "dmTransparent", "dmBlend", "dmAlphaBlend"};
}
const vcl::TEnumInfo DIBmpDrawModeInfo{"TDIBmpDrawMode", kDrawModes};

VCL_DEFINE_CLASS(TDIBmp)

void TDIBmp::DeclareProperties(vcl::TClassDecl<TDIBmp>& d) {
  d.Int<&TDIBmp::CVCount, &TDIBmp::SetCVCount>("CVCount").Default(1);
  d.Enum<&TDIBmp::DrawMode, &TDIBmp::SetDrawMode>("DrawMode", DIBmpDrawModeInfo).Default(dmNormal);
}

void TDIBmp::SetCVCount(int Value) {
  if (Value == CVCount_) return;
  CVCount_ = Value;
  Changed(this);
}

void TDIBmp::SetDrawMode(TDIBmpDrawMode Value) {
  if (Value == DrawMode_) return;
  DrawMode_ = Value;
  Changed(this);
}

// A positive CVCount_ is the number of cells, a negative one the cell width in pixels, and 0 means
// a single cell. A width of 100 with -16 gives 6 cells, and the last 4 columns belong to none.
int TDIBmp::CellCount() const {
  if (CVCount_ > 0) return CVCount_;
  if (CVCount_ == 0) return 1;
  return Width() / -CVCount_;
}

// Subtracting 0.49999997 before rounding amounts to rounding down. A width of 100 in 3 cells gives
// cells 33 wide that start at 0, 33 and 66, so the last column stays outside.
TRect TDIBmp::CellRect(int Index) const {
  const int count = CVCount_ == 0 ? 1 : CVCount_;
  const double w = Width();
  const int width = count > 0 ? static_cast<int>(std::lround(w / count - 0.49999997)) : -count;
  // Cells of a pixel width (negative counts) start at multiples of that width.
  int left = -Index;
  // An index of 0 or less is itself a start in pixels: -7 gives a cell that begins at column 7.
  if (Index > 0)
    left = count > 0 ? static_cast<int>(std::lround(w / count * Index - 0.49999997)) : -count * Index;
  return {left, 0, left + width, Height()};
}

void TDIBmp::DrawModeOn(TDIB& Dest, int X, int Y, const TRect& SrcRect) {
  if (DrawMode_ != dmAlphaBlend || BitCount() != 32) return DrawOn(Dest, X, Y, SrcRect);
  TRect src = SrcRect;
  if (!ClipTransfer(Dest, X, Y, src)) return;
  if (Dest.BitCount() == 32) return AlphaBlendOn(Dest, X, Y, src, 256);
  // Targets of other depths are blended by GDI, which counts from the storage corner, hence the
  // origin of Dest is added.
  if (HDC dc = Dest.DC()) AlphaDrawToDC(dc, X + Dest.OriginX(), Y + Dest.OriginY(), src, 255);
}

void TDIBmp::DrawModeToDC(HDC DC, int X, int Y, int Left, int Top, int Width, int Height) {
  const TRect src{Left, Top, Left + Width, Top + Height};
  if (DrawMode_ == dmAlphaBlend && BitCount() == 32) return AlphaDrawToDC(DC, X, Y, src, 255);
  DrawToDC(DC, X, Y, src);
}

// Cell count and draw mode are copied first because the inherited Assign ends by calling Changed,
// and whoever reacts to that should find the new settings. Other kinds of source leave both as
// they are.
void TDIBmp::Assign(vcl::TPersistent* Source) {
  if (auto* other = dynamic_cast<TDIBmp*>(Source)) {
    CVCount_ = other->CVCount_;
    DrawMode_ = other->DrawMode_;
  }
  TDIB::Assign(Source);
}

// Each cell is scaled by itself, so smoothing does not mix neighbours across their border and all
// cells end up equally wide. Three cells of 33 pixels at 1.5 give 49.5, rounded to 50 each: the
// image becomes 150 wide and xf is 50 / 33.
void TDIBmp::ScaleCells(int Flags, double XFactor, double YFactor, int Interpolation) {
  const int count = std::max(CellCount(), 1);
  const int cellWidth = std::max(CellWidth(), 1);
  const int ncw = std::max(1, static_cast<int>(std::lround(cellWidth * XFactor)));
  const int nh = std::max(1, static_cast<int>(std::lround(Height() * YFactor)));
  double xf = XFactor, yf = YFactor;
  if (!(Flags & 4)) {
    xf = static_cast<double>(ncw) / cellWidth;
    yf = static_cast<double>(nh) / Height();
  }
  TDIBmp scaled;
  scaled.SetPixelFormat(ActiveFormat());
  scaled.ReplaceImage(TDIBSharedImage::Create(ncw * count, nh, BitCount(), ActiveFormat(), &ColorTable(), IsMemoryImage()));
  for (int i = 0; i < count; ++i) {
    const TRect cell = CellRect(i == 0 ? 0 : i);
    // The shift carries the cell into its own slot: with ncw of 50, cell 2 starts at column 100.
    // The target rectangle keeps it from writing into the slots beside it.
    Resize(scaled, {i * ncw, 0, (i + 1) * ncw, nh}, Interpolation, xf, yf, static_cast<double>(i) * ncw, 0,
           cell.Offset(-OriginX(), -OriginY()));
  }
  ReplaceImage(scaled.Image());
  // A cell width given in pixels follows the scaled cells.
  if (CVCount_ < 0) CVCount_ = -ncw;
}

// ---- Scratch pool -----------------------------------------------------------------------

namespace {

struct TScratchEntry {
  TDIB* DIB;
  // The storage kind the entry was made with. It decides who may reuse the entry and whether its
  // pixels are freed on release.
  bool Memory;
  bool Free;
};
std::vector<TScratchEntry>* ScratchPool = nullptr;

// Made on demand, so that asking for a scratch bitmap does not depend on start-up having run.
std::vector<TScratchEntry>& Pool() {
  if (!ScratchPool) ScratchPool = new std::vector<TScratchEntry>;
  return *ScratchPool;
}

}  // namespace

// Lends a 32-bit bitmap that is at least as large as asked. A request for 50 x 20 may get one of
// 200 x 100, so only the clip rectangle tells the wanted size, and the pixels of the last user are
// not cleared. The pool keeps ownership: give it back with ReleaseScratchDIB, never delete it.
TDIB* AcquireScratchDIB(int Width, int Height, bool MemoryImage) {
  Width = std::max(Width, 1);
  Height = std::max(Height, 1);
  for (TScratchEntry& e : Pool()) {
    // A request for a section passes over heap entries, which have no device context; a request
    // for heap memory accepts either kind.
    if (!e.Free || (!MemoryImage && e.Memory)) continue;
    TDIB* d = e.DIB;
    if (d->OriginX() || d->OriginY()) d->MoveOrigin(-d->OriginX(), -d->OriginY());
    // Both sides must fit: a 200 x 10 bitmap does not serve 50 x 20 and gets a new image of
    // exactly that size. Assign shares the image of fresh, whose destructor then leaves d as its
    // only holder.
    if (d->Empty() || d->Width() < Width || d->Height() < Height) {
      TDIB fresh(Width, Height, 32, e.Memory);
      d->Assign(&fresh);
    }
    d->SetPixelMode(pmNormal);
    d->SetClipRect({0, 0, Width, Height});
    e.Free = false;
    return d;
  }
  auto* d = new TDIB(Width, Height, 32, MemoryImage);
  Pool().push_back({d, MemoryImage, false});
  return d;
}

void ReleaseScratchDIB(TDIB* DIB) {
  for (TScratchEntry& e : Pool())
    if (e.DIB == DIB && !e.Free) {
      // Heap pixels are freed right away, while sections keep theirs for the next request. A
      // bitmap that is unknown or already free is ignored.
      if (e.Memory) DIB->SetSize(0, 0, 32);
      e.Free = true;
      return;
    }
}

int ScratchPoolSize() { return static_cast<int>(Pool().size()); }

// ---- Unit start-up ----------------------------------------------------------------------

namespace {

TDIBTables Tables;

void InitDIBmp() {
  // For a quarter circle of radius 1 drawn as a cubic curve, the control points lie about 0.5523
  // along the tangents; this is the rest up to the corner, about 0.4477.
  Tables.CircleK = 1 - 4.0 / 3.0 * (std::sqrt(2.0) - 1);
  Tables.InvSin45 = 1 / std::sin(std::numbers::pi / 4);
  // Maps 0 to 256 onto 0 to 255 with lowered middle values: entry 128 is about 96.6 instead of
  // 127.5. InvCurveExp is the exponent that undoes the curve.
  for (int i = 0; i <= 256; ++i) Tables.Curve[i] = static_cast<float>(255 * std::pow(i / 256.0, 1.4));
  Tables.InvCurveExp = 1 / 1.4;
  Pool();
  RasterFactory = reinterpret_cast<TAggCreateInstance>(IPPLibraryProc("AggCreateInstance"));
  vcl::TPicture::RegisterClipboardFormat(CF_DIB, TDIBmp::StaticClass());
  vcl::TPicture::RegisterFileFormat(L"dib", L"Device Independent Bitmap", TDIBmp::StaticClass());
  // Each exponent gives one table over 0 to 256 that keeps both ends and raises the middle the
  // more, the smaller the exponent is: with 0.5, entry 64 becomes 128.
  const double powers[4] = {1, 5.0 / 6, 2.0 / 3, 0.5};
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j <= 256; ++j)
      Tables.Power[k][j] = static_cast<uint16_t>(std::lround(256 * std::pow(j / 256.0, powers[k])));
}

// The order matters. Scratch bitmaps hold images, and images give their palettes back to the
// manager when destroyed, so the manager goes last; deleted earlier, it would be created again by
// Instance().
void FinalizeDIBmp() {
  vcl::TPicture::UnregisterGraphicClass(TDIBmp::StaticClass());
  if (ScratchPool) {
    for (TScratchEntry& e : *ScratchPool) delete e.DIB;
    delete ScratchPool;
    ScratchPool = nullptr;
  }
  if (EmptyImage) {
    // Cleared before the release, so that the pointer does not outlive the unit's reference. A
    // bitmap still holding the image keeps it alive.
    TDIBSharedImage* e = EmptyImage;
    EmptyImage = nullptr;
    e->Release();
  }
  delete PaletteManager;
  PaletteManager = nullptr;
  RasterFactory = nullptr;
}

vcl::TUnitRegistration DIBmpUnit("DIBmp", vcl::urBitmaps, &InitDIBmp, &FinalizeDIBmp);

}  // namespace

// The tables are filled by InitDIBmp, so their values must not be used before unit start-up has
// run.
const TDIBTables& DIBTables() { return Tables; }

}  // namespace vantor
