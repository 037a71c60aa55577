#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "app/capture_options.h"
#include "app/capture_request_win.h"
#include "app/capture_rules.h"
#include "capture/capture_win.h"
#include "capture/frm_area_win.h"
#include "capture/frm_size_win.h"
#include "capture/frm_iexplorer_win.h"
#include "capture/frm_line_win.h"
#include "output/frm_floating_win.h"
#include "ocr/rt_ocr_win.h"
#include "record/recorder_win.h"
#include "support/settings_win.h"
#include "ui/bitmap_win.h"
#include "ui/button_win.h"
#include "ui/card_panel_win.h"
#include "ui/combo_box_win.h"
#include "ui/form_win.h"
#include "ui/label_win.h"
#include "ui/list_box_win.h"
#include "ui/notify_icon_win.h"
#include "ui/popup_menu_win.h"
#include "ui/shape_win.h"
#include "ui/timer_win.h"
#include "update/update_check_win.h"

namespace quorvel {

class BackgroundPng;
class TFrmHotKey;
// What the main window is busy with; a capture or recording starts only from stIdle.
enum class TStatus { stIdle, stRunning, stBusy };
using enum TStatus;

// The main window: the pickers, the popup menu, the tray icon, the command messages of other
// programs, and the capture that a trigger starts.
class TFrmQuorvel : public ui::Form {
 public:
  // `firstArgument`: the first command-line argument, or empty.
  explicit TFrmQuorvel(std::wstring firstArgument);
  ~TFrmQuorvel() override;

  // Creates the window and runs the start-up steps in their order.
  void FormCreate();

  // Capture orchestration. Start and CaptureStart take the pickers' choices; a script's
  // request goes through StartRequest, and reaches the same steps.
  void Start();
  void CaptureStart();
  // A capture command with options: false (and the reason to a waiting script) when refused.
  bool StartScripted(const CaptureOptions& options, const std::string& fault, HWND replyTo);
  // The picture of the request's mode; with `png`, a screen copy is also encoded into a PNG file
  // while it is copied (*png receives the encoding, whose file Deliver takes).
  void Capture(std::unique_ptr<ui::Bitmap>& bitmap, RECT& rect,
               std::unique_ptr<BackgroundPng>* png = nullptr);
  // The drag overlay, modal: false when the user cancelled.
  bool CaptureDrag(std::unique_ptr<ui::Bitmap>& bitmap, RECT& rect);
  void CaptureColor();
  // The mark-up editor on `bitmap`, modal. True: `bitmap` holds the picture to deliver and `rect`
  // its place on the screen (a crop moves it); false: the user cancelled. `freeWhileOpen`: the
  // editor keeps its own copy, so `bitmap`'s is let go meanwhile (after a cancel it stays empty).
  bool MarkUp(ui::Bitmap& bitmap, RECT& rect, bool freeWhileOpen);
  // Pins a copy of `bitmap` on the screen over `rect`, where it was taken (a floating window).
  void CaptureFloating(const ui::Bitmap& bitmap, const RECT& rect);
  // Deletes `form` from the floating windows, or every one when it is null; each is freed once
  // the handler running now has returned.
  void FloatDelete(TFrmFloating* form);
  // The text destination: starts recognising the capture, enlarged, and returns; the file is
  // written by the completion handler, which also returns the window to idle.
  void BitmapToTXTFile(std::unique_ptr<ui::Bitmap> bitmap);
  void BitmapToTXTFileCompleted(TRtOcr& sender, const TOcrResult& result);

  void LoadConfig();
  // One value of the settings table written at once, by the handler of the control that changed.
  template <class Value, class V>
  void SaveConfig(const Value& value, const V& v) {
    storeSetting(value, v);
  }

  // Recording to MP4: the same trigger starts and stops it.
  bool IsRecording() const { return static_cast<bool>(FRecorder); }
  void RecordStart();
  void RecordStop();
  TStatus status() const { return FStatus; }
  const std::wstring& savePath() const { return SavePath; }
  const std::wstring& language() const { return Language; }

 private:
  // Controls, named as in the layout table.
  ui::Label* LblArea;
  ui::ComboBox* ChkArea;
  ui::CardPanel* PnlMain;
  ui::Panel* Card1;
  ui::Panel* Card2;
  ui::Panel* Card3;
  ui::Label* LblSaveTo;
  ui::ComboBox* ChkSaveTo;
  ui::ComboBox* ChkJPEG_qual;
  ui::ComboBox* ChkWebp_qual;
  ui::ComboBox* ChkOCR_lang;
  ui::Button* BtnOpenDir;
  ui::Shape* ShpColor;
  ui::Label* LblColor;
  ui::ListBox* LstColor;
  ui::Panel* Panel1;
  ui::Shape* ShpRec;
  ui::Label* Label1;
  ui::Label* LvlRecTime;
  ui::Label* LblCopyright;
  ui::PopupMenu* Menu;
  ui::PopupMenu* Pick;
  ui::MenuItem* ChkAppend1;
  ui::MenuItem* ChkAppend2;
  ui::MenuItem* ChkAppend3;
  ui::MenuItem* ChkSound1;
  ui::MenuItem* ChkSound2;
  ui::MenuItem* ChkSound3;
  ui::MenuItem* ChkRecLimit[5];  // 0, 30, 60, 120, 240 minutes
  ui::MenuItem* ChkAudio;
  ui::MenuItem* ChkLog;
  ui::MenuItem* ChkMouse;
  ui::MenuItem* ChkMarkup;
  ui::MenuItem* ChkRegStart;
  ui::MenuItem* ChkLangItems[7];  // ko, en, ja, ru, it, fr, zh
  ui::Timer* TmrColor;
  ui::Timer* TmrRec;

  LRESULT handleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
  bool onCloseQuery() override;
  void onDestroy() override;

  void ChkAreaChange();
  void ChkSaveToChange();
  void ChkLang(ui::MenuItem& item);
  void buildControls();
  void buildMenu();
  void ChkAppend1Click(ui::MenuItem& item);
  void ChkSound1Click(ui::MenuItem& item);
  void ChkRecLimit0Click(ui::MenuItem& item);
  void ToggleClick(ui::MenuItem& item, const settings::Boolean& setting);
  void ChkRegStartClick(ui::MenuItem& item);
  void ChkAreaDrawItem(DRAWITEMSTRUCT& dis, const std::u16string& text);
  void LstColorDrawItem(DRAWITEMSTRUCT& dis, const std::u16string& text);
  void TmrColorTimer();
  void TmrRecTimer();
  void TmrDelayTimer();
  // The mode and destination the pickers show (full screen, PNG when none is picked).
  CaptureMode PickedMode() const;
  Destination PickedDestination() const;
  // The capture the main window's choices describe now.
  CaptureRequest RequestFromPickers() const;
  void StartRequest(CaptureRequest request);
  // The file a capture in `ext`'s format goes to: the request's, or a new name in its folder.
  std::wstring TargetFile(const std::wstring& ext) const;
  // The outcome to the waiting script, once; nothing when none waits.
  void Answer(bool done, const std::wstring& text);
  void SendAnswer(HWND to, bool done, const std::wstring& text);
  // A failure or notice of the capture under way: to the waiting script, else in a box.
  void Report(const std::wstring& text, UINT flags);
  // Back to idle once a recording has ended: the recorder freed, the cards and labels reset.
  void RecordEnded();
  // The session ends during a recording: the file is finished first, within kSessionEndWaitMs.
  void EndSessionRecording();
  static constexpr DWORD kSessionEndWaitMs = 10000;
  // The ticked recording limit in minutes; 0 (no limit) when none is ticked.
  int RecordLimitMinutes() const;
  // The area frame's interior, the rectangle a recording in the area mode records.
  RECT AreaInterior() const;
  // The area frame's recording label; until the frame exists, nothing.
  void SetAreaRecordingLabel(const std::wstring& text, bool recording);
  void N1Click();
  void N4Click();
  void N5Click();
  void N7Click();
  void N10Click();
  void BtnOpenDirClick();
  void LblCopyrightClick();
  void FormMouseUp(int button, POINT screen);
  void FileMissing(const std::wstring& file, const std::wstring& page);
  void TranslateWindow();
  void PlayCaptureSound();
  // Answers the file written, or empty for the destinations that write none.
  std::wstring Deliver(ui::Bitmap& bitmap, const RECT& rect, BackgroundPng* png = nullptr);
  void ShowCaptureFailure(const std::string& message);
  // The upload destination: sends the capture to the image service with a progress bar, then
  // opens the stored image's address or says that it failed.
  // A script gets the address instead of a browser.
  void CaptureUpload(const ui::Bitmap& bitmap);
  int Info(const std::wstring& text, UINT flags);
  // Windows that a mode shows while it is selected; they arrive with their own features.
  void CloseModeWindows();
  void ShowModeWindow(CaptureMode mode);
  void ShowCaptureBrowser();
  // The size dialog and the area frame, made hidden at start-up and kept for the whole run.
  void CreateAreaForms();

  std::wstring FFirstArgument;
  std::unique_ptr<TCapture> FCapture;
  std::unique_ptr<TRecorder> FRecorder;
  TStatus FStatus = stIdle;
  // The capture under way (or the recording), and a script's capture waiting for its delay.
  CaptureRequest FRequest;
  CaptureRequest FDelayed;
  int FDelayLeft = 0;
  ui::Timer* TmrDelay = nullptr;
  // A script that asked for the recording to stop, answered once the encoder has finished.
  HWND FRecordStopReply = nullptr;
  bool FCanClose = false;
  std::unique_ptr<UpdateCheck> FUpdateCheck;  // the start-up check while it runs
  // Copy-data commands are carried out only once everything they use exists: false through the
  // start-up (whose steps may answer sent messages meanwhile) and again from the tear-down on.
  bool FReady = false;
  ui::NotifyIcon* TrayIcon = nullptr;
  // The window highlight while the window-control mode is chosen.
  TFrmLine* FrmLine = nullptr;
  // The capture browser of the web-page mode while it exists.
  TFrmIExplorer* FrmIExplorer = nullptr;
  TFrmHotKey* HotKeyForm = nullptr;
  TFrmSize* FrmSize = nullptr;
  TFrmArea* FrmArea = nullptr;
  std::wstring SavePath;
  std::wstring Language;
  // The OCR engine's recognition languages, read at start-up; the language picker's items.
  std::vector<TLanguage> Languages;
  std::unique_ptr<TRtOcr> RtOcr;
  // The open floating windows, in creation order; owned as components of this window.
  std::vector<TFrmFloating*> FloatList;
};

}  // namespace quorvel
