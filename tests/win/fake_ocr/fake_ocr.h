#pragma once
// A stand-in for the Windows OCR engine and its software bitmap, for a test prefix that registers
// it under the engine's class names. It "recognises" the picture it is given: every band of at
// least three identical rows of one colour becomes a line "rrggbb WIDTHxHEIGHT" (the colour in hex,
// the band's size in pixels), from the top down.
//
// The test chooses its behaviour through the environment of the program it starts:
//   QV_FAKE_OCR      "" completes from a thread of its own, "error" completes with an error,
//                    "never" never completes
//   QV_FAKE_OCR_MAX_DIMENSION  the largest width and height it takes (2600 without it, what the
//                    system's engine says on Windows 10 and 11); like that engine, it refuses a
//                    larger picture in RecognizeAsync with E_INVALIDARG and the engine's own text
//   QV_FAKE_OCR_LOG  a file it appends what it saw to, one "key value" a line:
//                    "recognize WIDTHxHEIGHT LANGUAGE-TAG", "refuse WIDTHxHEIGHT limit N",
//                    "max-image-dimension N", "invoke-thread ID", "cancel"

inline constexpr wchar_t kFakeOcrModeVariable[] = L"QV_FAKE_OCR";
inline constexpr wchar_t kFakeOcrLogVariable[] = L"QV_FAKE_OCR_LOG";
inline constexpr wchar_t kFakeOcrMaxDimensionVariable[] = L"QV_FAKE_OCR_MAX_DIMENSION";
inline constexpr unsigned kFakeOcrDefaultMaxDimension = 2600;
