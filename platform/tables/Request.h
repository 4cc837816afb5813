#pragma once

namespace talomir {

// What a caller asks of the window it calls (the thread's ThreadRequest, the
// window's REQUEST) and how the window answered (ThreadResponse, RESPONSE):
// defined here once for the window framework and the Thread that carries them.
enum Request : int {
  RequestNone = 0, RequestInsert = 1, RequestChange = 2, RequestDelete = 3,
  RequestSelect = 4, RequestView = 6
};
enum Response : int { ResponseNone = 0, ResponseCompleted = 1, ResponseCancelled = 2 };

}  // namespace talomir
