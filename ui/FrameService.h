#pragma once
#include <QList>
#include <QString>

class QWidget;

namespace talomir {

// What the frame offers the subsystems, so that none of them reaches into its
// widgets: the notice of a long process in its status bar, and the windows open
// inside it. The frame installs itself while it lives; without a frame (tests,
// a process run on its own) instance() is null and callers do without.
class FrameService {
 public:
  virtual ~FrameService() = default;
  // Shows `texto` highlighted in the status bar's second zone with a wait cursor
  // (enCurso), or puts back what was there. Safe from any thread.
  virtual void avisoProcesando(bool enCurso, const QString& texto) = 0;
  // The windows open inside the frame now, in the frame's order.
  virtual QList<QWidget*> ventanasAbiertas() const = 0;

  static FrameService* instance();
  static void install(FrameService* frame);
  static void uninstall(FrameService* frame);
};

}  // namespace talomir
