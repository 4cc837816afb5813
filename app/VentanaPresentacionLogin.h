#pragma once
#include <QString>
#include <functional>

#include "platform/windows/WindowController.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace talomir {

class Thread;

// The login: identifies the user by login name and password against Usuarios and
// sets GLO:COD_USUARIO_LOGUEADO, NIVEL_ACCESO_USUARIO and NOMBRE_USUARIO_LOGUEADO.
// Returns with a user logged in, or at once when Usuarios has no rows (nobody has
// to log in: "Sin Restricción", level 9). Left without a login while users exist,
// it ends the program through the exit hook. Registered as "VentanaPresentacionLogin".
void VentanaPresentacionLogin(Thread& thread);

// What ends the program when the login window is left without a login. The
// default leaves every event loop and ends the run with exit code 0 (the frame
// closes its windows and Threads on the way out). Tests install their own; an
// empty hook puts the default back.
void setLoginExitHook(std::function<void()> hook);

// The window itself (objectNames: GLO:USUARIOSISTEMA, LOC:LOGIN,
// GLO:NOMBRE_USUARIO_LOGUEADO, LOC:PASSWORD, CANCEL, OK).
class VentanaPresentacionLoginWindow : public WindowController {
  Q_OBJECT

 public:
  explicit VentanaPresentacionLoginWindow(Thread& thread, QWidget* parent = nullptr);
  ~VentanaPresentacionLoginWindow() override;

  int Execute() override;
  WindowResult Setup() override;
  WindowResult Cleanup() override;
  WindowResult HandleAccepted(QWidget* control) override;

  // The "login accepted" flag: a password was accepted in this window.
  bool loginAccepted() const { return accepted_; }

 protected:
  // Esc moves to "&Ok" and the close box is greyed: only the buttons close it.
  void reject() override {}

 private:
  // Reads the row of `login` by USU:USU03; true when found and not inactive.
  bool findUser(const QString& login);
  void acceptLogin();
  void acceptPassword();
  void refuse(const QString& text);

  Thread* thread_;
  QLabel* empresa_;
  QLabel* nombre_;
  QLineEdit* login_;
  QLineEdit* password_;
  QPushButton* cancel_;
  QPushButton* ok_;
  bool procedureNamed_ = false;
  bool accepted_ = false;
  long long found_ = 0;     // record position of the row found for the login (0: none)
  long long okFor_ = 0;     // the row whose password was accepted; "&Ok" is for it only
  struct {
    int code = 0, level = 0;
    QString name;
  } user_;  // the user whose password was accepted
};

}  // namespace talomir
