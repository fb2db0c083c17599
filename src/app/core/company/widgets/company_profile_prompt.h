#pragma once
// Before a module builds a report: when no company profile is set up, offer
// to set one up now. The caller goes on with its export whatever the answer,
// using the profile stored by then.

#include <qcoro/qcorotask.h>
#include <QWidget>

namespace tw {

class CompanyConfigService;

// Loads the profile; when it is empty and the calling screen is still shown,
// asks "Company Profile" with "Skip" and "Set Up Now". "Set Up Now" opens
// "/settings/company" and completes once that screen has closed. service null:
// the program's store.
QCoro::Task<> offerCompanyProfileSetup(QWidget* context, CompanyConfigService* service = nullptr);

}  // namespace tw
