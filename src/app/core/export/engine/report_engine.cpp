#include "core/export/engine/report_engine.h"

#include "core/async/off_thread.h"
#include "core/export/bundle/bundle_crash_points.h"
#include "core/export/models/report_generation.h"
#include "core/export/repository/report_generations_repository.h"
#include "core/export/template_engine/docx_render.h"
#include "core/jobs/uuid_generator.h"
#include "core/utils/app_paths.h"
#include "core/utils/clock.h"
#include "core/utils/file_write.h"
#include "core/utils/freed_memory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>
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

// The request's images with its image files read into bytes, for a renderer
// that fills in memory.
ReportImages withFileImagesRead(const ReportRequest& request) {
  ReportImages images = request.images;
  for (const auto& [key, file] : request.imageFiles) {
    QFile in(file.path);
    if (!in.open(QIODevice::ReadOnly)) {
      throw std::runtime_error("Could not read the image " + file.path.toStdString() + ": " +
                               in.errorString().toStdString());
    }
    images.emplace_back(key, in.readAll());
  }
  return images;
}

}  // namespace

ReportEngine::ReportEngine(ReportGenerationsRepository& repository) : repository_(repository) {}

ReportEngine::ReportEngine(ReportGenerationsRepository& repository, Renderer renderer)
    : repository_(repository), renderer_(std::move(renderer)) {}

ReportEngine::ReportEngine() : ReportEngine(ReportGenerationsRepository::instance()) {}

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
  QString path;
  qint64 savedSize = 0;
  // A failure is rethrown once the photo files have gone (below).
  std::exception_ptr failure;
  try {
    // A report that could not be recorded is not written: a read-only
    // database is said before the document is built.
    repository_.requireWritable();
    if (renderer_) {
      QCoro::Task<QByteArray> filling =
          renderer_(request.templateBytes, request.textValues, withFileImagesRead(request));
      const QByteArray filled = co_await std::move(filling);
      status(kSavingStatus);
      path = _resolveUniquePath(_ensureJobReportsDir(request.jobId) + QLatin1Char('/') + request.fileName);
      writeFileReplacing(path, filled);
      savedSize = filled.size();
    } else {
      DocxImageFiles imageFiles;
      imageFiles.reserve(request.imageFiles.size());
      for (const auto& [key, file] : request.imageFiles) imageFiles.emplace_back(key, file.path);
      QCoro::Task<FilledDocx> filling =
          fillDocxOnWorker(request.templateBytes, request.textValues, request.images, std::move(imageFiles));
      FilledDocx filled = co_await std::move(filling);
      status(kSavingStatus);
      path = _resolveUniquePath(_ensureJobReportsDir(request.jobId) + QLatin1Char('/') + request.fileName);
      QCoro::Task<qint64> writing = writeDocxOnWorker(std::move(filled), path);
      savedSize = co_await std::move(writing);
    }
    // The file is whole under its name: its row follows at once.
    bundleCrashPoint("report.saved");
    ReportGeneration generation;
    generation.serverId = UuidGenerator::generate();
    generation.jobId = request.jobId;
    generation.moduleType = request.moduleType;
    generation.generatedAt = Clock::current()->now();
    generation.filePath =
        ReportGenerationsRepository::jobReportsFolder(request.jobId) + QLatin1Char('/') + QFileInfo(path).fileName();
    generation.fileBytesSize = savedSize;
    generation.surveyType = request.surveyType;
    repository_.create(generation);
  } catch (...) {
    failure = std::current_exception();
  }
  // The photos are in the file now (or the report failed); their folder can
  // go, and so can the memory the package took while it was made. The last
  // handles to the photo files go on a worker, where their folder is deleted
  // with them.
  request.images.clear();
  QCoro::Task<> releasing = runOffThread([files = std::move(request.imageFiles)]() mutable {
    files.clear();
    releaseFreedMemory();
  });
  co_await std::move(releasing);
  if (failure) std::rethrow_exception(failure);

  co_return ReportResult::success(path, request.photosLeftOut);
}

QString ReportEngine::_ensureJobReportsDir(long long jobId) {
  const QString folder = AppPaths::inDocuments(ReportGenerationsRepository::jobReportsFolder(jobId));
  makeFolders(folder);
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
