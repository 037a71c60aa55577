/*
 * Enlarges a bitmap by an integer factor with the imaging component. The caller's pixels are
 * wrapped as a 32-bit BGR source, a Fant-mode scaler is set to the target size, and its output is
 * copied straight into a new bitmap of that size. Every failing HRESULT goes through check, which
 * raises the error with this file's message.
 */
#include "output/fant_scale_win.h"

#include <objbase.h>
#include <wincodec.h>
#include <wrl/client.h>

#include "support/com_scope_win.h"
#include "support/error.h"
#include "support/system_error_win.h"

namespace quorvel {

using Microsoft::WRL::ComPtr;

namespace {

void check(HRESULT hr) {
  checkHresult(hr, "The picture could not be enlarged");
}

}  // namespace

ui::Bitmap enlargeFant(const ui::Bitmap& bitmap, int factor) {
  const ImageView in = bitmap.view();
  if (in.width <= 0 || in.height <= 0) throw Error("There is no picture to enlarge");
  // The sizes are multiplied in 64 bits, so a large size times the factor cannot overflow int
  // before the limit check. For example, 1000 by 800 at factor 4 gives 4000 by 3200.
  const long long width = static_cast<long long>(in.width) * factor,
                  height = static_cast<long long>(in.height) * factor;
  if (width > 0x7FFF || height > 0x7FFF) throw Error("The picture is too large to enlarge");
  const ComScope com;
  ComPtr<IWICImagingFactory> factory;
  check(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory)));
  // The fourth byte of a capture means nothing: the source has none.
  ComPtr<IWICBitmap> source;
  check(factory->CreateBitmapFromMemory(UINT(in.width), UINT(in.height), GUID_WICPixelFormat32bppBGR,
                                        UINT(in.stride), UINT(in.stride) * UINT(in.height),
                                        const_cast<BYTE*>(in.bgra), &source));
  ComPtr<IWICBitmapScaler> scaler;
  check(factory->CreateBitmapScaler(&scaler));
  check(scaler->Initialize(source.Get(), UINT(width), UINT(height), WICBitmapInterpolationModeFant));
  ui::Bitmap out(static_cast<int>(width), static_cast<int>(height));
  const WritableImageView pixels = out.pixels();
  check(scaler->CopyPixels(nullptr, UINT(pixels.stride), UINT(pixels.stride) * UINT(pixels.height),
                           pixels.bgra));
  return out;
}

}  // namespace quorvel
