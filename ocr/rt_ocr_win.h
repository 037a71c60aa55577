#pragma once
// TRtOcr: the Windows OCR engine (Windows.Media.Ocr) for the program: the languages it offers,
// a picture, and one recognition at a time whose end arrives on the user-interface thread.
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/bitmap_win.h"

namespace quorvel {

struct TLanguage {
  std::wstring DisplayName, LanguageTag, NativeName, Script;
};

enum class TOcrStatus { stCompleted, stCanceled, stError };
using enum TOcrStatus;

struct TOcrLine {
  std::wstring Text;
  std::vector<std::wstring> Words;
};

struct TOcrResult {
  TOcrStatus Status = stError;
  std::vector<TOcrLine> Lines;
  std::wstring Text;
  std::optional<double> TextAngle;  // none when the engine could not tell
  HRESULT ErrorCode = S_OK;         // why it failed, where the engine said
};

class TRtOcr {
 public:
  // A recognition that has not ended after `deadline` ends as failed: an engine that never
  // answers must not hold the program for good.
  static constexpr std::chrono::milliseconds kDefaultDeadline{30000};
  explicit TRtOcr(std::chrono::milliseconds deadline = kDefaultDeadline);
  ~TRtOcr();
  TRtOcr(const TRtOcr&) = delete;
  TRtOcr& operator=(const TRtOcr&) = delete;

  // The engine's recognition languages, in its order. Raises quorvel::Error where the system has
  // no OCR engine.
  std::vector<TLanguage> GetAvailableLanguages();
  // The largest width and height of a picture the engine accepts; it refuses a larger one. Raises
  // quorvel::Error where the system has no OCR engine or the engine does not tell.
  std::uint32_t MaxImageDimension();
  // The picture to recognise: a copy of the bitmap's pixels, taken now.
  void Picture(const ui::Bitmap& bitmap);
  // Starts recognising the picture in `language`, one of GetAvailableLanguages' entries, and
  // returns. Raises "Recognition already started" while one runs and "Language not available"
  // when the engine has no such language.
  void Recognize(const TLanguage& language);
  bool Recognizing() const;

  // Called once per started recognition, on the user-interface thread, after Recognize returned.
  std::function<void(TRtOcr& sender, const TOcrResult& result)> OnCompleted;

 private:
  struct State;
  struct Engine;
  // The engine's statics, activated on first use.
  void activate();
  // A recognition's end, on the user-interface thread; ends of older recognitions are dropped.
  void finish(unsigned generation, const TOcrResult& result);
  std::shared_ptr<State> state_;
  std::unique_ptr<Engine> engine_;
  std::chrono::milliseconds deadline_;
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> picture_;  // BGRA, rows of width_ * 4 bytes
};

}  // namespace quorvel
