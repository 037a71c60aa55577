/*
 * Hides or restores the whole program through the Application singleton and its main form;
 * ShowApplication returns at once once the main form's window no longer exists.
 */
#include "ui/show_application_win.h"

#include "support/foreground_win.h"
#include "ui/application_win.h"
#include "ui/form_win.h"

namespace quorvel {

void HideApplication() {
  auto& app = ui::Application::instance();
  if (ui::Form* main = app.mainForm()) main->hide();
  app.showMainForm = false;
  app.minimize();
  if (app.handle()) ::ShowWindow(app.handle(), SW_HIDE);
}

void ShowApplication() {
  auto& app = ui::Application::instance();
  ui::Form* main = app.mainForm();
  if (!main || !main->handle() || !::IsWindow(main->handle())) return;
  ::ShowWindow(app.handle(), SW_SHOW);
  app.showMainForm = true;
  app.restore();
  main->show();
  ForceForegroundWindow(main->handle());
}

}  // namespace quorvel
