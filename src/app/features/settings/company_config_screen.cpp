/*
 * Builds the company details form and keeps it in step with its controller. Typed text goes to the
 * controller on each change, and its changed signal brings render() to set visibility, button
 * states and the preview. Loaded texts come the other way, once, through profileLoaded and
 * fillFields(). Logo bytes are decoded on a worker thread, and a generation number decides whether
 * a finished picture is still wanted. Loading, choosing and saving run as coroutines started from
 * the constructor or a click.
 */
#include "features/settings/company_config_screen.h"

#include "core/async/tasks.h"
#include "core/images/image_decoding.h"
#include "features/settings/company_config_controller.h"
#include "shared/widgets/load_state_pages.h"
#include "shared/widgets/progress_circle.h"
#include "shell/cards.h"
#include "shell/icons.h"
#include "shell/leave_guard.h"
#include "shell/notice_area.h"
#include "shell/route.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <qcoro/qcorofuture.h>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace tw {
namespace {

// The largest picture the preview strip keeps (it shows it at most 96 px
// high; twice that stays sharp on high-density screens).
const QSize kPreviewDecodeBox(1280, 192);

// The logo preview strip: a thin rounded outline with the image at its left,
// scaled to fit.
class LogoPreview final : public QWidget {
 public:
  explicit LogoPreview(QWidget* parent = nullptr) : QWidget(parent) {
    setObjectName(QStringLiteral("logoPreviewWidget"));
    setFixedHeight(96);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  // A null image with undecodable false draws an empty strip (decoding).
  void setImage(QImage image, bool undecodable = false) {
    image_ = std::move(image);
    undecodable_ = undecodable;
    update();
  }
  const QImage& image() const { return image_; }

 protected:
  // Draws the picture or the broken-image icon inside a rounded clip, then the outline on top.
  // With neither, only the outline shows.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A 1 px pen is centred on its path, so moving the path in by half a pixel puts the line fully
    // on the edge pixels and inside the widget.
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath clip;
    clip.addRoundedRect(outline, 8, 8);
    painter.setClipPath(clip);
    const QRect inner = rect().adjusted(8, 8, -8, -8);
    if (!image_.isNull()) {
      QSize size = image_.size();
      size.scale(inner.size(), Qt::KeepAspectRatio);
      // Fits the picture into the inner area but does not enlarge it. The strip is 96 high, so
      // inner is 80: in a 600 px wide area a 400 x 200 picture becomes 160 x 80, while a 40 x 20
      // one would also grow to 160 x 80 and is put back to 40 x 20, drawn at y = 8 + (80 - 20) / 2
      // = 38.
      if (size.width() > image_.width() && size.height() > image_.height()) size = image_.size();
      painter.drawImage(QRect(QPoint(inner.left(), inner.top() + (inner.height() - size.height()) / 2), size), image_);
    } else if (undecodable_) {
      painter.drawPixmap(inner.left(), inner.top() + (inner.height() - 32) / 2,
                         Icons::pixmap(QStringLiteral("broken_image"), 32, colors().onSurfaceVariant));
    }
    // The clip follows the middle of the outline and would cut off the outer half of its stroke.
    painter.setClipping(false);
    painter.setPen(QPen(colors().outlineVariant, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(outline, 8, 8);
  }

 private:
  QImage image_;
  bool undecodable_ = false;
};

QLabel* fieldLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  setTextStyle(label, TextStyle::Label);
  setTextColor(label, colors().onSurfaceVariant);
  return label;
}

QLineEdit* lineField(const QString& objectName, Qt::InputMethodHints hints, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(objectName);
  edit->setInputMethodHints(hints);
  edit->setMinimumHeight(40);
  return edit;
}

// The worker gets its own hold on the bytes and knows nothing of the screen, so closing the screen
// during decoding leaves it nothing dangling. An empty result means the bytes could not be
// decoded.
QCoro::Task<std::optional<QImage>> decodePreview(QByteArray bytes) {
  auto decode = [bytes = std::move(bytes)]() { return decodeImageToFit(bytes, kPreviewDecodeBox); };
  QFuture<std::optional<QImage>> decoding = QtConcurrent::run(decode);
  co_return co_await decoding;
}

}  // namespace

// Builds everything first, connects second and starts loading last, so the signals of load() find
// their receivers and finished widgets. The loading page is added before the form, which gives
// them the indexes 0 and 1 that render() uses.
CompanyConfigScreen::CompanyConfigScreen(CompanyConfigService* service, QWidget* parent)
    : QWidget(parent), controller_(new CompanyConfigController(service, this)) {
  setObjectName(QStringLiteral("companyConfigScreen"));
  frame_ = ScreenFrame::fill(this, QStringLiteral("Company Details"));
  // The guard asks the controller at the time of leaving, so edits made after this point count.
  guard_ = new LeaveGuard(
      this, frame_, [this]() { return controller_->hasUnsavedEdits(); }, discardChangesQuestion());

  pages_ = new QStackedWidget;
  pages_->setObjectName(QStringLiteral("companyPagesStackedWidget"));
  pages_->addWidget(makeLoadingPage());

  const ScrollColumn body =
      makeScrollColumn(QStringLiteral("company"), {16, 8, 16, 24}, 6, QStringLiteral("companyFormWidget"));
  QWidget* form = body.column;
  QVBoxLayout* layout = body.layout;

  // The logo card.
  QFrame* logoCard = makeCard(QStringLiteral("logoCardFrame"), form);
  auto* logoLayout = new QVBoxLayout(logoCard);
  logoLayout->setContentsMargins(16, 16, 16, 16);
  logoLayout->setSpacing(8);
  auto* logoHeading = new QLabel(QStringLiteral("Logo"), logoCard);
  logoHeading->setObjectName(QStringLiteral("logoHeadingLabel"));
  setTextStyle(logoHeading, TextStyle::Title);
  auto* logoNote = new QLabel(QStringLiteral("Shown at the top of exported reports."), logoCard);
  logoNote->setObjectName(QStringLiteral("logoNoteLabel"));
  setTextStyle(logoNote, TextStyle::Small);
  setTextColor(logoNote, colors().onSurfaceVariant);
  preview_ = new LogoPreview(logoCard);
  auto* logoButtons = new QHBoxLayout;
  logoButtons->setSpacing(8);
  chooseLogo_ =
      new QPushButton(Icons::icon(QStringLiteral("image"), colors().primary), QStringLiteral("Choose logo"), logoCard);
  chooseLogo_->setObjectName(QStringLiteral("chooseLogoButton"));
  setButtonStyle(chooseLogo_, ButtonStyle::Outlined);
  removeLogo_ = new QPushButton(QStringLiteral("Remove"), logoCard);
  removeLogo_->setObjectName(QStringLiteral("removeLogoButton"));
  setButtonStyle(removeLogo_, ButtonStyle::Text);
  logoButtons->addWidget(chooseLogo_);
  logoButtons->addWidget(removeLogo_);
  logoButtons->addStretch(1);
  logoLayout->addWidget(logoHeading);
  logoLayout->addWidget(logoNote);
  logoLayout->addWidget(preview_);
  logoLayout->addLayout(logoButtons);
  layout->addWidget(logoCard);
  layout->addSpacing(12);

  name_ = lineField(QStringLiteral("companyNameLineEdit"), Qt::ImhNone, form);
  address_ = new QPlainTextEdit(form);
  address_->setObjectName(QStringLiteral("addressPlainTextEdit"));
  // Tab moves on to the phone field instead of typing a tab into the address.
  address_->setTabChangesFocus(true);
  {
    // Room for four lines; longer addresses scroll.
    address_->ensurePolished();
    const QFontMetrics metrics(address_->font());
    // Four lines plus the document margin and the frame on both sides and 4 px to spare: with a
    // line spacing of 20, a margin of 4 and a frame of 1 that is 80 + 8 + 2 + 4 = 94.
    address_->setFixedHeight(metrics.lineSpacing() * 4 + 2 * static_cast<int>(address_->document()->documentMargin()) +
                             2 * address_->frameWidth() + 4);
  }
  phone_ = lineField(QStringLiteral("phoneLineEdit"), Qt::ImhDialableCharactersOnly, form);
  email_ = lineField(QStringLiteral("emailLineEdit"), Qt::ImhEmailCharactersOnly, form);
  website_ = lineField(QStringLiteral("websiteLineEdit"), Qt::ImhUrlCharactersOnly, form);
  const std::pair<QString, QWidget*> fields[] = {{QStringLiteral("Company name"), name_},
                                                 {QStringLiteral("Address"), address_},
                                                 {QStringLiteral("Phone"), phone_},
                                                 {QStringLiteral("Email"), email_},
                                                 {QStringLiteral("Website"), website_}};
  for (const auto& [label, field] : fields) {
    layout->addWidget(fieldLabel(label, form));
    layout->addWidget(field);
    layout->addSpacing(8);
  }

  // Save is pinned under the scrolling form, so it is in reach at any window
  // height.
  save_ = new QPushButton(QStringLiteral("Save"));
  save_->setObjectName(QStringLiteral("saveButton"));
  setButtonStyle(save_, ButtonStyle::Filled);
  // 48 px high: the kit's padding (9 px above and below) around 30 px.
  save_->setStyleSheet(QStringLiteral("QPushButton { min-height: 30px; }"));
  save_->setFixedHeight(48);
  // A layout on the button itself centres the circle over it; render() blanks the text while the
  // circle shows, so the two do not overlap.
  auto* saveLayout = new QHBoxLayout(save_);
  saveLayout->setContentsMargins(0, 0, 0, 0);
  saveCircle_ = new ProgressCircle(20, save_);
  saveCircle_->setObjectName(QStringLiteral("saveProgressCircle"));
  saveCircle_->hide();
  saveLayout->addWidget(saveCircle_, 0, Qt::AlignCenter);
  layout->addStretch(1);
  // The scroll area spans the window (its scroll bar at the edge); the form
  // inside stays a centred column.
  form->setMaximumWidth(640);
  body.scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  pages_->addWidget(body.scroll);
  frame_->setBody(pages_, BodyWidth::Full);
  frame_->pinAction(save_);

  // Binds a line field to its slot in the controller. Text set by code is reported as well, which
  // is harmless because setFieldText() ignores an equal text.
  auto bindLine = [this](QLineEdit* edit, CompanyConfigController::Field field) {
    connect(edit, &QLineEdit::textChanged, this,
            [this, field](const QString& text) { controller_->setFieldText(field, text); });
  };
  bindLine(name_, CompanyConfigController::CompanyName);
  bindLine(phone_, CompanyConfigController::Phone);
  bindLine(email_, CompanyConfigController::Email);
  bindLine(website_, CompanyConfigController::Website);
  // This signal carries no text, unlike that of the line fields, so the whole address is read
  // back.
  connect(address_, &QPlainTextEdit::textChanged, this,
          [this]() { controller_->setFieldText(CompanyConfigController::Address, address_->toPlainText()); });
  connect(chooseLogo_, &QPushButton::clicked, this, [this]() { runAndForget(controller_->chooseLogo()); });
  connect(removeLogo_, &QPushButton::clicked, controller_, &CompanyConfigController::removeLogo);
  connect(save_, &QPushButton::clicked, this, [this]() { runAndForget(save()); });
  connect(controller_, &CompanyConfigController::profileLoaded, this, &CompanyConfigScreen::fillFields);
  connect(controller_, &CompanyConfigController::changed, this, &CompanyConfigScreen::render);

  // Shows the loading page at once, as the controller starts out loading.
  render();
  runAndForget(controller_->load());
}

void CompanyConfigScreen::fillFields() {
  name_->setText(controller_->fieldText(CompanyConfigController::CompanyName));
  address_->setPlainText(controller_->fieldText(CompanyConfigController::Address));
  phone_->setText(controller_->fieldText(CompanyConfigController::Phone));
  email_->setText(controller_->fieldText(CompanyConfigController::Email));
  website_->setText(controller_->fieldText(CompanyConfigController::Website));
}

// Sets everything that depends on the controller's state, so it may run at any time and any number
// of times. It does not touch the field texts: writing them here would disturb the cursor while
// the user types.
void CompanyConfigScreen::render() {
  pages_->setCurrentIndex(controller_->isLoading() ? 0 : 1);
  frame_->actionBar()->setVisible(!controller_->isLoading());
  const bool hasPreview = controller_->previewBytes().has_value();
  const bool saving = controller_->isSaving();
  // Follows the bytes, not the decoded picture, so the strip already takes its place during
  // decoding and stays for a file that cannot be decoded.
  preview_->setVisible(hasPreview);
  updatePreview();
  chooseLogo_->setText(hasPreview ? QStringLiteral("Replace") : QStringLiteral("Choose logo"));
  removeLogo_->setVisible(hasPreview);
  chooseLogo_->setEnabled(!saving);
  removeLogo_->setEnabled(!saving);
  // Off while loading, while saving and without edits, so a save cannot be started twice from
  // here.
  save_->setEnabled(controller_->canSave());
  save_->setText(saving ? QString() : QStringLiteral("Save"));
  saveCircle_->setVisible(saving);
}

void CompanyConfigScreen::updatePreview() {
  const std::optional<QByteArray>& bytes = controller_->previewBytes();
  // render() runs on each keystroke; unchanged bytes stop here, so the picture is neither decoded
  // again nor made to flicker.
  if (bytes == shownPreview_) return;
  shownPreview_ = bytes;
  static_cast<LogoPreview*>(preview_)->setImage({});
  // Counted up even when the logo was removed, so a decode still running cannot bring the old
  // picture back. If A starts as 1 and B as 2, A finishing last finds 1 against 2 and is dropped.
  ++previewGeneration_;
  if (bytes) runAndForget(showPreview(*bytes, previewGeneration_));
}

QCoro::Task<> CompanyConfigScreen::showPreview(QByteArray bytes, int generation) {
  QPointer<CompanyConfigScreen> self(this);
  // Decoded off the interface thread, with the allocation limit and the
  // image's orientation applied; only the newest choice is shown.
  std::optional<QImage> image = co_await decodePreview(std::move(bytes));
  if (!self || generation != previewGeneration_) co_return;
  // A failed decode gives a null image with the undecodable mark, which draws the broken-image
  // icon instead of the empty strip.
  static_cast<LogoPreview*>(preview_)->setImage(image.value_or(QImage()), !image.has_value());
}

// Waits for the controller to store the edits and then reports the outcome in a notice. The edits
// stay in the form after a failure, so the user can try again.
QCoro::Task<> CompanyConfigScreen::save() {
  QPointer<CompanyConfigScreen> self(this);
  CompanyConfigController* controller = controller_;
  const bool saved = co_await controller->save();
  if (!self) co_return;
  const Route* route = Route::of(this);
  // The notice is left out when the user has moved to another screen in the meantime; the save
  // itself has run its course.
  if (!route || !route->isActive()) co_return;
  QString notice = QStringLiteral("Company details saved");
  if (!saved) {
    // The two known causes get their own text, since retrying with the same unreadable picture
    // would fail again; other failures suggest another try.
    if (controller_->lastSaveFailedOnLogo()) {
      notice = QStringLiteral("The logo image could not be read. Please choose another picture.");
    } else if (controller_->lastSaveFailedForSpace()) {
      notice = QStringLiteral("Could not save company details: the disk is full.");
    } else {
      notice = QStringLiteral("Could not save company details. Please try again.");
    }
  }
  showNotice(this, notice);
}

// Leaves the decision to the guard, which was given the controller's check for unsaved edits and
// the discard question.
QCoro::Task<> CompanyConfigScreen::requestLeave() { return guard_->requestLeave(); }

}  // namespace tw
