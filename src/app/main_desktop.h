#pragma once
// The program's entry routine, run once by the host after it has created the
// application, the main window and the platform services.

class QMainWindow;

namespace tw {

struct AppHost {
  QMainWindow* window = nullptr;  // owned by the host
};

// Starts the program inside its guarded zone and returns at once; start-up
// goes on asynchronously on the user-interface thread.
void appMain(AppHost host);

}  // namespace tw
