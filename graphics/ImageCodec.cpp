/*
 * Checks an image's dimensions, depth and pixel memory against limits before storage is made for
 * it.
 */
#include "graphics/ImageCodec.h"

#include <limits>

namespace vantor {

TImageStatus CheckImageSize(const TDIBDescription& Desc, const TImageLimits& Limits) {
  if (Desc.Width <= 0 || Desc.Height <= 0 || !IsValidBitCount(Desc.BitCount))
    return TImageStatus::Invalid;
  // The sign checks must come first: a negative Width or Height would turn into a huge unsigned
  // number here.
  const uint64_t size = Desc.ImageSize();
  if (size > Limits.MaxImageBytes || size > std::numeric_limits<size_t>::max() / 2 ||
      Desc.WidthBytes() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
    return TImageStatus::TooLarge;
  return TImageStatus::Ok;
}

}  // namespace vantor
