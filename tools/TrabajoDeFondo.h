#pragma once
#include <functional>

namespace talomir {

// Work done and work in all (bytes, rows), reported from the worker.
using Avance = std::function<void(long long done, long long total)>;

// Runs `trabajo` on a worker thread of its own (its own connections, no Thread's
// buffers) while the calling window keeps answering: a local event loop runs until
// the work ends. `mostrar` runs on the window's thread with the latest progress,
// a few times a second and once at the end.
void TrabajoDeFondo(const std::function<void(const Avance& avance)>& trabajo, const Avance& mostrar);

}  // namespace talomir
