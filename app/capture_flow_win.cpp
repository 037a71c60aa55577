// From one trigger to one delivered capture.
#include <windows.h>
#include <mmsystem.h>

#include "app/capture_rules.h"
#include "app/file_probe_win.h"
#include "app/frm_quorvel_win.h"
#include "capture/frm_drag_win.h"
#include "output/fant_scale_win.h"
#include "output/ocr_picture_size.h"
#include "output/progress_form_win.h"
#include "output/save_win.h"
#include "output/txt_file_win.h"
#include "output/upload_win.h"
#include "support/shell_win.h"
#include "support/wait_win.h"
#include "support/error.h"
#include "support/handles_win.h"
#include "support/tr_win.h"
#include "ui/application_win.h"
#include "ui/message_box_win.h"

namespace quorvel {

void TFrmQuorvel::Start() {
  const int mode = ChkArea->itemIndex();
  const int dest = ChkSaveTo->itemIndex();
  if (isRefusedPair(mode, dest)) {
    Info(tr(L"지원하지 않는 캡쳐영역입니다."), MB_ICONINFORMATION);
    return;
  }
  if (dest == dsMP4) {
    // One trigger starts a recording, the next stops it; while one is being set up, nothing.
    if (FStatus == stIdle)
      RecordStart();
    else if (FStatus == stRunning)
      RecordStop();
    return;
  }
  if (FStatus == stIdle) CaptureStart();
}

void TFrmQuorvel::PlayCaptureSound() {
  ::PlaySoundW(L"SOUND", ui::Application::instance().hinstance(), SND_RESOURCE | SND_ASYNC);
}

void TFrmQuorvel::CaptureStart() {
  FStatus = stRunning;
  const int mode = ChkArea->itemIndex();
  if (ChkSound2->checked && mode != cmDrag) PlayCaptureSound();
  std::unique_ptr<ui::Bitmap> bitmap;
  RECT rect{};
  try {
    if (mode == cmDrag) {
      if (!CaptureDrag(bitmap, rect)) {  // cancelled: nothing to say, nothing to deliver
        FStatus = stIdle;
        return;
      }
      if (ChkSound2->checked) PlayCaptureSound();  // the moment the area was chosen
    } else if (mode == cmColorPicker) {
      CaptureColor();
    } else {
      Capture(bitmap, rect);
    }
  } catch (const std::exception& e) {
    ShowCaptureFailure(e.what());
    bitmap.reset();
  }
  if (bitmap && ChkSaveTo->itemIndex() == dsTXT) {
    try {
      // The window stays busy, and the sound waits, until the recognition has ended.
      BitmapToTXTFile(std::move(bitmap));
      return;
    } catch (const std::exception& e) {
      ShowCaptureFailure(e.what());
    }
    bitmap.reset();
  }
  if (bitmap) {
    try {
      Deliver(ChkSaveTo->itemIndex(), *bitmap, rect);
      if (ChkSound3->checked) PlayCaptureSound();
      if (ChkSaveTo->itemIndex() == dsUpload) CaptureUpload(*bitmap);
    } catch (const std::exception& e) {
      ShowCaptureFailure(e.what());
    }
  }
  FStatus = stIdle;
}

void TFrmQuorvel::Capture(std::unique_ptr<ui::Bitmap>& bitmap, RECT& rect) {
  bitmap = std::make_unique<ui::Bitmap>();
  FCapture->SetShowCursor(ChkMouse->checked);
  switch (ChkArea->itemIndex()) {
    case cmFullScreen:
      FCapture->Capture(*bitmap, nullptr, rect);
      break;
    case cmArea:
      // A trigger while the start-up waits in a box comes before the frame exists.
      if (!FrmArea) throw Error("The area frame does not exist yet");
      rect = FrmArea->GetRect();  // the interior, also while the frame is hidden
      FCapture->Capture(*bitmap, rect);
      break;
    case cmActiveWindow:
      FCapture->Capture(*bitmap, ::GetForegroundWindow(), rect);
      break;
    case cmWindowControl: {
      POINT pt{};
      ::GetCursorPos(&pt);
      FCapture->Capture(*bitmap, ::WindowFromPoint(pt), rect);
      break;
    }
    case cmWebPage:
      // Rect stays as it was. A browser without a page leaves the bitmap empty: nothing to deliver.
      if (FrmIExplorer) FCapture->Capture(*bitmap, *FrmIExplorer->WB);
      if (bitmap->width() == 0 || bitmap->height() == 0) throw Error("The browser shows no page to capture.");
      break;
    default:
      break;
  }
}

bool TFrmQuorvel::CaptureDrag(std::unique_ptr<ui::Bitmap>& bitmap, RECT& rect) {
  TFrmDrag& drag = add<TFrmDrag>();
  struct Free {
    TFrmQuorvel& owner;
    TFrmDrag& drag;
    ~Free() { owner.destroyOwned(&drag); }
  } free{*this, drag};
  drag.Capture(bitmap, rect);
  drag.ShowModal();
  return bitmap != nullptr;
}

void TFrmQuorvel::Deliver(int destination, ui::Bitmap& bitmap, const RECT& rect) {
  switch (destination) {
    case dsPNG:
      BitmapToPNGFile(bitmap, NewFilename(L"png"));
      break;
    case dsJPG:
      BitmapToJPGFile(bitmap, NewFilename(L"jpg"), qualityFromText(ChkJPEG_qual->text()));
      break;
    case dsGIF:
      BitmapToGIFFile(bitmap, NewFilename(L"gif"));
      break;
    case dsBMP:
      BitmapToBMPFile(bitmap, NewFilename(L"bmp"));
      break;
    case dsWebP:
      BitmapToWebPFile(bitmap, NewFilename(L"webp"), qualityFromText(ChkWebp_qual->text()));
      break;
    case dsClipboard:
      BitmapToClipboard(bitmap);
      break;
    case dsPrinter:
      BitmapToPrinter(bitmap, dpi());
      break;
    case dsFloating:
      CaptureFloating(bitmap, rect);
      break;
    default:  // recording, text and upload arrive with their own features
      break;
  }
}

std::wstring TFrmQuorvel::NewFilename(const std::wstring& ext) {
  const NamingScheme scheme = ChkAppend1->checked   ? NamingScheme::Sequential1
                              : ChkAppend3->checked ? NamingScheme::Sequential2
                                                    : NamingScheme::DateTime;
  // Without a full path the file would land wherever the program happens to stand.
  if (!isAbsoluteFolder(fromWide(SavePath))) throw Error("There is no folder to save captures in");
  WinFileProbe probe;
  return toWide(newFilename(scheme, fromWide(SavePath), fromWide(ext), probe, localTimeNow()));
}

void TFrmQuorvel::CaptureUpload(const ui::Bitmap& bitmap) {
  TProgressForm progress(tr(L"업로드 중입니다."));
  // Reports still queued when the upload is over find the bar gone.
  const auto alive = std::make_shared<char>(0);
  std::u16string address;
  const ImageView image = bitmap.view();
  Wait([&] {
    address = UploadImage(image, [&](std::size_t sent, std::size_t total) {
      // The gauge belongs to this thread: the report travels there, and the worker goes on.
      ui::Application::instance().post([&progress, alive = std::weak_ptr<char>(alive), sent, total] {
        if (!alive.expired()) progress.setProgress(sent, total);
      });
    });
  });
  if (!address.empty())
    ShellOpen(toWide(address));
  else
    Info(tr(L"이미지 업로드를 실패하였습니다."), MB_ICONERROR);
}

void TFrmQuorvel::BitmapToTXTFile(std::unique_ptr<ui::Bitmap> bitmap) {
  // A stored language beyond the engine's list leaves the picker without one: no language is
  // guessed, the user picks one.
  const int index = ChkOCR_lang->itemIndex();
  if (index < 0 || index >= static_cast<int>(Languages.size()))
    throw Error("No recognition language is chosen");
  // The engine reads small print better from a larger picture, but refuses one wider or taller
  // than its limit: three times where that fits, as large as fits otherwise.
  const OcrPictureSize size = ocrPictureSize(bitmap->width(), bitmap->height(), RtOcr->MaxImageDimension());
  *bitmap = scaleFant(*bitmap, size.width, size.height);
  RtOcr->Picture(*bitmap);
  RtOcr->Recognize(Languages[static_cast<std::size_t>(index)]);
  bitmap.reset();
}

void TFrmQuorvel::BitmapToTXTFileCompleted(TRtOcr&, const TOcrResult& result) {
  try {
    if (result.Status != stCompleted) {
      Info(tr(L"캡쳐가 실패하였습니다.") + L"\r\r" + L"OCR failed.", MB_ICONERROR);
    } else {
      std::vector<std::wstring> lines;
      lines.reserve(result.Lines.size());
      for (const TOcrLine& line : result.Lines) lines.push_back(line.Text);
      LinesToTXTFile(lines, NewFilename(L"txt"));
      if (ChkSound3->checked) PlayCaptureSound();
    }
  } catch (const std::exception& e) {
    // A file that cannot be written must not leave the window busy for good.
    ShowCaptureFailure(e.what());
  }
  FStatus = stIdle;
}

void TFrmQuorvel::ShowCaptureFailure(const std::string& message) {
  Info(tr(L"캡쳐가 실패하였습니다.") + L"\r\r" + utf8ToWide(message), MB_ICONERROR);
}

}  // namespace quorvel
