#pragma once
// An action that needs a signed-in account ("Create New Job", "Add Coil",
// opening a survey) goes on once the surveyor has signed in: asked while
// nobody is signed in, it opens the sign-in screen ("/login") and carries on
// when that closes with a sign-in, not when it is left by its back button.
//
//   QCoro::Task<> HomeScreen::createJob() {
//     QPointer<HomeScreen> self(this);
//     const bool signedIn = co_await signedInFirst(this, [c = controller_] { return c->isSignedIn(); });
//     if (!signedIn || !self) co_return;
//     ... the action ...
//   }

#include <qcoro/qcorotask.h>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QWidget;

namespace tw {

// True at once when isSignedIn answers true; otherwise true once the
// sign-in screen opened over context closed with a sign-in while context is
// still shown. False when there is no navigator, or the surveyor went back.
QCoro::Task<bool> signedInFirst(QWidget* context, std::function<bool()> isSignedIn);

// A route a screen's controller chose to open, the sign-in screen ("/login")
// while nobody is signed in.
struct ChosenRoute {
  QString route;
  QVariant argument;
};

// Opens the route choose() names over context. When that is the sign-in
// screen, choose() is asked again once the surveyor has signed in, and what
// it names then opens. choose() giving none opens nothing.
QCoro::Task<> openChosenRoute(QWidget* context, std::function<std::optional<ChosenRoute>()> choose);

// The same for a controller's own record of a route (members route and
// argument), as std::optional.
template <typename Choose>
QCoro::Task<> openChosenRouteOf(QWidget* context, Choose choose) {
  return openChosenRoute(context, [choose]() -> std::optional<ChosenRoute> {
    const auto chosen = choose();
    if (!chosen) return std::nullopt;
    return ChosenRoute{chosen->route, chosen->argument};
  });
}

}  // namespace tw
