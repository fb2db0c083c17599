// The program's own options, run as the built executable would be from a
// shell without a display: "--help" and "--version" print and exit 0; the
// desktop entry names the icon installed with the program.

#include "platform/application_identity.h"
#include "platform/command_line.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <vector>

namespace {

struct ProgramRun {
  int exitCode = -1;
  QString out;
  QString err;
};

// Runs the built tidewick with the arguments and no display of any kind.
ProgramRun runTidewick(const QStringList& arguments) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(TW_TIDEWICK_PROGRAM), arguments);
  EXPECT_TRUE(process.waitForFinished(60000)) << "tidewick did not end";
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
          QString::fromUtf8(process.readAllStandardError())};
}

TEST(HostCommandLine, HelpAndVersionPrintAndExitWithoutADisplay) {
  const QString help = QString::fromStdString(tw::commandLineHelpText());
  const QString version = QStringLiteral("Tidewick ") + QStringLiteral(TIDEWICK_VERSION) + QStringLiteral(" (") +
                          QStringLiteral(TIDEWICK_BUILD_NUMBER) + QStringLiteral(")\n");
  for (const char* option : {"--open-route <name>", "tidewick://", "--version", "--help"}) {
    EXPECT_TRUE(help.contains(QLatin1String(option))) << option;
  }
  struct Case {
    QStringList arguments;
    QString out;
  };
  const std::vector<Case> cases{
      {{QStringLiteral("--help")}, help},
      {{QStringLiteral("-h")}, help},
      {{QStringLiteral("--version")}, version},
      {{QStringLiteral("-v")}, version},
      // The first printing option wins; a route given before it changes nothing.
      {{QStringLiteral("--version"), QStringLiteral("--help")}, version},
      {{QStringLiteral("--open-route"), QStringLiteral("/coil"), QStringLiteral("--help")}, help},
  };
  for (const Case& c : cases) {
    const ProgramRun run = runTidewick(c.arguments);
    EXPECT_EQ(run.exitCode, 0) << c.arguments.join(u' ').toStdString();
    EXPECT_EQ(run.out, c.out) << c.arguments.join(u' ').toStdString();
    EXPECT_EQ(run.err, QString()) << c.arguments.join(u' ').toStdString();
  }
}

TEST(HostCommandLine, OtherArgumentsStillNeedADisplay) {
  // A route named like an option is a route: the program goes on to start,
  // and without a display it refuses, printing no help.
  for (const QStringList& arguments :
       {QStringList{}, QStringList{QStringLiteral("--open-route"), QStringLiteral("--help")}}) {
    const ProgramRun run = runTidewick(arguments);
    EXPECT_NE(run.exitCode, 0) << arguments.join(u' ').toStdString();
    EXPECT_EQ(run.out, QString());
    EXPECT_TRUE(run.err.contains(QStringLiteral("display"))) << run.err.toStdString();
  }
}

TEST(HostCommandLine, AnswersOnlyThePrintingOptions) {
  const auto answer = [](std::vector<const char*> arguments, std::string* printed) {
    arguments.insert(arguments.begin(), "tidewick");
    std::FILE* out = std::tmpfile();
    const std::optional<int> status =
        tw::answerPrintingOptions(static_cast<int>(arguments.size()), arguments.data(), out);
    std::rewind(out);
    char buffer[4096] = {};
    printed->assign(buffer, std::fread(buffer, 1, sizeof buffer - 1, out));
    std::fclose(out);
    return status;
  };
  std::string printed;
  EXPECT_EQ(answer({}, &printed), std::nullopt);
  EXPECT_EQ(answer({"--open-route", "/stowage"}, &printed), std::nullopt);
  EXPECT_EQ(answer({"tidewick://auth/callback?code=1"}, &printed), std::nullopt);
  EXPECT_EQ(answer({"--helpful", "--version-2"}, &printed), std::nullopt);
  EXPECT_EQ(printed, "");
  EXPECT_EQ(answer({"tidewick://auth/callback", "--version"}, &printed), 0);
  EXPECT_EQ(printed, tw::commandLineVersionText());
}

TEST(HostCommandLine, TheDesktopEntryNamesTheInstalledIcon) {
  const QString source = qEnvironmentVariable("TIDEWICK_SOURCE_DIR");
  ASSERT_FALSE(source.isEmpty()) << "run through ctest, which sets TIDEWICK_SOURCE_DIR";
  QSettings entry(source + QStringLiteral("/packaging/tidewick.desktop"), QSettings::IniFormat);
  entry.beginGroup(QStringLiteral("Desktop Entry"));
  EXPECT_EQ(entry.value(QStringLiteral("Icon")).toString(), QStringLiteral("tidewick"));
  EXPECT_EQ(entry.value(QStringLiteral("Exec")).toString(), QStringLiteral("tidewick %u"));
  // The hicolor theme's sizes, each a square PNG of its size, and the source.
  for (const int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
    const QString path = source + QStringLiteral("/packaging/icons/hicolor/%1x%1/apps/tidewick.png").arg(size);
    const QImage icon(path, "PNG");
    EXPECT_EQ(icon.size(), QSize(size, size)) << path.toStdString();
    EXPECT_TRUE(icon.hasAlphaChannel()) << path.toStdString();
  }
  QFile svg(source + QStringLiteral("/packaging/icons/hicolor/scalable/apps/tidewick.svg"));
  ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
  EXPECT_TRUE(svg.readAll().startsWith("<svg "));
}

// The program names its desktop entry and gives every window the icon it
// installs: the theme's once installed, else the same pictures built in.
TEST(HostCommandLine, EveryWindowCarriesTheInstalledIcon) {
  const QString source = qEnvironmentVariable("TIDEWICK_SOURCE_DIR");
  ASSERT_FALSE(source.isEmpty()) << "run through ctest, which sets TIDEWICK_SOURCE_DIR";
  tw::nameDesktopEntry();
  EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("tidewick"));
  // The program's window is on screen before the icon is given (once
  // start-up has ended); it takes the icon then.
  QWidget shownBefore;
  shownBefore.show();
  ASSERT_NE(shownBefore.windowHandle(), nullptr);
  tw::applyApplicationIcon();
  const QIcon icon = QGuiApplication::windowIcon();
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(shownBefore.windowIcon().cacheKey(), icon.cacheKey());
  EXPECT_EQ(shownBefore.windowHandle()->icon().cacheKey(), icon.cacheKey()) << "the window system was told";
  QWidget window;
  EXPECT_EQ(window.windowIcon().cacheKey(), icon.cacheKey());
  for (const int size : {16, 48, 256}) {
    const QImage shown = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage installed =
        QImage(source + QStringLiteral("/packaging/icons/hicolor/%1x%1/apps/tidewick.png").arg(size), "PNG")
            .convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(shown, installed) << size;
  }
}

}  // namespace
