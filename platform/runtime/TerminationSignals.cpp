#include "platform/runtime/TerminationSignals.h"

#include <fcntl.h>
#include <cerrno>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

namespace talomir {

namespace {

int wakeFds[2] = {-1, -1};

// Only async-signal-safe work here: the event loop does the rest.
void onSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(wakeFds[0], &byte, 1);
  errno = saved;
}

}  // namespace

void quitOnTerminationSignals() {
  auto* app = QCoreApplication::instance();
  if (!app || wakeFds[0] >= 0) return;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, wakeFds) != 0) return;
  auto* notifier = new QSocketNotifier(wakeFds[1], QSocketNotifier::Read, app);
  QObject::connect(notifier, &QSocketNotifier::activated, app, [app, notifier] {
    char buffer[16];
    while (::read(wakeFds[1], buffer, sizeof buffer) > 0) {
    }
    notifier->setEnabled(false);
    QCoreApplication::exit(0);
    // QCoreApplication::exec clears the request to quit: keep repeating it until
    // the last loop is gone.
    auto* again = new QTimer(app);
    QObject::connect(again, &QTimer::timeout, app, [] { QCoreApplication::exit(0); });
    again->start(0);
  });
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGHUP, &sa, nullptr);
}

}  // namespace talomir
