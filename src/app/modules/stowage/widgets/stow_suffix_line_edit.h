#pragma once
// A decimal text field with a short unit drawn inside at its right end
// ("mt", "m"); it reads numbers as every stowage field does
// (kStowNumberFormat) and has a NumberFieldCheck whose "Not a number" line
// the placing screen puts under it.

#include <QLineEdit>

namespace tw {

class StowSuffixLineEdit : public QLineEdit {
  Q_OBJECT
 public:
  StowSuffixLineEdit(const QString& suffix, const QString& text, QWidget* parent = nullptr);

  const QString& suffix() const { return suffix_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString suffix_;
};

}  // namespace tw
