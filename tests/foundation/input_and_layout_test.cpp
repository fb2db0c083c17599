#include "core/layout/content_width.h"
#include "shared/input/input_filters.h"
#include "shared/models/survey_type.h"
#include "test_env.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace tw;

// The lists name the characters each kind takes; a text is taken whole or
// not at all, so nothing is ever dropped from it.
TEST(InputFilters, TellWhetherEveryCharacterIsTaken) {
  const QString pasted = QStringLiteral("1a2.3-4 ,5");
  EXPECT_FALSE(passesInputFilters(decimalInputFormatters(), pasted));
  EXPECT_TRUE(passesInputFilters(decimalInputFormatters(), QStringLiteral("12.34,5")));
  EXPECT_FALSE(passesInputFilters(decimalInputFormatters(), QStringLiteral("-7,5")));
  EXPECT_TRUE(passesInputFilters(signedDecimalInputFormatters(), QStringLiteral("12.3-4,5")));
  EXPECT_TRUE(passesInputFilters(integerInputFormatters(), QStringLiteral("12345")));
  EXPECT_FALSE(passesInputFilters(integerInputFormatters(), QStringLiteral("1,234.5")));
  EXPECT_FALSE(passesInputFilters(decimalInputFormatters(), QStringLiteral("1e5")));
  EXPECT_FALSE(passesInputFilters(decimalInputFormatters(), QStringLiteral("\uFF11\uFF12")));  // full-width 12
  EXPECT_TRUE(passesInputFilters(signedDecimalInputFormatters(), QString()));
}

TEST(SurveyTypes, CodesLabelsAndLenientReading) {
  ASSERT_EQ(allSurveyTypes().size(), 4);
  EXPECT_EQ(surveyTypeCode(SurveyType::preShipment), "pre_shipment");
  EXPECT_EQ(surveyTypeLabel(SurveyType::preShipment), "Pre Shipment");
  EXPECT_EQ(surveyTypeFromDb(QStringLiteral("pre_shipment")), SurveyType::preShipment);
  EXPECT_EQ(surveyTypeFromDb(QStringLiteral("loading")), SurveyType::loading);
  for (const char* other : {"preShipment", "Loading", ""}) {
    EXPECT_EQ(surveyTypeFromDb(QString::fromLatin1(other)), SurveyType::discharging) << other;
  }
  EXPECT_EQ(surveyTypeFromDb(std::nullopt), SurveyType::discharging);
}

TEST(ContentWidthLayout, CentresAtMost640AndTakesNarrowWidths) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* body = new QLabel("body");
  auto* wrapper = new ContentWidth(body);
  layout->addWidget(wrapper);
  window.resize(1280, 600);
  window.show();
  test::processEvents();
  EXPECT_EQ(wrapper->width(), 1280);
  EXPECT_EQ(body->width(), 640);
  EXPECT_EQ(body->x(), 320);
  window.resize(500, 600);
  test::processEvents();
  EXPECT_EQ(body->width(), 500);
  EXPECT_EQ(body->x(), 0);
}

TEST(TwoColumnRows, PairsControlsWhenWide) {
  QList<QWidget*> controls;
  for (int i = 0; i < 5; ++i) controls << new QLabel(QString::number(i));
  EXPECT_EQ(twoColumnRows(controls, false), controls);
  const auto rows = twoColumnRows(controls, true);
  ASSERT_EQ(rows.size(), 3);
  QWidget holder;
  auto* layout = new QVBoxLayout(&holder);
  for (auto* r : rows) layout->addWidget(r);
  holder.resize(412, 300);
  holder.show();
  test::processEvents();
  EXPECT_EQ(controls[0]->parentWidget(), rows[0]);
  EXPECT_EQ(controls[1]->parentWidget(), rows[0]);
  EXPECT_EQ(controls[4]->parentWidget(), rows[2]);
  EXPECT_NE(rows[2]->findChild<QWidget*>("emptyCell"), nullptr);
  EXPECT_EQ(controls[4]->width(), controls[0]->width());  // the odd one keeps half the row
  EXPECT_EQ(controls[1]->x() - (controls[0]->x() + controls[0]->width()), 12);
}
