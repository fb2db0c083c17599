#include "core/photos/job_photo.h"

#include "core/utils/time_stamps.h"

#include <QRegularExpression>

namespace tw {
namespace {

[[noreturn]] void wrongKind(const char* column, const char* expected) {
  throw JobPhotoRowTypeError(std::string("JobPhoto: column \"") + column + "\" must be " + expected);
}

long long requiredInt(const DbRow& row, const char* column) {
  const std::optional<long long> value = row.asInt(QString::fromLatin1(column));
  if (!value) wrongKind(column, "an integer");
  return *value;
}

QString requiredText(const DbRow& row, const char* column) {
  const std::optional<QString> value = row.asText(QString::fromLatin1(column));
  if (!value) wrongKind(column, "text");
  return *value;
}

}  // namespace

JobPhoto JobPhoto::fromRow(const DbRow& row) {
  JobPhoto photo;
  photo.id = requiredInt(row, "id");
  photo.jobId = requiredInt(row, "job_id");
  photo.category = requiredText(row, "category");
  photo.filepath = requiredText(row, "filepath");
  const DbValue caption = row.value(QStringLiteral("caption"));
  if (std::holds_alternative<QString>(caption)) {
    photo.caption = std::get<QString>(caption);
  } else if (!isNull(caption)) {
    wrongKind("caption", "text or NULL");
  }
  const QString createdAt = requiredText(row, "created_at");
  if (!parseIsoTime(createdAt.toStdString())) {
    throw JobPhotoRowFormatError("JobPhoto: column \"created_at\" holds no ISO-8601 time: \"" +
                                 createdAt.toStdString() + "\"");
  }
  return photo;
}

namespace JobPhotoCategory {

QString labelFor(const QString& key) {
  if (key == QLatin1String(kGeneral)) return QStringLiteral("General");
  static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
  if (key.startsWith(QLatin1String("hold_"))) {
    const QString rest = key.mid(5);
    bool ok = false;
    const long long number = rest.toLongLong(&ok);
    if (ok && wholeNumber.match(rest).hasMatch()) return QStringLiteral("Hold %1").arg(number);
  }
  return key;
}

QString folderFor(long long jobId, const QString& key) {
  return QStringLiteral("photos/%1/job/%2").arg(QString::number(jobId), key);
}

}  // namespace JobPhotoCategory

}  // namespace tw
