#pragma once

namespace talomir {

class Thread;

// Change of user: the logged user's code and level go to 0, then the login window
// runs on the same Thread (cancelled, it ends the program). Registered as "Relogin".
void Relogin(Thread& thread);

}  // namespace talomir
