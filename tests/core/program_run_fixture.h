#pragma once
// A fixture for tests that start the program through its own start-up and
// shell (appMain) in a window of the test: the account, sync and update
// servers' doubles on 127.0.0.1, their addresses set for the program while
// the fixture lives.

#include "account_server_double.h"
#include "app/tidewick_app.h"
#include "shell/navigator.h"
#include "sync_server_double.h"
#include "test_env.h"

#include <QMainWindow>

namespace tw::test {

// Sets an environment variable to a server's address for its lifetime.
class ServerAddressVariable {
 public:
  ServerAddressVariable(const char* variable, const QString& base) : variable_(variable) {
    qputenv(variable_, base.toUtf8());
  }
  ~ServerAddressVariable() { qunsetenv(variable_); }
  ServerAddressVariable(const ServerAddressVariable&) = delete;
  ServerAddressVariable& operator=(const ServerAddressVariable&) = delete;

 private:
  const char* variable_;
};

class ProgramRunTest : public TidewickTest {
 protected:
  TidewickApp* app() const { return qobject_cast<TidewickApp*>(window.centralWidget()); }
  Navigator& nav() const { return app()->navigator(); }

  AccountServerDouble accounts;
  SyncServerDouble syncServer{accounts};
  UpdateHostDouble updates;
  ServerAddressVariable accountAddress{"TIDEWICK_ACCOUNT_BASE_URL", accounts.baseUrl()};
  ServerAddressVariable syncAddress{"TIDEWICK_SYNC_BASE_URL", syncServer.baseUrl()};
  ServerAddressVariable updateAddress{"TIDEWICK_UPDATE_BASE_URL", updates.baseUrl()};
  QMainWindow window;
};

}  // namespace tw::test
