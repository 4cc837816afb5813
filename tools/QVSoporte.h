#pragma once
#include <QString>
#include <atomic>
#include <thread>

#include "platform/mail/SmtpMail.h"
#include "tools/ToolWindow.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace talomir {

class Thread;

// The support request by e-mail ("Envío de Email a Brelmont"): the user's company,
// address, name and text, with an optional picture of the program's windows taken
// when the window was asked for. Settings in "emailqv.ini" [EmailSendDemo]; the SMTP
// password in the protected store (SecretStore, name kSecretoSmtp). Registered as
// "QVSoporte"; a message's F12 calls it with the parameter "Mensaje" and the
// picture is then ticked.
// objectNames: ORGANIZATION, REPLYTO, USUARIO, MENSAJE, STATUS, ADJUNTARCAPTURA,
// PROGRESO, ENVIAR, ABORTAR, CERRAR.
inline const QString kSecretoSmtp = QStringLiteral("soporte-smtp");

struct CuerpoMail {
  QString subject, text, html;
};
// Subject and both bodies for the user's text (ArmaCuerpoMail); the HTML body
// carries every value HTML-escaped.
CuerpoMail ArmaCuerpoMail(const QString& organization, const QString& descripcion);

class QVSoporteWindow : public ToolWindow {
  Q_OBJECT

 public:
  explicit QVSoporteWindow(Thread& thread, bool desdeMensaje = false, QWidget* parent = nullptr);
  ~QVSoporteWindow() override;
  WindowResult Setup() override;
  WindowResult Cleanup() override;
  WindowResult HandleAccepted(QWidget* control) override;

  bool sending() const { return worker_.joinable() && !done_; }

 protected:
  void done(int r) override;

 private:
  void Enviar();
  void terminado(mail::Envio envio);
  void esperaEnvio();

  QLineEdit *organization_, *replyTo_, *usuario_;
  QPlainTextEdit* mensaje_;
  QLabel* status_;
  QCheckBox* adjuntar_;
  QProgressBar* progreso_;
  QPushButton *enviar_, *abortar_, *cerrar_;
  QString attachment_;  // the picture, when it was taken
  QString helo_;
  mail::Mensaje config_;
  std::thread worker_;
  std::atomic<bool> abort_{false};
  std::atomic<bool> done_{false};
  bool closing_ = false;
  bool desdeMensaje_;  // called from a message's F12
};

}  // namespace talomir
