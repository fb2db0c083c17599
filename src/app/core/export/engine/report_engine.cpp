#include "core/export/engine/report_engine.h"

#include "core/export/models/report_generation.h"
#include "core/export/repository/report_generations_repository.h"
#include "core/export/template_engine/docx_render.h"
#include "core/jobs/uuid_generator.h"
#include "core/utils/app_paths.h"
#include "core/utils/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>
#include <stdexcept>

namespace tw {
namespace {

const QString kBuildingStatus = QStringLiteral("Building document…");
const QString kSavingStatus = QStringLiteral("Saving file…");

// The file name lands in a path under the job's folder: whatever a module's
// own sanitiser did, it must stay a bare name.
void checkFileName(const QString& fileName) {
  if (fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\')) ||
      fileName.contains(QLatin1String(".."))) {
    throw std::invalid_argument("Report file name must be a plain name without \"/\", \"\\\" or \"..\": " +
                                fileName.toStdString());
  }
}

// Anything at the path takes the name, a dangling link included.
bool taken(const QString& path) {
  const QFileInfo info(path);
  return info.exists() || info.isSymLink();
}

void writeAndSync(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    throw std::runtime_error("Could not write " + path.toStdString() + ": " + file.errorString().toStdString());
  }
  if (file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0) {
    throw std::runtime_error("Could not write " + path.toStdString() + ": " + file.errorString().toStdString());
  }
}

}  // namespace

ReportEngine::ReportEngine(ReportGenerationsRepository& repository, Renderer renderer)
    : repository_(repository), renderer_(std::move(renderer)) {}

ReportEngine::ReportEngine()
    : ReportEngine(ReportGenerationsRepository::instance(),
                   [](QByteArray templateBytes, Json textValues, ReportImages images) {
                     return render(std::move(templateBytes), std::move(textValues), std::move(images));
                   }) {}

ReportEngine& ReportEngine::instance() {
  static ReportEngine shared;
  return shared;
}

QCoro::Task<ReportResult> ReportEngine::generate(ReportRequest request, StatusCallback onStatus) {
  checkFileName(request.fileName);
  const auto status = [&onStatus](const QString& text) {
    if (onStatus) onStatus(text);
  };

  status(kBuildingStatus);
  QCoro::Task<QByteArray> filling = renderer_(request.templateBytes, request.textValues, request.images);
  const QByteArray filled = co_await std::move(filling);

  status(kSavingStatus);
  const QString folder = _ensureJobReportsDir(request.jobId);
  const QString path = _resolveUniquePath(folder + QLatin1Char('/') + request.fileName);
  writeAndSync(path, filled);

  ReportGeneration generation;
  generation.serverId = UuidGenerator::generate();
  generation.jobId = request.jobId;
  generation.moduleType = request.moduleType;
  generation.generatedAt = Clock::current()->now();
  generation.filePath =
      ReportGenerationsRepository::jobReportsFolder(request.jobId) + QLatin1Char('/') + QFileInfo(path).fileName();
  generation.fileBytesSize = filled.size();
  generation.surveyType = request.surveyType;
  repository_.create(generation);

  co_return ReportResult::success(path);
}

QString ReportEngine::_ensureJobReportsDir(long long jobId) {
  const QString folder = AppPaths::inDocuments(ReportGenerationsRepository::jobReportsFolder(jobId));
  if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
    throw std::runtime_error("Could not create the report folder " + folder.toStdString());
  }
  return folder;
}

QString ReportEngine::_resolveUniquePath(const QString& path) {
  if (!taken(path)) return path;
  const qsizetype lastSeparator = path.lastIndexOf(QLatin1Char('/'));
  const qsizetype lastDot = path.lastIndexOf(QLatin1Char('.'));
  const bool hasExtension = lastDot > lastSeparator;
  const QString stem = hasExtension ? path.left(lastDot) : path;
  const QString extension = hasExtension ? path.mid(lastDot) : QString();
  for (int n = 2; n <= 999; ++n) {
    const QString candidate = stem + QLatin1Char('_') + QString::number(n) + extension;
    if (!taken(candidate)) return candidate;
  }
  return stem + QLatin1Char('_') + QString::number(nowMs()) + extension;
}

}  // namespace tw
