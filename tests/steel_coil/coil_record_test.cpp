// Reading coil and coil photo rows strictly, the stored codes of their
// enumerations, and the stored form of a coil's issue list.

#include "core/database/row_reader.h"
#include "core/utils/json.h"
#include "modules/steel_coil/v2/models/coil.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

namespace tw::coil {
namespace {

std::string errorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

const DbValue kDropped = QByteArray("drop");

DbRow coilRow() {
  return DbRow({{QStringLiteral("id"), 5LL},
                {QStringLiteral("job_id"), 2LL},
                {QStringLiteral("sequence_num"), 3LL},
                {QStringLiteral("barcode"), QStringLiteral("AB12")},
                {QStringLiteral("product_type"), QStringLiteral("Other")},
                {QStringLiteral("product_type_other"), QStringLiteral("Galvanised")},
                {QStringLiteral("net_mass_kg"), 12500LL},
                {QStringLiteral("gross_mass_kg"), 12650.5},
                {QStringLiteral("manufacturer"), QStringLiteral("Mill")},
                {QStringLiteral("specification"), QStringLiteral("S235")},
                {QStringLiteral("size_mm"), QStringLiteral("1.5 x 1250")},
                {QStringLiteral("coating_code"), QStringLiteral("Z275")},
                {QStringLiteral("heat_number"), QStringLiteral("H-77")},
                {QStringLiteral("issues"), QStringLiteral(R"([{"id":"RUST_LIGHT","sub":"CAUSE_SEAWATER"}])")},
                {QStringLiteral("silver_nitrate_test"), QStringLiteral("positive")},
                {QStringLiteral("capture_status"), QStringLiteral("partial")},
                {QStringLiteral("notes"), QStringLiteral("checked")},
                {QStringLiteral("created_at"), QStringLiteral("2024-05-01T10:00:00.000Z")},
                {QStringLiteral("updated_at"), QStringLiteral("2024-05-01T10:00:00.123456Z")}});
}

DbRow photoRow() {
  return DbRow({{QStringLiteral("id"), 9LL},
                {QStringLiteral("coil_id"), 5LL},
                {QStringLiteral("filepath"), QStringLiteral("photos/2/coils/5/photo_1.jpg")},
                {QStringLiteral("photo_type"), QStringLiteral("damage")},
                {QStringLiteral("caption"), DbNull{}},
                {QStringLiteral("created_at"), QStringLiteral("2024-05-01T10:00:00.000Z")}});
}

// The row with one column replaced, left out (kDropped) or added.
DbRow with(const DbRow& base, const QString& column, const DbValue& value) {
  DbRow out;
  bool replaced = false;
  for (const auto& [name, v] : base.columns()) {
    if (name != column) {
      out.append(name, v);
      continue;
    }
    replaced = true;
    if (value != kDropped) out.append(name, value);
  }
  if (!replaced && value != kDropped) out.append(column, value);
  return out;
}

TEST(CoilCodes, StoredCodesAndTheirFallbacks) {
  for (CaptureStatus s : CaptureStatus::all()) EXPECT_EQ(CaptureStatus::fromDb(s.codeText()), s);
  for (SilverNitrateResult r : SilverNitrateResult::all()) EXPECT_EQ(SilverNitrateResult::fromDb(r.codeText()), r);
  for (CoilPhotoType t : CoilPhotoType::all()) EXPECT_EQ(CoilPhotoType::fromDb(t.codeText()), t);
  EXPECT_EQ(SilverNitrateResult(SilverNitrateResult::notTested).code(), "not_tested");

  EXPECT_EQ(CaptureStatus::fromDb(QStringLiteral("Pending")), CaptureStatus::manual);
  EXPECT_EQ(CaptureStatus::fromDb(std::nullopt), CaptureStatus::manual);
  EXPECT_EQ(SilverNitrateResult::fromDb(QStringLiteral("yes")), SilverNitrateResult::notTested);
  EXPECT_EQ(SilverNitrateResult::fromDb(QStringLiteral("notTested")), SilverNitrateResult::notTested);
  EXPECT_EQ(SilverNitrateResult::fromDb(std::nullopt), SilverNitrateResult::notTested);
  EXPECT_EQ(errorOf([] { CoilPhotoType::fromDb(QStringLiteral("Label")); }), "Unknown CoilPhotoType: Label");
}

TEST(CoilRecord, ReadsEveryFieldAndTheDefaultsOfAFreshRow) {
  const Coil coil = Coil::fromRow(coilRow());
  EXPECT_EQ(coil.id, 5);
  EXPECT_EQ(coil.jobId, 2);
  EXPECT_EQ(coil.sequenceNum, 3);
  EXPECT_EQ(coil.barcode, QStringLiteral("AB12"));
  EXPECT_EQ(coil.productType, ProductType::other);
  EXPECT_EQ(coil.productTypeOther, QStringLiteral("Galvanised"));
  EXPECT_EQ(coil.netMassKg, 12500.0) << "an integer mass reads as a real";
  EXPECT_EQ(coil.grossMassKg, 12650.5);
  EXPECT_EQ(coil.sizeMm, QStringLiteral("1.5 x 1250"));
  EXPECT_EQ(coil.heatNumber, QStringLiteral("H-77"));
  EXPECT_EQ(coil.issues, (QList<SelectedIssue>{{QStringLiteral("RUST_LIGHT"), QStringLiteral("CAUSE_SEAWATER")}}));
  EXPECT_EQ(coil.silverNitrateTest, SilverNitrateResult::positive);
  EXPECT_EQ(coil.captureStatus, CaptureStatus::partial);
  EXPECT_EQ(coil.notes, QStringLiteral("checked"));

  // Only the required columns: no issues, not tested, manual.
  const Coil fresh = Coil::fromRow(DbRow({{QStringLiteral("id"), 1LL},
                                          {QStringLiteral("job_id"), 1LL},
                                          {QStringLiteral("sequence_num"), 1LL},
                                          {QStringLiteral("created_at"), QStringLiteral("2024-05-01T10:00:00Z")},
                                          {QStringLiteral("updated_at"), QStringLiteral("2024-05-01T10:00:00Z")}}));
  EXPECT_EQ(fresh.barcode, std::nullopt);
  EXPECT_EQ(fresh.productType, std::nullopt);
  EXPECT_TRUE(fresh.issues.isEmpty());
  EXPECT_EQ(fresh.silverNitrateTest, SilverNitrateResult::notTested);
  EXPECT_EQ(fresh.captureStatus, CaptureStatus::manual);

  for (const DbValue& none : {DbValue(DbNull{}), DbValue(QString()), kDropped}) {
    EXPECT_TRUE(Coil::fromRow(with(coilRow(), QStringLiteral("issues"), none)).issues.isEmpty());
  }
  EXPECT_EQ(Coil::fromRow(with(coilRow(), QStringLiteral("product_type"), QStringLiteral("hr"))).productType,
            std::nullopt);
  EXPECT_EQ(Coil::fromRow(with(coilRow(), QStringLiteral("capture_status"), QStringLiteral("Pending"))).captureStatus,
            CaptureStatus::manual);
  EXPECT_EQ(
      Coil::fromRow(with(coilRow(), QStringLiteral("silver_nitrate_test"), QStringLiteral("yes"))).silverNitrateTest,
      SilverNitrateResult::notTested);
  // An issue object without "sub" reads as one without a sub-option.
  EXPECT_EQ(Coil::fromRow(with(coilRow(), QStringLiteral("issues"), QStringLiteral(R"([{"id":"EDGE_BENT"}])"))).issues,
            (QList<SelectedIssue>{{QStringLiteral("EDGE_BENT"), std::nullopt}}));
}

TEST(CoilRecord, RefusesRowsThatBreakTheRules) {
  struct Case {
    const char* column;
    DbValue value;
  };
  const Case cases[] = {
      {"id", kDropped},
      {"job_id", DbNull{}},
      {"sequence_num", QStringLiteral("3")},
      {"created_at", kDropped},
      {"updated_at", QStringLiteral("later")},
      {"created_at", QStringLiteral("01/05/2024")},
      {"barcode", 1234LL},
      {"notes", 1.5},
      {"net_mass_kg", QStringLiteral("12500")},
      {"issues", QStringLiteral("[]x")},
      {"issues", QStringLiteral("not json")},
      {"issues", QStringLiteral(" ")},
      {"issues", QStringLiteral(R"({"id":"EDGE_BENT"})")},
      {"issues", QStringLiteral(R"(["EDGE_BENT"])")},
      {"issues", QStringLiteral(R"([{"sub":null}])")},
      {"issues", QStringLiteral(R"([{"id":7,"sub":null}])")},
      {"issues", QStringLiteral(R"([{"id":"EDGE_BENT","sub":1}])")},
      {"issues", QStringLiteral(R"([{"id":"EDGE_BENT"},null])")},
      {"issues", 1LL},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(Coil::fromRow(with(coilRow(), QString::fromLatin1(c.column), c.value)), RowError) << c.column;
  }
}

TEST(CoilRecord, IssueListsStoreAsCompactArraysAndEmptyAsNull) {
  EXPECT_EQ(Coil::encodeIssues({}), std::nullopt);
  const QList<SelectedIssue> two{{QStringLiteral("RUST_LIGHT"), QStringLiteral("CAUSE_SEAWATER")},
                                 {QStringLiteral("EDGE_BENT"), std::nullopt}};
  const std::optional<QString> stored = Coil::encodeIssues(two);
  EXPECT_EQ(stored, QStringLiteral(R"([{"id":"RUST_LIGHT","sub":"CAUSE_SEAWATER"},{"id":"EDGE_BENT","sub":null}])"));
  EXPECT_EQ(Coil::decodeIssues(stored), two);

  // Texts outside ASCII and quotes survive the round trip.
  const QList<SelectedIssue> odd{{QStringLiteral("\"Q\u00fc\""), QStringLiteral("s\u2014b")}};
  EXPECT_EQ(Coil::decodeIssues(Coil::encodeIssues(odd)), odd);

  EXPECT_EQ(dumpJson(two[1].toJson()), R"({"id":"EDGE_BENT","sub":null})");
  EXPECT_EQ(SelectedIssue::fromJson(*tryParseJson(R"({"sub":"S","id":"X"})")),
            (SelectedIssue{QStringLiteral("X"), QStringLiteral("S")}));
}

TEST(CoilPhotoRecord, ReadsAndRefuses) {
  const CoilPhoto photo = CoilPhoto::fromRow(photoRow());
  EXPECT_EQ(photo.id, 9);
  EXPECT_EQ(photo.filepath, QStringLiteral("photos/2/coils/5/photo_1.jpg"));
  EXPECT_EQ(photo.photoType, CoilPhotoType::damage);
  EXPECT_EQ(photo.caption, std::nullopt);
  EXPECT_EQ(CoilPhoto::fromRow(with(photoRow(), QStringLiteral("caption"), QStringLiteral("c"))).caption,
            QStringLiteral("c"));

  EXPECT_EQ(
      errorOf([] { CoilPhoto::fromRow(with(photoRow(), QStringLiteral("photo_type"), QStringLiteral("overview"))); }),
      "Unknown CoilPhotoType: overview");
  for (const char* required : {"id", "coil_id", "filepath", "photo_type", "created_at"}) {
    EXPECT_THROW(CoilPhoto::fromRow(with(photoRow(), QString::fromLatin1(required), kDropped)), RowTypeError)
        << required;
  }
  EXPECT_THROW(CoilPhoto::fromRow(with(photoRow(), QStringLiteral("created_at"), QStringLiteral("x"))), RowFormatError);
}

}  // namespace
}  // namespace tw::coil
