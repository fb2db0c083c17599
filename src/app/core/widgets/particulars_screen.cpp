/*
 * Shows a job's particulars and photo by redrawing from the controller's state, and starts the
 * controller's work from its buttons. The constructor builds all pages once; after that the
 * controller's changed signal leads to render(), which picks the page and fills in the photo, the
 * extract button and the row values. A row's index ties together its value label, its edit button
 * and the controller's field, so the order of rows must stay the same. Work that waits holds the
 * screen through a QPointer where it needs it afterwards, and photo decodes carry a generation
 * number so that a late one is dropped.
 */
#include "core/widgets/particulars_screen.h"

#include "core/async/tasks.h"
#include "core/database/write_failure.h"
#include "core/images/image_decoding.h"
#include "core/widgets/particulars_confirm_sheet.h"
#include "core/widgets/particulars_controller.h"
#include "core/widgets/particulars_field_editor.h"
#include "shared/widgets/load_error_panel.h"
#include "shared/widgets/progress_circle.h"
#include "shell/icons.h"
#include "shell/notice_area.h"
#include "shell/route.h"
#include "shell/route_observer.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <qcoro/qcorofuture.h>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace tw {
namespace {

// The values are indexes into the stacked widget, so they must keep the order in which the
// constructor adds the pages.
enum Page { kLoadingPage, kNotFoundPage, kContentPage };

// A press on a row (its name, its value or between them) gives the row's
// pencil the keyboard.
class RowClickFocus final : public QObject {
 public:
  // The pencil is also the filter's parent, so the filter is destroyed with it and the stored
  // pointer does not outlive its target.
  explicit RowClickFocus(QWidget* pencil) : QObject(pencil), pencil_(pencil) {}

 protected:
  // Returning false lets the press go on to its widget, so selecting a value's text with the mouse
  // still works.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) pencil_->setFocus(Qt::MouseFocusReason);
    return false;
  }

 private:
  QWidget* pencil_;
};

constexpr int kPhotoHeight = 240;
constexpr int kEmptyPhotoHeight = 180;
constexpr int kCornerRadius = 12;
constexpr int kLabelColumnWidth = 128;
// The most lines a value takes in its row.
constexpr int kValueLines = 4;
// The preview is decoded no larger than this; the column is at most 640
// wide, so this stays sharp on a dense screen.
const QSize kPreviewDecodeBox(1600, 1600);

// The page is made without a parent and takes over the child through its layout; adding the page
// to the stacked widget then gives it an owner.
QWidget* centred(QWidget* child, const QString& objectName) {
  auto* page = new QWidget;
  page->setObjectName(objectName);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(child, 0, Qt::AlignCenter);
  return page;
}

// A function rather than a constant, so the theme's colour is read at each call.
QColor tint() { return colors().surfaceContainerHighest; }

// Decodes on a thread pool thread, so a large file does not block the interface, and resumes the
// waiting coroutine with the image. The path is moved into the task, which therefore depends on
// nothing of the caller's. An empty optional is what showPhoto() turns into the broken state.
QCoro::Task<std::optional<QImage>> decodePreview(QString path) {
  auto decode = [path = std::move(path)]() { return decodeImageFileToFit(path, kPreviewDecodeBox); };
  QFuture<std::optional<QImage>> decoding = QtConcurrent::run(decode);
  co_return co_await decoding;
}

}  // namespace

ParticularsPhotoView::ParticularsPhotoView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("particularsPhotoView"));
  setFixedHeight(kPhotoHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The old image is dropped along with the state, so the previous photo is not shown while a new
// one is decoded; only the tinted box is painted.
void ParticularsPhotoView::setLoading() {
  state_ = State::Loading;
  image_ = QImage();
  update();
}

void ParticularsPhotoView::setImage(const QImage& image) {
  state_ = State::Image;
  image_ = image;
  update();
}

void ParticularsPhotoView::setBroken() {
  state_ = State::Broken;
  image_ = QImage();
  update();
}

void ParticularsPhotoView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
  painter.setClipPath(clip);
  // The tint goes down first: it is the whole picture while loading, the ground behind the broken
  // icon, and what shows through a transparent image.
  painter.fillRect(rect(), tint());
  if (state_ == State::Image && !image_.isNull()) {
    // Cropped to fill: scaled to cover the box, centred.
    const QSize covering = image_.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
    // The offsets turn negative where the image overhangs, and the clip cuts that part off. For a
    // 1600 x 1200 image in a 640 x 240 box, covering is 640 x 480 and the target starts at (0,
    // -120), so 120 pixels are lost at the top and at the bottom.
    const QRect target(QPoint((width() - covering.width()) / 2, (height() - covering.height()) / 2), covering);
    painter.drawImage(target, image_);
  } else if (state_ == State::Broken) {
    const QPixmap icon = Icons::pixmap(QStringLiteral("broken_image"), 48, colors().onSurfaceVariant);
    painter.drawPixmap((width() - 48) / 2, (height() - 48) / 2, icon);
  }
}

ParticularsScreen::ParticularsScreen(const QVariant& arguments, QWidget* parent)
    : ParticularsScreen(new ParticularsController(arguments), parent) {}

ParticularsScreen::ParticularsScreen(ParticularsController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  // The screen takes ownership here, for a controller passed in as well as for one made by the
  // other constructor, so it must be on the heap and must not be deleted elsewhere.
  controller_->setParent(this);
  setObjectName(QStringLiteral("particularsScreen"));
  frame_ = ScreenFrame::fill(this, QStringLiteral("Ship's Particulars"));

  pages_ = new QStackedWidget;
  pages_->setObjectName(QStringLiteral("particularsPagesStackedWidget"));
  auto* circle = new ProgressCircle(36);
  circle->setObjectName(QStringLiteral("loadingProgressCircle"));
  pages_->addWidget(centred(circle, QStringLiteral("loadingPageWidget")));
  auto* notFound = new QLabel(QString::fromUtf8(ParticularsController::kNotFoundText));
  notFound->setObjectName(QStringLiteral("notFoundLabel"));
  notFound->setAlignment(Qt::AlignCenter);
  setTextStyle(notFound, TextStyle::Body);
  setTextColor(notFound, colors().onSurface);
  pages_->addWidget(centred(notFound, QStringLiteral("notFoundPageWidget")));

  const ScrollColumn body = makeScrollColumn(QStringLiteral("particulars"), {16, 16, 16, 24}, 0);
  QVBoxLayout* column = body.layout;

  // The photo section: the photo and "Replace Photo", or the empty box and
  // "Add Photo".
  // Two parts of which one shows (a stack would hold the taller one's height).
  auto* withPhoto = new QWidget;
  withPhoto->setObjectName(QStringLiteral("photoPageWidget"));
  auto* withPhotoLayout = new QVBoxLayout(withPhoto);
  withPhotoLayout->setContentsMargins(0, 0, 0, 0);
  withPhotoLayout->setSpacing(12);
  photoView_ = new ParticularsPhotoView(withPhoto);
  withPhotoLayout->addWidget(photoView_);
  replaceButton_ = new QPushButton(QStringLiteral("Replace Photo"), withPhoto);
  replaceButton_->setObjectName(QStringLiteral("replacePhotoButton"));
  replaceButton_->setIcon(Icons::icon(QStringLiteral("cameraswitch"), colors().primary));
  replaceButton_->setMinimumHeight(44);
  setButtonStyle(replaceButton_, ButtonStyle::Outlined);
  withPhotoLayout->addWidget(replaceButton_);
  column->addWidget(withPhoto);
  withPhoto_ = withPhoto;

  auto* noPhoto = new QWidget;
  noPhoto->setObjectName(QStringLiteral("noPhotoPageWidget"));
  auto* noPhotoLayout = new QVBoxLayout(noPhoto);
  noPhotoLayout->setContentsMargins(0, 0, 0, 0);
  noPhotoLayout->setSpacing(12);
  auto* emptyBox = new QFrame(noPhoto);
  emptyBox->setObjectName(QStringLiteral("emptyPhotoFrame"));
  emptyBox->setFixedHeight(kEmptyPhotoHeight);
  // The selector names this one frame because QLabel is itself a QFrame: a plain QFrame rule would
  // also give the icon and text labels inside the background and the rounded corners.
  emptyBox->setStyleSheet(QStringLiteral("QFrame#emptyPhotoFrame { background: %1; border-radius: %2px; }")
                              .arg(tint().name())
                              .arg(kCornerRadius));
  auto* emptyLayout = new QVBoxLayout(emptyBox);
  emptyLayout->setSpacing(8);
  emptyLayout->addStretch(1);
  auto* badge = new QLabel(emptyBox);
  badge->setObjectName(QStringLiteral("badgeIconLabel"));
  badge->setPixmap(Icons::pixmap(QStringLiteral("badge"), 48, colors().onSurfaceVariant));
  emptyLayout->addWidget(badge, 0, Qt::AlignHCenter);
  auto* emptyText = new QLabel(QStringLiteral("No particulars photo yet"), emptyBox);
  emptyText->setObjectName(QStringLiteral("noPhotoLabel"));
  setTextStyle(emptyText, TextStyle::Body);
  setTextColor(emptyText, colors().onSurfaceVariant);
  emptyLayout->addWidget(emptyText, 0, Qt::AlignHCenter);
  emptyLayout->addStretch(1);
  noPhotoLayout->addWidget(emptyBox);
  addButton_ = new QPushButton(QStringLiteral("Add Photo"), noPhoto);
  addButton_->setObjectName(QStringLiteral("addPhotoButton"));
  addButton_->setIcon(Icons::icon(QStringLiteral("add_a_photo"), colors().onPrimary));
  addButton_->setMinimumHeight(44);
  setButtonStyle(addButton_, ButtonStyle::Filled);
  noPhotoLayout->addWidget(addButton_);
  column->addWidget(noPhoto);
  noPhoto_ = noPhoto;
  column->addSpacing(12);

  // The extract button; while a request runs a small ring stands where its
  // icon was.
  extractButton_ = new QPushButton(QStringLiteral("Extract Particulars"));
  extractButton_->setObjectName(QStringLiteral("extractButton"));
  extractButton_->setMinimumHeight(44);
  setButtonStyle(extractButton_, ButtonStyle::Filled);
  // The button paints its own text and icon; this layout only places the ring on top of them.
  auto* extractLayout = new QHBoxLayout(extractButton_);
  extractLayout->setContentsMargins(0, 0, 0, 0);
  extractProgress_ = new ProgressCircle(18, extractButton_);
  extractProgress_->setObjectName(QStringLiteral("extractProgressCircle"));
  extractProgress_->setColor(colors().onSurfaceVariant);
  extractProgress_->hide();
  // The ring sits just left of the centred text: a spacer as wide as the
  // text and the gaps on each side keeps ring and spacer centred together.
  extractLayout->addStretch(1);
  extractLayout->addWidget(extractProgress_, 0, Qt::AlignVCenter);
  // Measured on the busy text, the only one the ring is shown with. If it is 100 wide, the spacer
  // is 100 + 16 + 18 = 134, and with the ring the group is 152. Centred, the ring covers 76 to 58
  // left of the middle and the text begins at 50, which leaves the gap of 8.
  const int textWidth = extractButton_->fontMetrics().horizontalAdvance(QStringLiteral("Reading photo…"));
  extractLayout->addSpacing(textWidth + 2 * 8 + 18);
  extractLayout->addStretch(1);
  column->addWidget(extractButton_);
  column->addSpacing(16);

  // The sixteen rows.
  const QList<ParticularsController::Row> rows = controller_->rows();
  // The index is the row's identity from here on: it finds the value label in render() and the
  // field in editRow() and storeField(). Labels are therefore appended in the order of rows().
  for (int i = 0; i < rows.size(); ++i) {
    const ParticularsController::Row& row = rows[i];
    auto* rowWidget = new QWidget;
    rowWidget->setObjectName(row.key + QStringLiteral("RowWidget"));
    auto* line = new QHBoxLayout(rowWidget);
    line->setContentsMargins(0, 6, 0, 6);
    line->setSpacing(8);
    auto* label = new QLabel(row.label, rowWidget);
    label->setObjectName(row.key + QStringLiteral("NameLabel"));
    label->setFixedWidth(kLabelColumnWidth);
    label->setWordWrap(true);
    setTextStyle(label, TextStyle::Small);
    setTextColor(label, colors().onSurfaceVariant);
    // A value of any length (an extraction can bring thousands of characters)
    // wraps anywhere and is cut with "…" after a few lines, so the pencil and
    // the rows below stay on screen; the editor shows it whole.
    auto* value = new ElidedTextLabel(QString(), kValueLines, rowWidget);
    value->setObjectName(row.key + QStringLiteral("ValueLabel"));
    value->setTextFormat(Qt::PlainText);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextStyle(value, TextStyle::Body);
    setTextColor(value, colors().onSurface);
    QToolButton* edit = makeIconButton(QStringLiteral("edit"), QStringLiteral("Edit ") + row.label,
                                       row.key + QStringLiteral("EditButton"), rowWidget);
    line->addWidget(label, 0, Qt::AlignVCenter);
    line->addWidget(value, 1, Qt::AlignVCenter);
    line->addWidget(edit, 0, Qt::AlignVCenter);
    // The row is the field and its pencil the control that edits it: the
    // label names it (the page opens on the first row's pencil), and a click
    // anywhere on the row gives the pencil the keyboard, so Enter edits that
    // row (the value stays selectable by the mouse).
    label->setBuddy(edit);
    // With a focus policy of its own the value could take the keyboard on a click, in competition
    // with the pencil.
    value->setFocusPolicy(Qt::NoFocus);
    auto* clickFocus = new RowClickFocus(edit);
    // Qt delivers a press to the child under the mouse first, and a child that accepts it keeps it
    // from the row, so the filter sits on all three. The casts give the list a single element
    // type.
    for (QWidget* part : {static_cast<QWidget*>(rowWidget), static_cast<QWidget*>(label), static_cast<QWidget*>(value)})
      part->installEventFilter(clickFocus);
    column->addWidget(rowWidget);
    valueLabels_.append(value);
    // The index is captured by value, since the loop variable is gone by the time of a click.
    connect(edit, &QToolButton::clicked, this, [this, i]() { runAndForget(editRow(i)); });
  }
  column->addStretch(1);
  pages_->addWidget(body.scroll);
  frame_->setBody(pages_);

  connect(replaceButton_, &QPushButton::clicked, this, [this]() { runAndForget(acquirePhoto()); });
  connect(addButton_, &QPushButton::clicked, this, [this]() { runAndForget(acquirePhoto()); });
  connect(extractButton_, &QPushButton::clicked, this, [this]() { runAndForget(extract()); });

  // Loading starts from the pushed signal and not from the constructor. The render() at the end
  // shows the controller's state until then, so the screen has a proper page before the first
  // changed signal.
  auto* aware = new RouteAwareness(this);
  connect(aware, &RouteAwareness::pushed, this, [this]() { runAndForget(controller_->load()); });
  connect(controller_, &ParticularsController::changed, this, &ParticularsScreen::render);
  connect(controller_, &ParticularsController::notice, this, [this](const QString& text) { showNotice(this, text); });
  render();
}

// Can be called at any time and as often as needed, because it derives everything from the
// controller. While loading or not found it returns early and leaves the content page as it was;
// the content page is brought forward last, once it is filled.
void ParticularsScreen::render() {
  const ParticularsController& c = *controller_;
  if (c.isLoading()) {
    pages_->setCurrentIndex(kLoadingPage);
    return;
  }
  if (!c.isFound()) {
    pages_->setCurrentIndex(kNotFoundPage);
    return;
  }
  // One part is hidden before the other is shown, so the two are not both visible in the column.
  if (c.photoPath()) {
    noPhoto_->hide();
    withPhoto_->show();
    showPhoto(*c.photoPath());
  } else {
    withPhoto_->hide();
    noPhoto_->show();
    // Forgetting the path makes the same photo decode afresh if it comes back, and raising the
    // generation discards a decode still under way for the photo that is gone.
    shownPath_.clear();
    ++decodeGeneration_;
  }

  const bool extracting = c.isExtracting();
  extractButton_->setText(extracting ? QStringLiteral("Reading photo…") : QStringLiteral("Extract Particulars"));
  extractButton_->setIcon(extracting ? QIcon() : Icons::icon(QStringLiteral("document_scanner"), colors().onPrimary));
  // The controller decides when an extraction may start; the button only mirrors its answer.
  extractButton_->setEnabled(c.canExtract());
  extractProgress_->setVisible(extracting);

  const QList<ParticularsController::Row> rows = c.rows();
  // Bounded by both lists, so a row without a label, or a label without a row, is passed over.
  for (int i = 0; i < rows.size() && i < valueLabels_.size(); ++i) valueLabels_[i]->setFullText(rows[i].valueText);
  pages_->setCurrentIndex(kContentPage);
}

// Starts decoding a new path and returns at once; the view changes again when the decode ends. If
// A starts as generation 1 and B follows as generation 2, A's result finds 1 != 2 and is dropped,
// even when it arrives after B's.
void ParticularsScreen::showPhoto(const QString& path) {
  // render() comes here on each change, so without this test an unrelated change would put the
  // photo back to loading and decode it again.
  if (path == shownPath_) return;
  shownPath_ = path;
  const int generation = ++decodeGeneration_;
  photoView_->setLoading();
  QPointer<ParticularsScreen> self(this);
  // The coroutine takes its data as parameters, not captures: parameters are copied into the
  // coroutine's frame, while captures live in the lambda object, which is gone after this
  // statement although the decode is still running.
  runAndForget([](QPointer<ParticularsScreen> screen, QString file, int wanted) -> QCoro::Task<> {
    const std::optional<QImage> image = co_await decodePreview(file);
    // The screen is tested first, since its generation can only be read while it exists.
    if (!screen || screen->decodeGeneration_ != wanted) co_return;
    if (image) {
      screen->photoView_->setImage(*image);
    } else {
      screen->photoView_->setBroken();
    }
  }(self, path, generation));
}

// Opens the editor for one row and reloads after a save. The write itself happens inside the
// sheet, through the store function, so the result is used here only to tell a save from a cancel.
QCoro::Task<> ParticularsScreen::editRow(int row) {
  const QList<ParticularsController::Row> rows = controller_->rows();
  if (row < 0 || row >= rows.size()) co_return;
  const ParticularsController::Row shown = rows[row];
  QPointer<ParticularsScreen> self(this);
  // Save writes while the sheet is open, so a failed write keeps it open.
  QPointer<ParticularsController> owner(controller_);
  // Holds the controller through a QPointer, as the sheet may outlast it. In that case the user
  // gets a failure sentence and the sheet stays open, rather than closing as if the value were
  // stored. An empty edited.value is passed on as it is.
  ParticularsFieldStore store = [owner, row](const ParticularsFieldEditResult& edited) -> std::optional<QString> {
    if (!owner) return userMessageForWriteFailure(nullptr);
    return owner->storeField(row, edited.value);
  };
  const std::optional<ParticularsFieldEditResult> result = co_await showParticularsFieldEditor(
      this, shown.label, shown.kind, shown.editText, std::move(store), particularsPlausibleRange(shown.key));
  // Without a save there is nothing new to load, and without the screen its controller_ member
  // must not be read.
  if (!result || !self) co_return;
  // The edited text is not put into the label here: labels are written in render() alone, so they
  // show what the controller holds.
  ParticularsController* controller = controller_;
  co_await controller->load();
}

// Serves both "Add Photo" and "Replace Photo"; the screen is passed along for the controller's use
// during the acquisition.
QCoro::Task<> ParticularsScreen::acquirePhoto() {
  ParticularsController* controller = controller_;
  co_await controller->acquirePhoto(this);
}

// Hands the controller a way to ask for confirmation, so that the controller runs the extraction
// and the screen supplies the sheet. The callback is called at a time of the controller's
// choosing, which is why it holds a QPointer and not this.
QCoro::Task<> ParticularsScreen::extract() {
  ParticularsController* controller = controller_;
  QPointer<ParticularsScreen> self(this);
  ParticularsController::ConfirmAsker ask =
      [self](ParticularsController::ConfirmRequest request) -> QCoro::Task<std::optional<ParticularsConfirmResult>> {
    // With the screen gone the answer is the same as for no confirmation. The callback is no
    // coroutine itself but returns a task, so the empty answer needs a small coroutine of its own;
    // that one has no captures that could be lost.
    if (!self) return []() -> QCoro::Task<std::optional<ParticularsConfirmResult>> { co_return std::nullopt; }();
    return showParticularsConfirmSheet(self, request.jobId, request.current, request.extraction, request.vesselName,
                                       std::move(request.store));
  };
  co_await controller->extract(std::move(ask));
}

}  // namespace tw
