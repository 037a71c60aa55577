// From one trigger to one delivered capture.
#include <windows.h>
#include <mmsystem.h>

#include <utility>

#include "app/capture_options.h"
#include "app/capture_rules.h"
#include "app/file_naming.h"
#include "app/file_probe_win.h"
#include "app/frm_quorvel_win.h"
#include "capture/frm_drag_win.h"
#include "encoders/png_background.h"
#include "markup/frm_markup_win.h"
#include "ocr/fant_scale_win.h"
#include "ocr/ocr_picture_size.h"
#include "upload/progress_form_win.h"
#include "output/save_win.h"
#include "ocr/txt_file_win.h"
#include "upload/upload_win.h"
#include "support/shell_win.h"
#include "support/wait_win.h"
#include "support/error.h"
#include "support/file_write_win.h"
#include "support/handles_win.h"
#include "support/tr_win.h"
#include "ui/application_win.h"
#include "ui/message_box_win.h"
#include "support/wide_strings_win.h"
#include "support/scope_exit.h"

namespace quorvel {

void TFrmQuorvel::Start() {
  StartRequest(RequestFromPickers());
}

CaptureMode TFrmQuorvel::PickedMode() const {
  return captureModeAt(ChkArea->itemIndex()).value_or(cmFullScreen);
}

Destination TFrmQuorvel::PickedDestination() const {
  return destinationAt(ChkSaveTo->itemIndex()).value_or(dsPNG);
}

CaptureRequest TFrmQuorvel::RequestFromPickers() const {
  CaptureRequest request;
  request.mode = PickedMode();
  request.destination = PickedDestination();
  request.jpegQuality = qualityFromText(ChkJPEG_qual->text());
  request.webpQuality = qualityFromText(ChkWebp_qual->text());
  request.soundBeforeCapture = ChkSound2->checked;
  request.soundAfterCapture = ChkSound3->checked;
  request.pointer = ChkMouse->checked;
  request.naming = ChkAppend1->checked   ? NamingScheme::Sequential1
                   : ChkAppend3->checked ? NamingScheme::Sequential2
                                         : NamingScheme::DateTime;
  request.saveFolder = SavePath;
  request.ocrLanguage = ChkOCR_lang->itemIndex();
  request.audio = ChkAudio->checked;
  request.log = ChkLog->checked;
  request.recordLimitMinutes = RecordLimitMinutes();
  request.markup = ChkMarkup->checked;
  return request;
}

void TFrmQuorvel::StartRequest(CaptureRequest request) {
  if (isRefusedPair(request.mode, request.destination)) {
    if (request.replyTo)
      SendAnswer(request.replyTo, false, tr(L"지원하지 않는 캡쳐영역입니다."));
    else
      Info(tr(L"지원하지 않는 캡쳐영역입니다."), MB_ICONINFORMATION);
    return;
  }
  if (request.destination == dsMP4 && request.mode != cmColorPicker) {
    // One trigger starts a recording, the next stops it; while one is being set up, nothing.
    if (FStatus == stIdle) {
      FRequest = std::move(request);
      if (!FRequest.replyTo) {
        RecordStart();
        return;
      }
      // The script hears of the start (the file being recorded) or of the reason there is none.
      const HWND to = std::exchange(FRequest.replyTo, nullptr);
      try {
        RecordStart();
        if (IsRecording())
          SendAnswer(to, true, FRecorder->Output);
        else
          SendAnswer(to, false, L"ffmpeg.exe is not beside quorvel.exe.");
      } catch (const std::exception& e) {
        SendAnswer(to, false, utf8ToWide(e.what()));
      }
    } else if (FStatus == stRunning) {
      FRecordStopReply = request.replyTo;
      RecordStop();
    }
    return;
  }
  if (FStatus == stIdle) {
    FRequest = std::move(request);
    CaptureStart();
  }
}

bool TFrmQuorvel::StartScripted(const CaptureOptions& options, const std::string& fault, HWND replyTo) {
  // Refused before anything happens; a capture under way keeps its own request.
  const auto refuse = [replyTo, this](const std::wstring& why) {
    SendAnswer(replyTo, false, why);
    return false;
  };
  if (!fault.empty()) return refuse(utf8ToWide(fault));
  CaptureRequest request = RequestFromPickers();
  request.replyTo = replyTo;
  if (options.mode) request.mode = *options.mode;
  if (options.destination) request.destination = *options.destination;
  if (const std::string why = misfit(request.mode, request.destination, options); !why.empty())
    return refuse(utf8ToWide(why));
  request.out = toWide(options.out);
  if (!request.out.empty() && !isAbsoluteFolder(fromWide(request.out)))
    return refuse(L"The file to write is not a full path: " + request.out);
  const bool stopsRecording = request.destination == dsMP4 && request.mode != cmColorPicker && IsRecording();
  if (FStatus != stIdle && !(stopsRecording && FStatus == stRunning))
    return refuse(L"Quorvel is busy with another capture.");
  if (options.delaySeconds > 0) {
    // The instance's own clock: the sender may go on, or wait for the answer.
    FStatus = stBusy;
    FDelayed = std::move(request);
    FDelayLeft = options.delaySeconds;
    TmrDelay->setEnabled(true);
    return true;
  }
  StartRequest(std::move(request));
  return true;
}

void TFrmQuorvel::TmrDelayTimer() {
  if (--FDelayLeft > 0) return;
  TmrDelay->setEnabled(false);
  FStatus = stIdle;
  StartRequest(std::exchange(FDelayed, CaptureRequest{}));
}

void TFrmQuorvel::Answer(bool done, const std::wstring& text) {
  SendAnswer(std::exchange(FRequest.replyTo, nullptr), done, text);
}

void TFrmQuorvel::SendAnswer(HWND to, bool done, const std::wstring& text) {
  if (!to) return;
  const std::u16string body = answerText({done, fromWide(text)});
  COPYDATASTRUCT cds{};
  cds.dwData = 2;
  cds.cbData = static_cast<DWORD>((body.size() + 1) * sizeof(char16_t));
  cds.lpData = const_cast<char16_t*>(body.c_str());
  // A sender that hangs or went away costs at most the time-out, never the window.
  DWORD_PTR result = 0;
  ::SendMessageTimeoutW(to, WM_COPYDATA, reinterpret_cast<WPARAM>(handle()), reinterpret_cast<LPARAM>(&cds),
                        SMTO_ABORTIFHUNG | SMTO_BLOCK, 5000, &result);
}

void TFrmQuorvel::Report(const std::wstring& text, UINT flags) {
  if (FRequest.replyTo)
    Answer(false, text);
  else
    Info(text, flags);
}

void TFrmQuorvel::PlayCaptureSound() {
  ::PlaySoundW(L"SOUND", ui::Application::instance().hinstance(), SND_RESOURCE | SND_ASYNC);
}

void TFrmQuorvel::CaptureStart() {
  FStatus = stRunning;
  const CaptureMode mode = FRequest.mode;
  if (FRequest.soundBeforeCapture && mode != cmDrag) PlayCaptureSound();
  std::unique_ptr<ui::Bitmap> bitmap;
  // The PNG file made while the screen is copied, when the capture goes straight into one. It
  // reads the bitmap's pixels: it goes first.
  std::unique_ptr<BackgroundPng> png;
  RECT rect{};
  try {
    if (mode == cmDrag) {
      if (!CaptureDrag(bitmap, rect)) {  // cancelled: nothing to say, nothing to deliver
        Answer(false, L"cancelled");
        FStatus = stIdle;
        return;
      }
      if (FRequest.soundBeforeCapture) PlayCaptureSound();  // the moment the area was chosen
    } else if (mode == cmColorPicker) {
      if (FRequest.replyTo) TmrColorTimer();  // the colour under the pointer now, whatever the mode shows
      CaptureColor();
      Answer(true, toWide(LblColor->caption()));
    } else {
      Capture(bitmap, rect,
              encodesWhileCopying(mode, FRequest.destination, FRequest.markup) ? &png : nullptr);
    }
  } catch (const std::exception& e) {
    ShowCaptureFailure(e.what());
    png.reset();
    bitmap.reset();
  }
  if (bitmap && opensMarkup(mode, FRequest.destination, FRequest.markup)) {
    bool delivers = false;
    try {
      delivers = MarkUp(*bitmap, rect, true);
    } catch (const std::exception& e) {
      ShowCaptureFailure(e.what());
      bitmap.reset();
    }
    if (bitmap && !delivers) {  // cancelled in the editor: nothing is delivered
      Answer(false, L"cancelled");
      FRequest = {};
      FStatus = stIdle;
      return;
    }
  }
  if (bitmap && FRequest.destination == dsTXT) {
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
      const std::wstring file = Deliver(*bitmap, rect, png.get());
      if (FRequest.soundAfterCapture) PlayCaptureSound();
      if (FRequest.destination == dsUpload)
        CaptureUpload(*bitmap);
      else
        Answer(true, file);
    } catch (const std::exception& e) {
      ShowCaptureFailure(e.what());
    }
  }
  Answer(false, L"The capture did not finish.");  // only when nothing above answered
  FRequest = {};
  FStatus = stIdle;
}

void TFrmQuorvel::Capture(std::unique_ptr<ui::Bitmap>& bitmap, RECT& rect,
                          std::unique_ptr<BackgroundPng>* png) {
  bitmap = std::make_unique<ui::Bitmap>();
  FCapture->SetShowCursor(FRequest.pointer);
  switch (FRequest.mode) {
    case cmFullScreen:
      rect = FCapture->Bounds(nullptr);
      break;
    case cmArea:
      // A trigger while the start-up waits in a box comes before the frame exists.
      if (!FrmArea) throw Error("The area frame does not exist yet");
      rect = FrmArea->GetRect();  // the interior, also while the frame is hidden
      break;
    case cmActiveWindow:
      rect = FCapture->Bounds(::GetForegroundWindow());
      break;
    case cmWindowControl: {
      POINT pt{};
      ::GetCursorPos(&pt);
      rect = FCapture->Bounds(::WindowFromPoint(pt));
      break;
    }
    case cmWebPage:
      // Rect stays as it was. A browser without a page leaves the bitmap empty: nothing to deliver.
      if (FrmIExplorer) FCapture->Capture(*bitmap, *FrmIExplorer->WB);
      if (bitmap->width() == 0 || bitmap->height() == 0) throw Error("The browser shows no page to capture.");
      return;
    default:
      return;
  }
  // A copy of the screen: into a PNG file at the same time where one is wanted.
  bitmap->setSize(rect.right - rect.left, rect.bottom - rect.top);
  RowGate* rows = nullptr;
  if (png && bitmap->width() > 0 && bitmap->height() > 0) {
    *png = std::make_unique<BackgroundPng>(bitmap->view());
    rows = &(*png)->rows();
  }
  FCapture->Capture(bitmap->dc(), rect, rows);
}

bool TFrmQuorvel::MarkUp(ui::Bitmap& bitmap, RECT& rect, bool freeWhileOpen) {
  TFrmMarkup& editor = add<TFrmMarkup>(bitmap.view(), rect);
  const auto free = scopeExit([&] { destroyOwned(&editor); });
  editor.onCopy = [](const markup::Picture& picture) {
    ui::Bitmap copy(picture.width, picture.height);
    copyPixels(picture.view(), copy.pixels());
    BitmapToClipboard(copy);
  };
  // The editor holds the picture now: a capture's own copy need not stay meanwhile.
  if (freeWhileOpen) bitmap = ui::Bitmap();
  std::optional<markup::Picture> result = editor.Execute();
  const markup::Point origin = editor.deliveredOrigin();
  // The editor's two pictures go before the delivered one is copied (a second call is a no-op).
  destroyOwned(&editor);
  if (!result) return false;
  bitmap = ui::Bitmap(result->width, result->height);
  copyPixels(result->view(), bitmap.pixels());
  rect = RECT{rect.left + origin.x, rect.top + origin.y, rect.left + origin.x + result->width,
              rect.top + origin.y + result->height};
  return true;
}

bool TFrmQuorvel::CaptureDrag(std::unique_ptr<ui::Bitmap>& bitmap, RECT& rect) {
  TFrmDrag& drag = add<TFrmDrag>();
  const auto free = scopeExit([&] { destroyOwned(&drag); });
  drag.Capture(bitmap, rect);
  drag.ShowModal();
  return bitmap != nullptr;
}

std::wstring TFrmQuorvel::Deliver(ui::Bitmap& bitmap, const RECT& rect, BackgroundPng* png) {
  std::wstring file;
  switch (FRequest.destination) {
    case dsPNG:
    case dsJPG:
    case dsGIF:
    case dsBMP:
    case dsWebP: {
      const ImageFileType type = imageFileTypeOf(FRequest.destination);
      const int quality = type == ImageFileType::JPG ? FRequest.jpegQuality : FRequest.webpQuality;
      file = TargetFile(toWide(std::u16string(extensionOf(type))));
      if (png && type == ImageFileType::PNG) {
        const std::vector<uint8_t> bytes = png->finish();
        writeFileReplacing(file, bytes.data(), bytes.size());
      } else {
        BitmapToImageFile(bitmap, file, type, quality);
      }
      break;
    }
    case dsClipboard:
      if (!FRequest.replyTo)
        BitmapToClipboard(bitmap);
      else if (!PutBitmapOnClipboard(bitmap))
        throw Error(wideToUtf8(tr(L"클립보드 사용을 방지하는 프로그램이 실행중입니다.")));
      break;
    case dsPrinter:
      BitmapToPrinter(bitmap, dpi(), toWide(caption()));
      break;
    case dsFloating:
      CaptureFloating(bitmap, rect);
      break;
    default:  // recording, text and upload arrive with their own features
      break;
  }
  return file;
}

std::wstring TFrmQuorvel::TargetFile(const std::wstring& ext) const {
  if (!FRequest.out.empty()) return FRequest.out;
  // Without a full path the file would land wherever the program happens to stand.
  const std::u16string folder = fromWide(FRequest.saveFolder);
  if (!isAbsoluteFolder(folder)) throw Error("There is no folder to save captures in");
  WinFileProbe probe;
  return toWide(newFilename(FRequest.naming, folder, fromWide(ext), probe, localTimeNow()));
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
  if (address.empty())
    Report(tr(L"이미지 업로드를 실패하였습니다."), MB_ICONERROR);
  else if (FRequest.replyTo)
    Answer(true, toWide(address));
  else
    ShellOpen(toWide(address));
}

void TFrmQuorvel::BitmapToTXTFile(std::unique_ptr<ui::Bitmap> bitmap) {
  // A stored language beyond the engine's list leaves the picker without one: no language is
  // guessed, the user picks one.
  const int index = FRequest.ocrLanguage;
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
      ShowCaptureFailure("OCR failed.");
    } else {
      std::vector<std::wstring> lines;
      lines.reserve(result.Lines.size());
      for (const TOcrLine& line : result.Lines) lines.push_back(line.Text);
      const std::wstring file = TargetFile(L"txt");
      LinesToTXTFile(lines, file);
      if (FRequest.soundAfterCapture) PlayCaptureSound();
      Answer(true, file);
    }
  } catch (const std::exception& e) {
    // A file that cannot be written must not leave the window busy for good.
    ShowCaptureFailure(e.what());
  }
  FRequest = {};
  FStatus = stIdle;
}

void TFrmQuorvel::ShowCaptureFailure(const std::string& message) {
  // A script is told the reason itself; the user did not start this capture by hand.
  if (FRequest.replyTo)
    Answer(false, utf8ToWide(message));
  else
    Info(tr(L"캡쳐가 실패하였습니다.") + L"\r\r" + tr(utf8ToWide(message)), MB_ICONERROR);
}

}  // namespace quorvel
