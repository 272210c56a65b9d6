// Types, constants and prototypes of the signal-processing routines that
// dsp_ippv2.dll exports, shared by the library itself (which implements them) and
// by platform/DSP_IPP (which binds them by name at run time).
//
// Every routine is extern "C", stdcall on 32-bit Windows, exported under its plain
// name, and returns an IppStatus: 0 for success, negative for an error (nothing was
// done), positive for a warning (the work was done). VANTOR_IPP_ROUTINES is the one
// list of names and parameter lists; both sides expand it, so a prototype cannot
// differ between the library and its users.
#pragma once

#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
// The callee pops the arguments under this convention, so a definition and the pointer it is
// called through must both carry the macro; a mismatch would leave the stack pointer wrong after
// the call. 64-bit Windows has a single standard convention, so there, as on other platforms, the
// macro expands to nothing.
#define IPP_STDCALL __stdcall
#else
#define IPP_STDCALL
#endif

// Arithmetic on this type is promoted to int, so a difference such as 10 - 20 is -10 until it is
// stored back. Kernels must clamp before narrowing, as BuildTable does, or the value would wrap to
// 246.
typedef unsigned char Ipp8u;
typedef unsigned short Ipp16u;
typedef unsigned int Ipp32u;
// The sign is spelled out because plain char may be signed or unsigned depending on the platform.
typedef signed char Ipp8s;
typedef signed short Ipp16s;
typedef signed int Ipp32s;
typedef float Ipp32f;
// Taken from cstdint because long is 32 bits wide on 64-bit Windows and 64 bits on most other
// 64-bit systems.
typedef std::int64_t Ipp64s;
typedef std::uint64_t Ipp64u;
typedef double Ipp64f;
typedef int IppEnum;
// A plain int, which is also the underlying type of the status enum below, so its enumerators
// convert implicitly when a routine returns one.
typedef int IppStatus;

// Passed by value across the library boundary, as are the two structs below. Field order and size
// are therefore part of the binary interface: changing either means rebuilding the library and its
// callers together.
typedef struct {
  int x;
  int y;
  int width;
  int height;
} IppiRect;
typedef struct {
  int x;
  int y;
} IppiPoint;
typedef struct {
  // Counted in pixels, while row steps are in bytes. The kernels multiply by the channel count
  // themselves: a width of 10 covers 30 bytes of a C3 row and 40 of a C4 row.
  int width;
  int height;
} IppiSize;

// Fixed to int: callers may pass any value, which the routines then refuse.
typedef enum : int { ippRndZero = 0, ippRndNear = 1, ippRndFinancial = 2 } IppRoundMode;

// The number selects a case in Weights, and a value outside 0 to 11 ends in ippStsAlphaTypeErr.
// The fixed int type keeps such a value well defined until that check. In the first six types a
// source's own alpha is multiplied into its weight; the Premul six leave that factor out because
// the pixels already contain it. Callers and library share these numbers, so they must not be
// renumbered.
typedef enum : int {
  // With alpha1 = 128 and alpha2 = 255 the weights are 128 * 255 = 32640 and 127 * 255 = 32385,
  // which add up to 65025, or weight 1. Bytes 200 and 100 then give 9766500 / 65025 = 150.2,
  // stored as 150.
  ippAlphaOver = 0,
  // The second image has weight 0, so only its alpha matters, yet its pointer must still be valid
  // because its rows are read.
  ippAlphaIn = 1,
  ippAlphaOut = 2,
  // The weights add up to alpha2 * 255, so the result is a blend of both images scaled by alpha2
  // and cannot pass 255.
  ippAlphaATop = 3,
  // Each image is weighted by the other's transparency: two opaque alphas give 0, while alpha1 =
  // 255 with alpha2 = 0 gives the first image unchanged.
  ippAlphaXor = 4,
  // The weights can add up to 2, so 200 and 100 at full alphas make 300, which is stored as 255.
  ippAlphaPlus = 5,
  // The first image has full weight and alpha2 has no effect. The weights exceed 1 in total
  // whenever alpha1 is below 255, so bright input can saturate: two bytes of 255 with alpha1 = 128
  // make 255 + 127 = 382, stored as 255.
  ippAlphaOverPremul = 6,
  // Only alpha2 enters the weight here and in ippAlphaOutPremul; alpha1 has no effect.
  ippAlphaInPremul = 7,
  ippAlphaOutPremul = 8,
  // The weights are alpha2 and 255 - alpha1, each over 255. With alpha2 = 255 and alpha1 = 0 both
  // images count fully, and the sum can saturate.
  ippAlphaATopPremul = 9,
  ippAlphaXorPremul = 10,
  // Both alphas are ignored, and the result is the saturated sum of the two bytes.
  ippAlphaPlusPremul = 11
} IppiAlphaType;

// The small values are numbers to compare, not bits to test: 6 contains the bits of 2 and 4, so a
// bit test for IPPI_INTER_LINEAR would also match IPPI_INTER_CUBIC2P_CATMULLROM. The last three
// entries are single high bits that do not overlap them, so masking those bits off leaves the
// small value intact.
enum {
  IPPI_INTER_NN = 1,
  IPPI_INTER_LINEAR = 2,
  IPPI_INTER_CUBIC = 4,
  IPPI_INTER_CUBIC2P_BSPLINE = 5,
  IPPI_INTER_CUBIC2P_CATMULLROM = 6,
  IPPI_INTER_CUBIC2P_B05C03 = 7,
  IPPI_INTER_SUPER = 8,
  IPPI_INTER_LANCZOS = 16,
  IPPI_ANTIALIASING = 1 << 29,
  IPPI_SUBPIXEL_EDGE = 1 << 30,
  // Bit 31 does not fit a positive int. The cast makes the constant negative, which keeps the enum
  // representable as int; test it with a bitwise and, not with a greater-than comparison.
  IPPI_SMOOTH_EDGE = static_cast<int>(0x80000000u)
};

#define IPP_TEMPORAL_COPY 0x0
// This and the next flag are separate bits and can be combined. ippiCopyManaged_8u_C1R accepts
// them but discards its flags argument.
#define IPP_NONTEMPORAL_STORE 0x01
#define IPP_NONTEMPORAL_LOAD 0x02

enum : IppStatus {
  ippStsCpuNotSupportedErr = -9998,
  ippStsRoundModeNotSupportedErr = -213,
  ippStsResizeNoOperationErr = -201,
  ippStsNumChannelsErr = -53,
  // AlphaCompC returns this after its pointer and size checks and before it writes a pixel.
  ippStsAlphaTypeErr = -50,
  ippStsAnchorErr = -34,
  ippStsMaskSizeErr = -33,
  ippStsResizeFactorErr = -23,
  ippStsInterpolationErr = -22,
  ippStsThreshNegLevelErr = -19,
  // CopyBorder returns this for a zero or negative step, after its size checks have passed.
  // CopyRows and CopyPixelChannels have no such test.
  ippStsStepErr = -14,
  ippStsDataTypeErr = -12,
  ippStsOutOfRangeErr = -11,
  ippStsMemAllocErr = -9,
  ippStsNullPtrErr = -8,
  // CopyBorder returns this for a negative top or left border, or when the source block does not
  // fit behind it: a destination 10 wide with a left border of 3 has 7 pixels left, too few for a
  // source 8 wide.
  ippStsSizeErr = -6,
  ippStsBadArgErr = -5,
  ippStsNoMemErr = -4,
  ippStsErr = -2,
  ippStsNoErr = 0,
  // Equal to ippStsNoErr, so a switch cannot have a case for both.
  ippStsOk = 0,
  // Values from here on are positive warnings, so a caller looking for failure should test for
  // less than 0 rather than for not equal to 0.
  ippStsNoOperation = 1,
  ippStsSqrtNegArg = 3,
  ippStsDivByZero = 6,
  ippStsOverflow = 12,
  ippStsUnderflow = 17,
  ippStsSingularity = 18,
  ippStsDomain = 19,
  ippStsWrongIntersectROI = 29,
  ippStsNoAntialiasing = 46,
};

// X(name, parameter list) for every exported routine.
#define VANTOR_IPP_ROUTINES(X)                                                                    \
  /* library services */                                                                          \
  X(ippSetFlushToZero, (int value, unsigned int* pUMask))                                         \
  X(ippSetDenormAreZeros, (int value))                                                            \
  /* float vector arithmetic */                                                                   \
  X(ippsAddC_32f, (const Ipp32f* pSrc, Ipp32f val, Ipp32f* pDst, int len))                        \
  X(ippsAddC_32f_I, (Ipp32f val, Ipp32f* pSrcDst, int len))                                       \
  X(ippsMulC_32f, (const Ipp32f* pSrc, Ipp32f val, Ipp32f* pDst, int len))                        \
  X(ippsMulC_32f_I, (Ipp32f val, Ipp32f* pSrcDst, int len))                                       \
  X(ippsSubCRev_32f, (const Ipp32f* pSrc, Ipp32f val, Ipp32f* pDst, int len))                     \
  X(ippsSubCRev_32f_I, (Ipp32f val, Ipp32f* pSrcDst, int len))                                    \
  X(ippsSub_32f_I, (const Ipp32f* pSrc, Ipp32f* pSrcDst, int len))                                \
  X(ippsMul_32f, (const Ipp32f* pSrc1, const Ipp32f* pSrc2, Ipp32f* pDst, int len))               \
  X(ippsMul_32f_I, (const Ipp32f* pSrc, Ipp32f* pSrcDst, int len))                                \
  X(ippsSqr_32f, (const Ipp32f* pSrc, Ipp32f* pDst, int len))                                     \
  X(ippsSqr_32f_I, (Ipp32f* pSrcDst, int len))                                                    \
  X(ippsSqrt_32f_A11, (const Ipp32f* pSrc, Ipp32f* pDst, Ipp32s len))                             \
  X(ippsSqrt_32f_A21, (const Ipp32f* pSrc, Ipp32f* pDst, Ipp32s len))                             \
  X(ippsExp_32f_A11, (const Ipp32f* pSrc, Ipp32f* pDst, Ipp32s len))                              \
  X(ippsAtan_32f_A11, (const Ipp32f* pSrc, Ipp32f* pDst, Ipp32s len))                             \
  X(ippsVectorSlope_32f, (Ipp32f* pDst, int len, Ipp32f offset, Ipp32f slope))                    \
  X(ippsThreshold_GT_32f, (const Ipp32f* pSrc, Ipp32f* pDst, int len, Ipp32f level))              \
  X(ippsThreshold_GT_32f_I, (Ipp32f* pSrcDst, int len, Ipp32f level))                             \
  X(ippsThreshold_LT_32f_I, (Ipp32f* pSrcDst, int len, Ipp32f level))                             \
  X(ippsThreshold_GT_32s_I, (Ipp32s* pSrcDst, int len, Ipp32s level))                             \
  X(ippsConvert_32f32s_Sfs,                                                                       \
    (const Ipp32f* pSrc, Ipp32s* pDst, int len, IppRoundMode rndMode, int scaleFactor))           \
  /* vector copy, fill, logic */                                                                  \
  X(ippsCopy_32f, (const Ipp32f* pSrc, Ipp32f* pDst, int len))                                    \
  X(ippsCopy_32s, (const Ipp32s* pSrc, Ipp32s* pDst, int len))                                    \
  X(ippsSet_32s, (Ipp32s val, Ipp32s* pDst, int len))                                             \
  X(ippsSet_64s, (Ipp64s val, Ipp64s* pDst, int len))                                             \
  X(ippsZero_8u, (Ipp8u* pDst, int len))                                                          \
  X(ippsMove_8u, (const Ipp8u* pSrc, Ipp8u* pDst, int len))                                       \
  X(ippsOrC_32u_I, (Ipp32u val, Ipp32u* pSrcDst, int len))                                        \
  /* image fill and arithmetic with a constant */                                                 \
  X(ippiSet_8u_C3R, (const Ipp8u value[3], Ipp8u* pDst, int dstStep, IppiSize roiSize))           \
  X(ippiAddC_8u_C3IRSfs,                                                                          \
    (const Ipp8u value[3], Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize, int scaleFactor))    \
  X(ippiAddC_8u_C4IRSfs,                                                                          \
    (const Ipp8u value[4], Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize, int scaleFactor))    \
  X(ippiSubC_8u_C3IRSfs,                                                                          \
    (const Ipp8u value[3], Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize, int scaleFactor))    \
  X(ippiSubC_8u_C4IRSfs,                                                                          \
    (const Ipp8u value[4], Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize, int scaleFactor))    \
  X(ippiMulC_8u_C3IRSfs,                                                                          \
    (const Ipp8u value[3], Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize, int scaleFactor))    \
  /* image copies */                                                                              \
  X(ippiCopy_8u_C3R,                                                                              \
    (const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize))                 \
  X(ippiCopy_8u_C4R,                                                                              \
    (const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize))                 \
  X(ippiCopy_8u_C3AC4R,                                                                           \
    (const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize))                 \
  X(ippiCopy_8u_AC4C3R,                                                                           \
    (const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize))                 \
  X(ippiCopy_8u_C1C4R,                                                                            \
    (const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize))                 \
  X(ippiCopyManaged_8u_C1R,                                                                       \
    (const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize, int flags))      \
  X(ippiCopyConstBorder_8u_C3R,                                                                   \
    (const Ipp8u* pSrc, int srcStep, IppiSize srcRoiSize, Ipp8u* pDst, int dstStep,               \
     IppiSize dstRoiSize, int topBorderHeight, int leftBorderWidth, const Ipp8u value[3]))        \
  X(ippiCopyConstBorder_8u_C4R,                                                                   \
    (const Ipp8u* pSrc, int srcStep, IppiSize srcRoiSize, Ipp8u* pDst, int dstStep,               \
     IppiSize dstRoiSize, int topBorderHeight, int leftBorderWidth, const Ipp8u value[4]))        \
  X(ippiCopyReplicateBorder_8u_C3R,                                                               \
    (const Ipp8u* pSrc, int srcStep, IppiSize srcRoiSize, Ipp8u* pDst, int dstStep,               \
     IppiSize dstRoiSize, int topBorderHeight, int leftBorderWidth))                              \
  X(ippiCopyReplicateBorder_8u_C4R,                                                               \
    (const Ipp8u* pSrc, int srcStep, IppiSize srcRoiSize, Ipp8u* pDst, int dstStep,               \
     IppiSize dstRoiSize, int topBorderHeight, int leftBorderWidth))                              \
  /* alpha */                                                                                     \
  X(ippiAlphaCompC_8u_C3R,                                                                        \
    (const Ipp8u* pSrc1, int src1Step, Ipp8u alpha1, const Ipp8u* pSrc2, int src2Step,            \
     Ipp8u alpha2, Ipp8u* pDst, int dstStep, IppiSize roiSize, IppiAlphaType alphaType))          \
  X(ippiAlphaCompC_8u_C4R,                                                                        \
    (const Ipp8u* pSrc1, int src1Step, Ipp8u alpha1, const Ipp8u* pSrc2, int src2Step,            \
     Ipp8u alpha2, Ipp8u* pDst, int dstStep, IppiSize roiSize, IppiAlphaType alphaType))          \
  X(ippiAlphaPremul_8u_AC4IR, (Ipp8u * pSrcDst, int srcDstStep, IppiSize roiSize))                \
  /* neighbourhood filters */                                                                     \
  X(ippiFilterBox_8u_C3IR,                                                                        \
    (Ipp8u * pSrcDst, int srcDstStep, IppiSize roiSize, IppiSize maskSize, IppiPoint anchor))     \
  X(ippiFilterBox_8u_C4IR,                                                                        \
    (Ipp8u * pSrcDst, int srcDstStep, IppiSize roiSize, IppiSize maskSize, IppiPoint anchor))     \
  /* resampling */                                                                                \
  X(ippiResizeSqrPixel_8u_C1R,                                                                    \
    (const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcROI, Ipp8u* pDst, int dstStep, \
     IppiRect dstROI, double xFactor, double yFactor, double xShift, double yShift,               \
     int interpolation, Ipp8u* pBuffer))                                                          \
  X(ippiResizeSqrPixel_8u_C3R,                                                                    \
    (const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcROI, Ipp8u* pDst, int dstStep, \
     IppiRect dstROI, double xFactor, double yFactor, double xShift, double yShift,               \
     int interpolation, Ipp8u* pBuffer))                                                          \
  X(ippiResizeSqrPixel_8u_C4R,                                                                    \
    (const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcROI, Ipp8u* pDst, int dstStep, \
     IppiRect dstROI, double xFactor, double yFactor, double xShift, double yShift,               \
     int interpolation, Ipp8u* pBuffer))                                                          \
  X(ippiResizeGetBufSize,                                                                         \
    (IppiRect srcROI, IppiRect dstROI, int nChannel, int interpolation, int* pSize))

// Function-pointer types: name##_fn.
#define VANTOR_IPP_POINTER_TYPE(name, params) typedef IppStatus(IPP_STDCALL* name##_fn) params;
// Each entry becomes one typedef; ippsZero_8u, for example, yields ippsZero_8u_fn, a pointer to a
// function taking (Ipp8u* pDst, int len). The parentheses around each parameter list let its
// commas pass through as a single macro argument, and the semicolon comes from the macro, so list
// entries need no separator. A routine added to the list gains this type and its declaration in
// IppExports.h, but still needs a definition of its own.
VANTOR_IPP_ROUTINES(VANTOR_IPP_POINTER_TYPE)
#undef VANTOR_IPP_POINTER_TYPE
