#include "core/widgets/particulars_confirm_sheet.h"

#include "core/widgets/particulars_field_editor.h"
#include "shared/widgets/form_fields.h"
#include "shared/widgets/number_field.h"
#include "shell/kit_dialog.h"
#include "shell/theme.h"

#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tw {
namespace {

class ConfirmSheet : public BottomSheet {
 public:
  ConfirmSheet(long long jobId, std::optional<VesselDetails> current, const ParticularsExtraction& extraction,
               const std::optional<QString>& currentVesselName, ParticularsConfirmStore store)
      : jobId_(jobId),
        current_(std::move(current)),
        extraction_(extraction),
        offersVesselName_(particularsOffersVesselName(currentVesselName)),
        store_(std::move(store)) {
    setObjectName(QStringLiteral("particularsConfirmSheet"));
    auto* title = new QLabel(QStringLiteral("Confirm Particulars"), this);
    title->setObjectName(QStringLiteral("titleLabel"));
    setTextStyle(title, TextStyle::Title);
    setTextColor(title, colors().onSurface);
    auto* titleRow = new QVBoxLayout;
    titleRow->setContentsMargins(24, 0, 24, 12);
    titleRow->addWidget(title);
    body()->addLayout(titleRow);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("confirmScrollArea"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("confirmFieldsWidget"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(24, 0, 24, 8);
    column->setSpacing(0);

    const ParticularsConfirmTexts texts = particularsConfirmInitialTexts(current_, extraction);
    const QSet<QString> flagged = particularsConfirmFlags(extraction);
    for (const ParticularsConfirmField& field : particularsConfirmFields()) {
      if (field.key == QLatin1String("vesselName") && !offersVesselName_) continue;
      QLineEdit* edit = makeLineField(field.key + QStringLiteral("LineEdit"), list);
      edit->setAccessibleName(field.label);
      edit->setInputMethodHints(field.allCapitals ? Qt::ImhUppercaseOnly : Qt::ImhNone);
      QLabel* notANumber = attachParticularsNumberCheck(edit, field.kind, particularsPlausibleRange(field.key));
      edit->setText(texts.value(field.key));
      edit->setCursorPosition(0);
      column->addWidget(makeFieldLabel(field.label, edit, list));
      column->addSpacing(4);
      column->addWidget(edit);
      if (notANumber) {
        column->addWidget(notANumber);
        connect(edit, &QLineEdit::textChanged, this, &ConfirmSheet::clearRefusal);
      }
      if (flagged.contains(field.key)) {
        auto* helper = new QLabel(QStringLiteral("Check this value"), list);
        helper->setObjectName(field.key + QStringLiteral("HelperLabel"));
        setTextStyle(helper, TextStyle::Small);
        setTextColor(helper, colors().error);
        column->addSpacing(4);
        column->addWidget(helper);
      }
      column->addSpacing(12);
      edits_.insert(field.key, edit);
    }
    scroll_->setWidget(list);
    scroll_->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    list->installEventFilter(this);
    body()->addWidget(scroll_, 1);

    save_ = new QPushButton(QStringLiteral("Save"), this);
    QPushButton* save = save_;
    save->setObjectName(QStringLiteral("saveButton"));
    save->setFixedHeight(52);
    save->setAutoDefault(false);
    setButtonStyle(save, ButtonStyle::Filled);
    auto* saveRow = new QVBoxLayout;
    saveRow->setContentsMargins(24, 8, 24, 0);
    saveRow->setSpacing(8);
    // A failed save's sentence; the fields keep what was typed.
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("errorLabel"));
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    setTextStyle(error_, TextStyle::Body);
    setTextColor(error_, colors().error);
    error_->hide();
    saveRow->addWidget(error_);
    saveRow->addWidget(save);
    body()->addLayout(saveRow);
    connect(save, &QPushButton::clicked, this, [this]() { this->save(); });
  }

  QSize sizeHint() const override {
    // As tall as the whole list, so the sheet only scrolls when the window
    // is lower than that.
    QSize hint = BottomSheet::sizeHint();
    if (QWidget* list = scroll_->widget()) {
      hint.setHeight(hint.height() - scroll_->sizeHint().height() + list->sizeHint().height());
    }
    return hint;
  }

 protected:
  // A click on the sheet outside a field takes the focus from the field.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) {
      if (QWidget* focused = focusWidget()) focused->clearFocus();
    }
    return BottomSheet::eventFilter(watched, event);
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (QWidget* focused = focusWidget()) focused->clearFocus();
    BottomSheet::mousePressEvent(event);
  }

 private:
  // The sentence of a refused save goes once every number field is taken.
  void clearRefusal() {
    if (refusing_ && !firstRefusedNumberField(scroll_->widget())) {
      refusing_ = false;
      error_->hide();
    }
  }

  void save() {
    // A number field saying "Not a number" holds the save: nothing typed is
    // dropped, nor stored as empty in its place.
    if (QLineEdit* refused = firstRefusedNumberField(scroll_->widget())) {
      refusing_ = true;
      error_->setText(refuseNumberField(refused));
      error_->show();
      return;
    }
    refusing_ = false;
    ParticularsConfirmTexts texts;
    for (auto it = edits_.cbegin(); it != edits_.cend(); ++it) texts.insert(it.key(), it.value()->text());
    const ParticularsConfirmResult result =
        particularsConfirmResultFrom(jobId_, current_, extraction_, texts, offersVesselName_);
    if (store_) {
      if (const std::optional<QString> failure = store_(result)) {
        error_->setText(*failure);
        error_->show();
        return;
      }
    }
    finishWith(QVariant::fromValue(result));
  }

  long long jobId_;
  std::optional<VesselDetails> current_;
  ParticularsExtraction extraction_;
  bool offersVesselName_;
  ParticularsConfirmStore store_;
  QScrollArea* scroll_;
  QPushButton* save_;
  QLabel* error_;
  bool refusing_ = false;
  QHash<QString, QLineEdit*> edits_;
};

}  // namespace

QCoro::Task<std::optional<ParticularsConfirmResult>> showParticularsConfirmSheet(
    const QWidget* screen, long long jobId, std::optional<VesselDetails> current, ParticularsExtraction extraction,
    std::optional<QString> currentVesselName, ParticularsConfirmStore store) {
  DialogBuilder builder = [jobId, current, extraction, currentVesselName,
                           store = std::move(store)](const RouteContext&) {
    return new ConfirmSheet(jobId, current, extraction, currentVesselName, store);
  };
  const QVariant answer = co_await showSheet(screen, std::move(builder));
  if (answer.metaType() != QMetaType::fromType<ParticularsConfirmResult>()) co_return std::nullopt;
  // The result has no default value, so it is copied out of the variant.
  co_return *static_cast<const ParticularsConfirmResult*>(answer.constData());
}

}  // namespace tw
