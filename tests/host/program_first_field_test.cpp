// The new-job forms of the real program on a real X display, with a window
// manager (openbox) and without one: a job's name typed the moment "Create
// New Job" is clicked, at a fast typist's pace, through the X server (XTest),
// lands whole in the form's name field (the form opens with the keyboard on
// its first field, never on its back arrow), in every module.

#include "real_program_fixture.h"
#include "test_env.h"
#include "x11_session.h"

#include <gtest/gtest.h>

using namespace tw;
using namespace tw::test;
using namespace std::chrono_literals;

namespace {

constexpr auto kNameKeyGap = 8ms;

class FirstFieldFormTest : public RealProgramTest {};

TEST_P(FirstFieldFormTest, ANameTypedAsCreateNewJobIsClickedLandsInTheNameField) {
  ASSERT_TRUE(program().ask(QStringLiteral("hub"), 60s)) << program().output().toStdString();
  // Some modules ask for an account before a new job.
  ASSERT_TRUE(program().ask(QStringLiteral("signin")));
  const struct {
    const char* home;
    const char* form;
  } modules[] = {{"/draft-survey", "/draft-survey/new"},
                 {"/coil", "/coil/new"},
                 {"/hold-condition", "/hold-condition/new"},
                 {"/stowage", "/stowage/new"}};
  for (const auto& module : modules) {
    SCOPED_TRACE(module.home);
    ASSERT_TRUE(program().ask(QStringLiteral("open %1").arg(QLatin1String(module.home))));
    const QPoint create = centreOf(QStringLiteral("createJobButton"));
    ASSERT_FALSE(create.isNull()) << program().routes().join(QLatin1Char(' ')).toStdString();
    ASSERT_TRUE(x.waitForKeyboardOn(QStringLiteral("mainWindow"))) << x.keyboardWindow().toStdString();
    const QString name = QStringLiteral("Kestrel %1").arg(QLatin1String(module.home).mid(1, 4));
    x.click(create);
    x.type(name, kNameKeyGap);
    EXPECT_TRUE(waitUntil([&] { return program().routes().last() == QLatin1String(module.form); }, 10s))
        << program().routes().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(waitUntil([&] { return program().text(QStringLiteral("nameLineEdit")) == name; }, 5s))
        << "the name field shows \"" << program().text(QStringLiteral("nameLineEdit")).value_or("<none>").toStdString()
        << "\", keyboard on " << program().focus().toStdString();
    ASSERT_FALSE(HasFailure());
  }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutAWindowManager, FirstFieldFormTest, ::testing::Bool(), windowManagerName);

}  // namespace
