#pragma once
#include <QString>

class QWidget;

namespace talomir {

class ErrorReporter;
class SettingsStore;
class TextTranslator;

// The program-wide values (GLO:*, the font settings and the shared services).
// Written at start, by the login and by the system-parameters window; read by
// every procedure. One instance per process: Globals::instance().
struct Globals {
  static Globals& instance();
  // Puts every value back to its start-up state (tests).
  void reset();

  // Access levels run from 0 to 9; only the administrator's may change the
  // configuration, users, concept levels and delete delivery notes.
  static constexpr int NivelMinimo = 0, NivelAdministrador = 9;

  // Logged-in user.
  int COD_USUARIO_LOGUEADO = 0;
  QString NOMBRE_USUARIO_LOGUEADO;
  int NIVEL_ACCESO_USUARIO = NivelAdministrador;
  bool isAdministrator() const { return NIVEL_ACCESO_USUARIO == NivelAdministrador; }

  // System parameters (morvek.ini).
  QString USUARIOSISTEMA;
  int LOGINREQUERIDO = 0;
  int COD_IVA_ARTICS_DEFECTO = 0;
  QString MARGENPREDETERMINADO;  // decimal text as kept in the parameters file
  int COD_LISTA_BASE = 0;
  QString LINEA1, LINEA2, LINEA3, LINEA4, LINEA5;  // report-header lines
  QString ARCHIVO_PARAMETROS;                     // path of morvek.ini
  QString ARCHIVO_TMP_EDICION_PRECIOS;            // file of TMPEdicionPreciosArticulos
  int SIN_CONFIGURACION_INICIAL = 0;              // 1: morvek.ini did not exist at start
  int MODALIDADEDICIONPRECIOS = 0;                // [Articulos] ModoEdicion read as a number

  // Values handed between procedures.
  QWidget* VENTANA_PRINCIPAL = nullptr;

  // Font settings (-1 keeps the window's design value).
  QString FontNameSetting;
  long FontSizeSetting = -1, FontColorSetting = -1, FontStyleSetting = -1, FontCharsetSetting = -1;
  long FontDisableSetting = 0;
  long FontSettingsFlags = 3;
  QString FontSettingsFile;
  QString FontSettingsSection = QStringLiteral("AnyFont");

  // Shared services, created by the start-up.
  ErrorReporter* errors = nullptr;
  SettingsStore* settings = nullptr;
  TextTranslator* translator = nullptr;
};

}  // namespace talomir
