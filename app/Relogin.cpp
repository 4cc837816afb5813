#include "app/Relogin.h"

#include "ui/Procedures.h"
#include "app/VentanaPresentacionLogin.h"
#include "data/Globals.h"

namespace talomir {

void Relogin(Thread& thread) {
  Globals& g = Globals::instance();
  // While the window is open the rest of the program sees nobody's level.
  g.COD_USUARIO_LOGUEADO = 0;
  g.NIVEL_ACCESO_USUARIO = Globals::NivelMinimo;
  if (!Procedures::call(QStringLiteral("VentanaPresentacionLogin"), thread)) VentanaPresentacionLogin(thread);
}

namespace {
const ProcedureRegistration reg(QStringLiteral("Relogin"), ProcessFn([](Thread& t) { Relogin(t); }));
}  // namespace

}  // namespace talomir
