#pragma once
// Where a job keeps its files, and their removal once the job is deleted.

#include <qcoro/qcorotask.h>
#include <QString>

namespace tw {

class CrashLogger;
class PhotoStorageService;
class ReportGenerationsRepository;

// The folder a job's photos are stored in, "photos/<id>", relative to the
// documents folder.
QString jobPhotoFolder(long long jobId);

// Removes the photo folder, then the saved reports, of a job whose row is
// already deleted. The job is gone either way, so a folder that cannot be
// removed is recorded with crashLogger and never reaches the caller.
QCoro::Task<> deleteJobFolders(long long jobId, PhotoStorageService& storage, ReportGenerationsRepository& reports,
                               CrashLogger& crashLogger);

}  // namespace tw
