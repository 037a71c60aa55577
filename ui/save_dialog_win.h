#pragma once
#include <windows.h>
#include <shobjidl.h>

#include <string>
#include <vector>

namespace quorvel::ui {

// The system's file-save dialog (the common item dialog). Set what it starts with, then
// execute(); afterwards fileName() and fileTypeIndex() tell what the user chose.
class SaveDialog {
 public:
  struct FileType {
    std::wstring name;  // shown in the list: "PNG"
    std::wstring mask;  // "*.png" or several: "*.jpg;*.jpeg"
  };
  std::wstring defaultExtension;  // without the dot; appended to a name typed without one
  std::wstring defaultFolder;     // where the dialog opens; empty: the system's choice
  std::vector<FileType> fileTypes;
  // FOS_* flags, exactly as given: the dialog adds none of its own.
  DWORD options = FOS_OVERWRITEPROMPT | FOS_PATHMUSTEXIST;

  // Shows the dialog modally over `owner`. False when the user cancelled; throws Error when the
  // dialog cannot be shown or its answer cannot be read.
  bool execute(HWND owner);

  const std::wstring& fileName() const { return fileName_; }
  // The position of the chosen file type in fileTypes, from 1; 0 when none was chosen.
  int fileTypeIndex() const { return fileTypeIndex_; }

 private:
  std::wstring fileName_;
  int fileTypeIndex_ = 0;
};

}  // namespace quorvel::ui
