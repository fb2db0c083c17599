#pragma once
// One entry of a stowage list (a job, a hold, a grade): a title, a muted
// subtitle (both plain text), an optional leading mark and trailing controls
// (icon buttons or a chevron). Clicking it, or Enter or Space while it has
// focus, emits clicked().

#include "shared/jobs/widgets/job_list_tile.h"

#include <QString>

class QHBoxLayout;
class QLabel;

namespace tw {

class StowListTile : public JobListTileBase {
  Q_OBJECT
 public:
  StowListTile(const QString& title, const QString& subtitle, QWidget* parent = nullptr);

  // Puts a mark before the texts (a colour disc).
  void setLeading(QWidget* widget);
  // Appends a control at the right end of the row.
  void addTrailing(QWidget* widget);
  // Appends the forward chevron.
  void addChevron() { JobListTileBase::addChevron(); }

  ElidedTextLabel* titleLabel() const { return title_; }
  ElidedTextLabel* subtitleLabel() const { return subtitle_; }

 private:
  ElidedTextLabel* title_;
  ElidedTextLabel* subtitle_;
};

}  // namespace tw
