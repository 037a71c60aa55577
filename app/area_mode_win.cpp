// The area capture mode's windows: the size dialog and the area frame.
#include "app/capture_rules.h"
#include "app/frm_quorvel_win.h"
#include "ui/application_win.h"

namespace quorvel {

void TFrmQuorvel::CreateAreaForms() {
  FrmSize = &add<TFrmSize>();
  FrmSize->FormCreate(ui::Application::instance().handle());
  TFrmArea::Host host;
  host.isRecording = [this] { return IsRecording(); };
  host.recordStop = [this] { RecordStop(); };
  host.chooseFullScreen = [this] {
    ChkArea->setItemIndex(indexOf(cmFullScreen));  // without the change handler
    SaveConfig(settings::area, indexOf(cmFullScreen));
  };
  FrmArea = &add<TFrmArea>(*FrmSize, std::move(host));
  FrmArea->FormCreate();
}

}  // namespace quorvel
