/*
 * Resizes a bitmap with the Windows Imaging Component's Fant scaler. The pixels are loaded into a
 * WIC bitmap, and a scaler reads from it. The scaler's result is copied into a new bitmap of the
 * requested size. Any failing HRESULT becomes a quorvel::Error carrying a fixed message.
 */
#include "ocr/fant_scale_win.h"

#include <objbase.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <string>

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

ui::Bitmap scaleFant(const ui::Bitmap& bitmap, int width, int height) {
  const ImageView in = bitmap.view();
  if (in.width <= 0 || in.height <= 0) throw Error("There is no picture to scale");
  // Target sizes below 1 or above 32767 are refused before any COM work.
  if (width <= 0 || height <= 0 || width > 0x7FFF || height > 0x7FFF)
    throw Error("The picture cannot be scaled to " + std::to_string(width) + "x" + std::to_string(height));
  // COM stays initialized until the function returns, covering every call below.
  const ComScope com;
  ComPtr<IWICImagingFactory> factory;
  check(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory)));
  // The fourth byte of a capture means nothing: the source has none.
  ComPtr<IWICBitmap> source;
  // CreateBitmapFromMemory copies the pixels, so the const_cast only meets its non-const
  // parameter. The buffer size passed is stride times height.
  check(factory->CreateBitmapFromMemory(UINT(in.width), UINT(in.height), GUID_WICPixelFormat32bppBGR,
                                        UINT(in.stride), UINT(in.stride) * UINT(in.height),
                                        const_cast<BYTE*>(in.bgra), &source));
  ComPtr<IWICBitmapScaler> scaler;
  check(factory->CreateBitmapScaler(&scaler));
  check(scaler->Initialize(source.Get(), UINT(width), UINT(height), WICBitmapInterpolationModeFant));
  ui::Bitmap out(width, height);
  const WritableImageView pixels = out.pixels();
  // A null rectangle copies the whole scaled image, row by row at the output's stride.
  check(scaler->CopyPixels(nullptr, UINT(pixels.stride), UINT(pixels.stride) * UINT(pixels.height),
                           pixels.bgra));
  return out;
}

}  // namespace quorvel
