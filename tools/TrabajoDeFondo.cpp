/*
 * Runs a job on a std::thread while a 100 ms timer in a local event loop polls its atomic
 * counters, so the worker itself never touches the loop or the display callback.
 */
#include "tools/TrabajoDeFondo.h"

#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <thread>

namespace talomir {

void TrabajoDeFondo(const std::function<void(const Avance& avance)>& trabajo, const Avance& mostrar) {
  std::atomic<long long> done{0}, total{0};
  std::atomic<bool> ended{false};
  QEventLoop loop;
  QTimer timer;
  auto show = [&] {
    if (mostrar) mostrar(done.load(), total.load());
    if (ended) loop.quit();
  };
  QObject::connect(&timer, &QTimer::timeout, &loop, show);
  timer.start(100);
  std::thread worker([&] {
    trabajo([&](long long d, long long t) {
      total = t;
      done = d;
    });
    ended = true;
  });
  while (!ended) loop.exec();
  // The worker writes to this function's locals by reference, so it must finish before they go.
  worker.join();
  timer.stop();
  if (mostrar) mostrar(done.load(), total.load());
}

}  // namespace talomir
