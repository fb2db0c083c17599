#pragma once
// A fixture for tests that start the program through its own start-up and
// shell (appMain) in a window of the test: the account, sync and update
// servers' doubles on 127.0.0.1, their addresses set for the program while
// the fixture lives.
//
// The program's services are made once per process and never reset, so such
// a test runs in a process of its own: the fixture skips it unless
// TIDEWICK_SHELL_RUN is set, as the ctest entries that run it do.

#include "account_server_double.h"
#include "app/tidewick_app.h"
#include "shell/navigator.h"
#include "sync_server_double.h"
#include "test_env.h"

#include <QMainWindow>

namespace tw::test {

class ProgramRunTest : public TidewickTest {
 protected:
  void SetUp() override {
    if (!qEnvironmentVariableIsSet("TIDEWICK_SHELL_RUN"))
      GTEST_SKIP() << "runs in a process of its own: set TIDEWICK_SHELL_RUN=1";
  }

  TidewickApp* app() const { return qobject_cast<TidewickApp*>(window.centralWidget()); }
  Navigator& nav() const { return app()->navigator(); }

  AccountServerDouble accounts;
  SyncServerDouble syncServer{accounts};
  UpdateHostDouble updates;
  ScopedEnvironmentVariable accountAddress{"TIDEWICK_ACCOUNT_BASE_URL", accounts.baseUrl()};
  ScopedEnvironmentVariable syncAddress{"TIDEWICK_SYNC_BASE_URL", syncServer.baseUrl()};
  ScopedEnvironmentVariable updateAddress{"TIDEWICK_UPDATE_BASE_URL", updates.baseUrl()};
  QMainWindow window;
};

}  // namespace tw::test
