#pragma once
// What the job modules' job cards share: a widget standing as one button
// (the particulars card), and around completing a job the question with its
// "Complete" button, the completion, and the card closing (back to the
// module's home) or the failure's notice.

#include "shell/pressable_row.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace tw {

// Any widget acting as one button, with the pointing hand and focus.
class PressableHost : public PressableRow {
 public:
  explicit PressableHost(QWidget* child, QWidget* parent = nullptr);
};

// Asks title / text with a filled "Complete"; on yes runs complete, which
// gives the notice of a completion that was not stored. A failure is shown
// in place of any notice; else the card's route closes.
QCoro::Task<> confirmCompleteJob(QWidget* card, QString title, QString text,
                                 std::function<std::optional<QString>()> complete);

}  // namespace tw
