#pragma once
// The real program on its own X display, with a window manager (openbox) or
// without one as the test's parameter, driven through the X server (see
// tests/support/x11_session.h). The test is skipped where Xvfb or openbox is
// not installed.

#include "test_env.h"
#include "x11_session.h"

#include <gtest/gtest.h>

namespace tw::test {

class RealProgramTest : public TidewickTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    if (!X11Session::available(GetParam())) GTEST_SKIP() << "needs Xvfb and openbox";
    ASSERT_TRUE(x.start({.windowManager = GetParam(), .width = 1600, .height = 1000})) << x.why().toStdString();
    ASSERT_TRUE(
        x.startProgram(QStringLiteral(TW_TIDEWICK_PROGRAM), QStringLiteral(TW_TEST_PLUGIN_DIR), env.documentsDir()))
        << x.why().toStdString();
  }

  DrivenProgram& program() { return x.program(); }
  QPoint centreOf(const QString& name) { return program().stillCentreOf(name); }
  bool shows(const QString& name) { return program().where(name).has_value(); }

  X11Session x;
};

// Names the runs of a RealProgramTest.
inline std::string windowManagerName(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "openbox" : "noWindowManager";
}

}  // namespace tw::test
