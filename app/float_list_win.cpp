// The floating windows the main window keeps: creating one for a capture, deleting them.
#include "app/capture_rules.h"
#include "app/frm_quorvel_win.h"
#include "support/scope_exit.h"
#include "ui/application_win.h"

namespace quorvel {

void TFrmQuorvel::CaptureFloating(const ui::Bitmap& bitmap, const RECT& rect) {
  TFrmFloating::Host host;
  host.jpegQuality = [this] { return qualityFromText(ChkJPEG_qual->text()); };
  host.webpQuality = [this] { return qualityFromText(ChkWebp_qual->text()); };
  host.saveFolder = [this] { return SavePath; };
  host.floatDelete = [this](TFrmFloating* form) { FloatDelete(form); };
  host.markUp = [this](ui::Bitmap& picture, RECT& where) {
    // Not over a capture under way (its own editor, a drag, an upload): the window stays as it is.
    if (FStatus != stIdle) return false;
    FStatus = stBusy;
    const auto idle = scopeExit([this] { FStatus = stIdle; });
    return MarkUp(picture, where, false);
  };
  auto& form = add<TFrmFloating>(std::move(host));
  form.SetImage(bitmap);
  // Placed before it shows, so it never flashes anywhere but over the spot it pins.
  form.setBounds(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  form.showNoActivate();
  FloatList.push_back(&form);
}

void TFrmQuorvel::FloatDelete(TFrmFloating* form) {
  for (auto i = FloatList.size(); i-- > 0;) {
    TFrmFloating* entry = FloatList[i];
    if (form && entry != form) continue;
    FloatList.erase(FloatList.begin() + static_cast<std::ptrdiff_t>(i));
    // Out of the list at once; freed once no handler runs, the menu command that asked included.
    ui::Application::instance().destroyLater(*entry);
  }
}

}  // namespace quorvel
