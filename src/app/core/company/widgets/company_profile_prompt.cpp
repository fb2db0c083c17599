#include "core/company/widgets/company_profile_prompt.h"

#include "core/company/company_config_service.h"
#include "features/settings/settings_routes.h"
#include "shell/confirm_dialog.h"
#include "shell/navigator.h"
#include "shell/route.h"

#include <QPointer>

namespace tw {
namespace {

// The screen still exists and its route is still open (a closed route's
// screen lingers until it is deleted, but belongs to no route any more).
bool stillShown(const QPointer<QWidget>& screen) {
  if (!screen) return false;
  const Route* route = Route::of(screen);
  return route && route->isActive();
}

}  // namespace

QCoro::Task<> offerCompanyProfileSetup(QWidget* context, CompanyConfigService* service) {
  QPointer<QWidget> screen(context);
  CompanyConfigService& store = service ? *service : CompanyConfigService::instance();
  const CompanyConfig profile = co_await store.load();
  if (!profile.isEmpty()) co_return;
  if (!stillShown(screen)) co_return;

  ConfirmRequest request;
  request.title = QStringLiteral("Company Profile");
  request.message = QStringLiteral(
      "Your company profile is not set up, so this report will export without your company name and logo.\n\n"
      "Set it up now? You can also do this later under Settings > Company Details.");
  request.confirmLabel = QStringLiteral("Set Up Now");
  request.cancelLabel = QStringLiteral("Skip");
  request.style = ConfirmStyle::Filled;
  QCoro::Task<bool> asked = confirm(screen, std::move(request));
  const bool setUp = co_await std::move(asked);
  if (!setUp || !stillShown(screen)) co_return;

  Navigator* navigator = Navigator::of(screen);
  if (!navigator) co_return;
  co_await navigator->pushNamed(routes::kSettingsCompany);
}

}  // namespace tw
