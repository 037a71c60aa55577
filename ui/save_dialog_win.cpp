/*
 * Runs the shell's file-save dialog: the public fields are copied into it, it is shown modally,
 * and the chosen path and file-type position are kept for the accessors.
 */
#include "ui/save_dialog_win.h"

#include <wrl/client.h>

#include "support/system_error_win.h"

namespace quorvel::ui {

bool SaveDialog::execute(HWND owner) {
  using Microsoft::WRL::ComPtr;
  // Results are cleared first, so after a cancel or a throw fileName() is empty and
  // fileTypeIndex() is 0.
  fileName_.clear();
  fileTypeIndex_ = 0;
  ComPtr<IFileSaveDialog> dialog;
  checkHresult(::CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog)),
               "The save dialog could not be opened");
  std::vector<COMDLG_FILTERSPEC> specs;
  specs.reserve(fileTypes.size());
  // The specs only borrow the strings of fileTypes, and they are used only within this call.
  for (const FileType& t : fileTypes) specs.push_back({t.name.c_str(), t.mask.c_str()});
  if (!specs.empty()) {
    checkHresult(dialog->SetFileTypes(static_cast<UINT>(specs.size()), specs.data()),
                 "The save dialog could not be opened");
    // Index 1 preselects the first type; the dialog counts its types from 1.
    checkHresult(dialog->SetFileTypeIndex(1), "The save dialog could not be opened");
  }
  if (!defaultExtension.empty()) dialog->SetDefaultExtension(defaultExtension.c_str());
  checkHresult(dialog->SetOptions(options), "The save dialog could not be opened");
  ComPtr<IShellItem> folder;
  // A folder that is gone leaves the dialog where the system would open it.
  if (!defaultFolder.empty() &&
      SUCCEEDED(::SHCreateItemFromParsingName(defaultFolder.c_str(), nullptr, IID_PPV_ARGS(&folder))))
    dialog->SetFolder(folder.Get());

  const HRESULT shown = dialog->Show(owner);
  if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return false;
  checkHresult(shown, "The save dialog failed");
  ComPtr<IShellItem> result;
  checkHresult(dialog->GetResult(&result), "The save dialog gave no file");
  wchar_t* path = nullptr;
  checkHresult(result->GetDisplayName(SIGDN_FILESYSPATH, &path), "The chosen file is not in a folder");
  fileName_ = path;
  ::CoTaskMemFree(path);
  UINT index = 0;
  // If the index cannot be read, it stays 0.
  if (SUCCEEDED(dialog->GetFileTypeIndex(&index))) fileTypeIndex_ = static_cast<int>(index);
  return true;
}

}  // namespace quorvel::ui
