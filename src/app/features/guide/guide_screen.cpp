#include "features/guide/guide_screen.h"

#include "shell/first_focus.h"
#include "shell/icons.h"
#include "shell/pressable_row.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tw {
namespace {

QLabel* wrappedLabel(const QString& text, const QString& objectName, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(objectName);
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setTextStyle(label, TextStyle::Body);
  return label;
}

}  // namespace

GuideSectionTile::GuideSectionTile(const GuideSection& section, bool expanded, QWidget* parent)
    : QWidget(parent), title_(section.title) {
  setObjectName(QStringLiteral("guideSectionTile"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // The header is the entry's control: a click, Enter or Space opens or
  // closes it, and the focus ring marks it.
  auto* header = new PressableRow(this);
  header->setFocusRingRadius(8);
  connect(header, &PressableRow::clicked, this, &GuideSectionTile::toggle);
  header_ = header;
  header_->setObjectName(QStringLiteral("sectionHeaderWidget"));
  header_->setCursor(Qt::PointingHandCursor);
  header_->setMinimumHeight(56);
  auto* headerRow = new QHBoxLayout(header_);
  headerRow->setContentsMargins(16, 8, 12, 8);
  headerRow->setSpacing(12);
  auto* title = new QLabel(section.title, header_);
  title->setObjectName(QStringLiteral("sectionTitleLabel"));
  title->setWordWrap(true);
  title->setTextFormat(Qt::PlainText);
  setTextStyle(title, TextStyle::Title);
  setTextColor(title, colors().onSurface);
  chevron_ = new QLabel(header_);
  chevron_->setObjectName(QStringLiteral("chevronLabel"));
  chevron_->setFixedSize(24, 24);
  headerRow->addWidget(title, 1);
  headerRow->addWidget(chevron_, 0, Qt::AlignVCenter);
  layout->addWidget(header_);

  details_ = new QWidget(this);
  details_->setObjectName(QStringLiteral("sectionDetailsWidget"));
  auto* body = new QVBoxLayout(details_);
  body->setContentsMargins(16, 0, 16, 16);
  body->setSpacing(0);
  QLabel* summary = wrappedLabel(section.summary, QStringLiteral("summaryLabel"), details_);
  setTextColor(summary, colors().onSurfaceVariant);
  body->addWidget(summary);

  int number = 1;
  for (const QString& step : section.steps) {
    body->addSpacing(8);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* numberLabel = new QLabel(QStringLiteral("%1.  ").arg(number++), details_);
    numberLabel->setObjectName(QStringLiteral("stepNumberLabel"));
    setTextStyle(numberLabel, TextStyle::Body);
    QFont semiBold = numberLabel->font();
    semiBold.setWeight(QFont::DemiBold);
    numberLabel->setFont(semiBold);
    numberLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QLabel* text = wrappedLabel(step, QStringLiteral("stepTextLabel"), details_);
    row->addWidget(numberLabel, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    body->addLayout(row);
  }

  if (section.tip) {
    body->addSpacing(12);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* bulb = new QLabel(details_);
    bulb->setObjectName(QStringLiteral("tipIconLabel"));
    bulb->setPixmap(Icons::pixmap(QStringLiteral("lightbulb_outline"), 18, colors().primary));
    bulb->setFixedSize(18, 18);
    QLabel* tip = wrappedLabel(*section.tip, QStringLiteral("tipLabel"), details_);
    QFont italic = tip->font();
    italic.setItalic(true);
    tip->setFont(italic);
    row->addWidget(bulb, 0, Qt::AlignTop);
    row->addWidget(tip, 1);
    body->addLayout(row);
  }
  layout->addWidget(details_);
  setExpanded(expanded);
}

void GuideSectionTile::setExpanded(bool expanded) {
  expanded_ = expanded;
  details_->setVisible(expanded);
  chevron_->setPixmap(Icons::pixmap(expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), 24,
                                    colors().onSurfaceVariant));
}

GuideScreen::GuideScreen(ModuleGuide guide, QWidget* parent) : QWidget(parent), guide_(std::move(guide)) {
  setObjectName(QStringLiteral("guideScreen"));
  frame_ = ScreenFrame::fill(this, guide_.title);

  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("guideBodyWidget"));
  auto* bodyLayout = new QVBoxLayout(body);
  bodyLayout->setContentsMargins(0, 0, 0, 0);
  bodyLayout->setSpacing(8);

  search_ = new QLineEdit(body);
  search_->setObjectName(QStringLiteral("searchLineEdit"));
  search_->setPlaceholderText(QStringLiteral("Search the guide"));
  search_->setMinimumHeight(44);
  search_->addAction(Icons::icon(QStringLiteral("search"), colors().onSurfaceVariant), QLineEdit::LeadingPosition);
  clear_ =
      search_->addAction(Icons::icon(QStringLiteral("clear"), colors().onSurfaceVariant), QLineEdit::TrailingPosition);
  clear_->setObjectName(QStringLiteral("clearSearchAction"));
  clear_->setToolTip(QStringLiteral("Clear"));
  clear_->setVisible(false);
  auto* searchRow = new QWidget(body);
  auto* searchLayout = new QVBoxLayout(searchRow);
  searchLayout->setContentsMargins(16, 8, 16, 0);
  searchLayout->addWidget(search_);
  bodyLayout->addWidget(searchRow);
  // The search field takes the focus when the guide opens.
  focusWhenFirstShown(this, search_);

  const ScrollColumn list =
      makeScrollColumn(QStringLiteral("guide"), {8, 0, 8, 0}, 0, QStringLiteral("guideListWidget"));
  scroll_ = list.scroll;
  QWidget* column = list.column;
  QVBoxLayout* columnLayout = list.layout;
  list_ = new QVBoxLayout;
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(0);
  columnLayout->addLayout(list_);
  noMatches_ = new QLabel(QStringLiteral("No sections match"), column);
  noMatches_->setObjectName(QStringLiteral("noMatchesLabel"));
  noMatches_->setAlignment(Qt::AlignCenter);
  setTextStyle(noMatches_, TextStyle::Body);
  setTextColor(noMatches_, colors().onSurfaceVariant);
  noMatches_->setMinimumHeight(120);
  columnLayout->addWidget(noMatches_);
  // Free space below the last entry.
  columnLayout->addSpacing(24);
  columnLayout->addStretch(1);
  bodyLayout->addWidget(scroll_, 1);
  frame_->setBody(body);

  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    clear_->setVisible(!text.isEmpty());
    render();
  });
  connect(clear_, &QAction::triggered, this, [this]() { search_->clear(); });
  render();
}

QList<GuideSectionTile*> GuideScreen::tiles() const {
  QList<GuideSectionTile*> out;
  for (int i = 0; i < list_->count(); ++i) {
    if (auto* tile = qobject_cast<GuideSectionTile*>(list_->itemAt(i)->widget())) out << tile;
  }
  return out;
}

void GuideScreen::mousePressEvent(QMouseEvent* event) {
  // A tap that no control took ends editing of the search field.
  search_->clearFocus();
  QWidget::mousePressEvent(event);
}

void GuideScreen::render() {
  const QString query = search_->text();
  const bool searching = !query.trimmed().isEmpty();
  const QString suffix = searching ? QStringLiteral(
                                         "\x1f"
                                         "searching")
                                   : QStringLiteral(
                                         "\x1f"
                                         "all");

  QHash<QString, QPointer<GuideSectionTile>> kept;
  int index = 0;
  for (const GuideSection& section : guide_.sections) {
    if (searching && !section.matches(query)) continue;
    const QString key = section.title + suffix;
    QPointer<GuideSectionTile> tile = tiles_.value(key);
    if (!tile) tile = new GuideSectionTile(section, searching);
    list_->insertWidget(index++, tile);
    tile->show();
    kept.insert(key, tile);
  }
  for (auto it = tiles_.begin(); it != tiles_.end(); ++it) {
    if (!kept.contains(it.key()) && it.value()) {
      list_->removeWidget(it.value());
      it.value()->hide();
      it.value()->deleteLater();
    }
  }
  tiles_ = std::move(kept);
  noMatches_->setVisible(index == 0);
}

}  // namespace tw
