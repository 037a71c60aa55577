// Recording to MP4 from the main window: the same trigger starts and stops it, the recording card
// shows the elapsed time, and the window returns to normal once the encoder has finished.
#include <utility>

#include "app/capture_rules.h"
#include "app/frm_quorvel_win.h"
#include "support/module_path_win.h"
#include "support/tr_win.h"
#include "ui/exception_boundary_win.h"
#include "support/wide_strings_win.h"

namespace quorvel {

void TFrmQuorvel::RecordStart() {
  const std::wstring ffmpeg = moduleFolder() + L"ffmpeg.exe";
  if (::GetFileAttributesW(ffmpeg.c_str()) == INVALID_FILE_ATTRIBUTES) return;  // told when MP4 was chosen
  FStatus = stBusy;
  ChkArea->setEnabled(false);
  PnlMain->setActiveCard(2);
  SetAreaRecordingLabel(L"[REC] 00:00:00", true);
  try {
    FRecorder = std::make_unique<TRecorder>();
    FRecorder->Audio = FRequest.audio;
    FRecorder->Mouse = FRequest.pointer;
    FRecorder->Logging = FRequest.log;
    FRecorder->FFMpeg = ffmpeg;
    FRecorder->LimitMinutes = FRequest.recordLimitMinutes;
    FRecorder->LogFolder = FRequest.saveFolder;
    FRecorder->Output = TargetFile(L"mp4");
    if (FRequest.mode == cmArea) {
      FCapture->SetShowCursor(FRequest.pointer);
      FRecorder->Start([this](HDC canvas, const RECT& r) { FCapture->Capture(canvas, r); },
                       [this] { return AreaInterior(); });
    } else {
      FRecorder->Start();
    }
  } catch (...) {
    // Never left half started: back to idle, and the reason is shown.
    FRecorder.reset();
    TmrRecTimer();
    throw;
  }
  TmrRec->setEnabled(true);
  FStatus = stRunning;
  // Until the file is finished, a sign-out or shutdown waits and says why (see EndSessionRecording).
  ::ShutdownBlockReasonCreate(handle(), tr(L"녹화를 저장하는 중입니다.").c_str());
}

void TFrmQuorvel::RecordStop() {
  if (FRecorder) FRecorder->Stop();
}

void TFrmQuorvel::TmrRecTimer() {
  if (FRecorder && FRecorder->IsRunning()) {
    const std::wstring time = utf8ToWide(FRecorder->RecTime().substr(0, 8));
    LvlRecTime->setCaption(fromWide(time));
    SetAreaRecordingLabel(L"[REC] " + time, true);
    return;
  }
  const std::wstring failure = FRecorder ? FRecorder->Failure() : std::wstring();
  RecordEnded();
  if (!failure.empty()) {
    // The encoder gave up by itself (a full disk, say): the file it left is incomplete. Triggers
    // wait until the box is closed, as for every failed capture.
    FStatus = stBusy;
    ShowCaptureFailure(wideToUtf8(failure));
    FStatus = stIdle;
  }
}

void TFrmQuorvel::RecordEnded() {
  TmrRec->setEnabled(false);
  if (FRecorder) SendAnswer(std::exchange(FRecordStopReply, nullptr), true, FRecorder->Output);
  FRecorder.reset();
  FRequest = {};
  ::ShutdownBlockReasonDestroy(handle());
  ChkArea->setEnabled(true);
  PnlMain->setActiveCard(0);
  LvlRecTime->setCaption(u"00:00:00");
  SetAreaRecordingLabel(L"[REC] 00:00:00", false);
  FStatus = stIdle;
}

void TFrmQuorvel::EndSessionRecording() {
  // Stopped exactly as the stop command stops it, and finished before the system may go on: once
  // this program has answered, the system ends it, and the encoder with it (the job), and a file
  // the encoder has not finished has no index and plays nowhere. No box here: nobody answers it.
  FRecorder->Finish(kSessionEndWaitMs);
  RecordEnded();
}

RECT TFrmQuorvel::AreaInterior() const {
  return FrmArea ? FrmArea->GetRect() : RECT{};
}

void TFrmQuorvel::SetAreaRecordingLabel(const std::wstring& text, bool recording) {
  if (FrmArea) FrmArea->SetRecordLabel(fromWide(text), recording);
}

}  // namespace quorvel
