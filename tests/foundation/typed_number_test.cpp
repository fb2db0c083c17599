#include "shared/input/typed_number.h"
#include "core/utils/number_text.h"
#include "input_support.h"
#include "shared/widgets/form_fields.h"
#include "shared/widgets/number_field.h"
#include "test_env.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <optional>
#include <string>

using namespace tw;

namespace {

constexpr NumberFormat kPointOnly{NumberFieldKind::Decimal, CommaReading::NotRead};
constexpr NumberFormat kCommaPoint{NumberFieldKind::Decimal, CommaReading::DecimalPoint};
constexpr NumberFormat kSignedCommaPoint{NumberFieldKind::SignedDecimal, CommaReading::DecimalPoint};
constexpr NumberFormat kGrouped{NumberFieldKind::Decimal, CommaReading::Thousands};
constexpr NumberFormat kWhole{NumberFieldKind::Integer, CommaReading::NotRead};

struct TypedCase {
  const char* format;
  NumberFormat rule;
  const char* text;  // UTF-8
  std::optional<double> value;
};

void PrintTo(const TypedCase& c, std::ostream* out) { *out << c.format << " \"" << c.text << '"'; }

class TypedNumberReading : public ::testing::TestWithParam<TypedCase> {};

// One text, one number or a refusal: never a number other than the one typed.
TEST_P(TypedNumberReading, TakesTheWholeTextOrRefusesIt) {
  const TypedCase& c = GetParam();
  const QString text = QString::fromUtf8(c.text);
  EXPECT_EQ(readTypedNumber(text, c.rule), c.value);
  EXPECT_EQ(isRefusedNumberText(text, c.rule), !c.value && !text.trimmed().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TypedNumberReading,
    ::testing::Values(
        // What every kind shares: blanks around, a point at either end.
        TypedCase{"point", kPointOnly, " 2 ", 2.0}, TypedCase{"point", kPointOnly, ".5", 0.5},
        TypedCase{"point", kPointOnly, "3.", 3.0}, TypedCase{"point", kPointOnly, "  ", std::nullopt},
        TypedCase{"point", kPointOnly, "1.2.3", std::nullopt}, TypedCase{"point", kPointOnly, ".", std::nullopt},
        // Exponents, letters, other digits and spellings are refused, never
        // read with characters left out (1e5 is not 15).
        TypedCase{"point", kPointOnly, "1e5", std::nullopt}, TypedCase{"comma", kCommaPoint, "1e5", std::nullopt},
        TypedCase{"grouped", kGrouped, "1e5", std::nullopt}, TypedCase{"whole", kWhole, "1e5", std::nullopt},
        TypedCase{"point", kPointOnly, "１２３", std::nullopt},  // full-width digits
        TypedCase{"whole", kWhole, "١٢", std::nullopt},          // Arabic-Indic digits
        TypedCase{"point", kPointOnly, "12a", std::nullopt}, TypedCase{"point", kPointOnly, "1 000", std::nullopt},
        TypedCase{"point", kPointOnly, "inf", std::nullopt}, TypedCase{"point", kPointOnly, "0x10", std::nullopt},
        // A sign only where the kind takes one, and only in front.
        TypedCase{"point", kPointOnly, "-5", std::nullopt}, TypedCase{"signed", kSignedCommaPoint, "-0,25", -0.25},
        TypedCase{"signed", kSignedCommaPoint, "-.5", -0.5}, TypedCase{"signed", kSignedCommaPoint, "5-", std::nullopt},
        TypedCase{"signed", kSignedCommaPoint, "+5", std::nullopt},
        // The comma: one reading per kind of field.
        TypedCase{"point", kPointOnly, "12,5", std::nullopt}, TypedCase{"comma", kCommaPoint, "12,5", 12.5},
        TypedCase{"grouped", kGrouped, "12,5", std::nullopt}, TypedCase{"point", kPointOnly, "1,234.5", std::nullopt},
        TypedCase{"comma", kCommaPoint, "1,234.5", std::nullopt}, TypedCase{"grouped", kGrouped, "1,234.5", 1234.5},
        TypedCase{"comma", kCommaPoint, "1,234", 1.234}, TypedCase{"grouped", kGrouped, "47,536", 47536.0},
        TypedCase{"grouped", kGrouped, "1,234,567.25", 1234567.25},
        TypedCase{"grouped", kGrouped, "1234,567", std::nullopt}, TypedCase{"grouped", kGrouped, ",5", std::nullopt},
        TypedCase{"grouped", kGrouped, "1,23", std::nullopt}, TypedCase{"grouped", kGrouped, "1.234,5", std::nullopt},
        TypedCase{"comma", kCommaPoint, ",", std::nullopt},
        // Whole numbers: digits only, 64 bits.
        TypedCase{"whole", kWhole, "007", 7.0}, TypedCase{"whole", kWhole, "1,234.5", std::nullopt},
        TypedCase{"whole", kWhole, "12.0", std::nullopt}, TypedCase{"whole", kWhole, "-5", std::nullopt},
        TypedCase{"whole", kWhole, "9223372036854775807", 9223372036854775807.0},
        TypedCase{"whole", kWhole, "99999999999999999999", std::nullopt}));

TEST(TypedNumbers, OutOfRangeValuesAreRefusedAndWholeNumbersKeepEveryDigit) {
  EXPECT_EQ(readTypedNumber(QString(400, QLatin1Char('9')), kPointOnly), std::nullopt);  // beyond a double
  EXPECT_EQ(readTypedNumber(QString(300, QLatin1Char('9')), kPointOnly), std::stod(std::string(300, '9')));
  EXPECT_EQ(readWholeNumber(QStringLiteral("9223372036854775807")), 9223372036854775807LL);
  EXPECT_EQ(readWholeNumber(QStringLiteral("9223372036854775808")), std::nullopt);
  EXPECT_EQ(readWholeNumber(QStringLiteral(" 2011 ")), 2011);
}

// A number the program writes into a field reads back as the same double, for
// values of every size: the fields never hold a form they cannot take.
TEST(TypedNumbers, TextsWithoutExponentReadBackExactly) {
  for (const double value : {1e308, 5e-324, 1e21, 1e-7, 0.1 + 0.2, 123.456, 12345678901234567890.0, 0.0}) {
    const QString text = QString::fromStdString(numberTextWithoutExponent(value));
    EXPECT_FALSE(text.contains(QLatin1Char('e'))) << text.toStdString();
    EXPECT_EQ(readTypedNumber(text, kPointOnly), value) << text.left(40).toStdString();
    EXPECT_EQ(readTypedNumber(QString::fromStdString(numberTextWithoutExponent(value, true)), kPointOnly), value);
  }
}

TEST(TypedNumbers, EachKindTellsItsReadingInItsHint) {
  const QStringList hints{numberFormatHint(kPointOnly), numberFormatHint(kCommaPoint), numberFormatHint(kGrouped),
                          numberFormatHint(kWhole)};
  for (const QString& hint : hints) EXPECT_FALSE(hint.isEmpty());
  EXPECT_EQ(QSet<QString>(hints.begin(), hints.end()).size(), hints.size());
  EXPECT_TRUE(numberFormatHint(kCommaPoint).contains(QStringLiteral("12,5")));
  EXPECT_TRUE(numberFormatHint(kGrouped).contains(QStringLiteral("47,536.5")));
  EXPECT_TRUE(numberFormatHint(kSignedCommaPoint).contains(QStringLiteral("\"-\"")));
}

// A field of a form, its check and a second field to move the focus to.
class NumberFieldRuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* layout = new QVBoxLayout(&window);
    edit = makeLineField(QStringLiteral("draughtLineEdit"), &window);
    check = new NumberFieldCheck(edit, kCommaPoint);
    other = makeLineField(QStringLiteral("otherLineEdit"), &window);
    layout->addWidget(makeFieldLabel(QStringLiteral("Draught (m)"), edit, &window));
    layout->addWidget(edit);
    layout->addWidget(check->errorLabel());
    layout->addWidget(other);
    QObject::connect(check, &NumberFieldCheck::edited, check,
                     [this](const QString&, std::optional<double> value) { values.push_back(value); });
    test::activeWindowOf(&window);
  }

  void typeInto(const QString& text) {
    edit->setFocus();
    QTest::keyClicks(edit, text);
  }

  QLabel* line() const { return check->errorLabel(); }

  QWidget window;
  QLineEdit* edit = nullptr;
  QLineEdit* other = nullptr;
  NumberFieldCheck* check = nullptr;
  std::vector<std::optional<double>> values;
};

// "1,234" reads as 1.234 here; ".5" after it makes the text no number, and the
// field stands again for what it held before the typing began, not the prefix.
TEST_F(NumberFieldRuleTest, ARefusedTextStandsForTheValueFromBeforeTheEdit) {
  edit->setText(QStringLiteral("8.5"));
  typeInto(QStringLiteral(""));
  edit->selectAll();
  QTest::keyClicks(edit, QStringLiteral("1,234"));
  EXPECT_EQ(check->value(), 1.234);
  EXPECT_FALSE(line()->isVisibleTo(&window));
  QTest::qWait(50);  // a pause in the typing changes nothing
  QTest::keyClicks(edit, QStringLiteral(".5"));
  EXPECT_EQ(edit->text(), QStringLiteral("1,234.5"));  // nothing dropped
  EXPECT_TRUE(line()->isVisibleTo(&window));
  EXPECT_EQ(line()->text(), QStringLiteral("Not a number"));
  EXPECT_EQ(check->value(), 8.5);
  EXPECT_EQ(values.back(), 8.5);
  // Corrected, the whole number is taken; emptied, the value is cleared.
  edit->selectAll();
  QTest::keyClicks(edit, QStringLiteral("1234,5"));
  EXPECT_EQ(values.back(), 1234.5);
  EXPECT_FALSE(line()->isVisibleTo(&window));
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(values.back(), std::nullopt);
}

// An edit begins when the field takes the focus: a value taken and left
// stands for the next edit's refusals.
TEST_F(NumberFieldRuleTest, EachFocusStartsANewEdit) {
  typeInto(QStringLiteral("12"));
  other->setFocus();
  typeInto(QStringLiteral("x"));
  EXPECT_EQ(edit->text(), QStringLiteral("12x"));
  EXPECT_EQ(check->value(), 12.0);
  // Without leaving, the refusal goes back past 12 to the edit's start.
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClicks(edit, QStringLiteral("5e5"));
  EXPECT_EQ(check->value(), 12.0);
  // A text the program puts in is what the field stands for.
  edit->setText(QStringLiteral("7,25"));
  EXPECT_EQ(check->value(), 7.25);
  EXPECT_FALSE(line()->isVisibleTo(&window));
}

// Pasting goes through the same rule as typing.
TEST_F(NumberFieldRuleTest, PastedTextIsTakenWholeOrRefused) {
  typeInto(QStringLiteral("3"));
  QApplication::clipboard()->setText(QStringLiteral("1e5"));
  edit->selectAll();
  edit->paste();
  EXPECT_EQ(edit->text(), QStringLiteral("1e5"));
  EXPECT_EQ(check->value(), std::nullopt);  // the value from before the edit
  EXPECT_TRUE(line()->isVisibleTo(&window));
  QApplication::clipboard()->setText(QStringLiteral("４２"));
  edit->selectAll();
  edit->paste();
  EXPECT_EQ(edit->text(), QStringLiteral("４２"));
  EXPECT_EQ(line()->text(), QStringLiteral("Not a number"));
}

TEST_F(NumberFieldRuleTest, DraughtsNoShipCouldHaveAreFlaggedAndStillTaken) {
  check->setPlausibleRange(kDraughtRangeM);
  typeInto(QStringLiteral("12345678901234567890"));
  EXPECT_EQ(line()->text(), QStringLiteral("Check this value"));
  EXPECT_TRUE(line()->isVisibleTo(&window));
  EXPECT_EQ(check->value(), 12345678901234567890.0);
  edit->selectAll();
  QTest::keyClicks(edit, QStringLiteral("11,85"));
  EXPECT_FALSE(line()->isVisibleTo(&window));
  EXPECT_FALSE(check->needsCheck());
}

// A refused save names the field by its label and gives it the keyboard.
TEST_F(NumberFieldRuleTest, ARefusedSaveNamesAndFocusesTheField) {
  EXPECT_EQ(firstRefusedNumberField(&window), nullptr);
  typeInto(QStringLiteral("1e5"));
  other->setFocus();
  QLineEdit* refused = firstRefusedNumberField(&window);
  ASSERT_EQ(refused, edit);
  EXPECT_EQ(refuseNumberField(refused), QStringLiteral("Draught (m) is not a number."));
  EXPECT_TRUE(edit->hasFocus());
  EXPECT_FALSE(edit->toolTip().isEmpty());  // the field's hint on its reading
}

}  // namespace
