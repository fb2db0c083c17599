#pragma once
// An image of a report kept in a file until the report is written.

#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace tw {

// An encoded image kept in a file until the report is written, when the
// engine reads it into the package: a report's photos are never all in
// memory at once. `owner` keeps the file (and the folder it lies in) until the
// last handle to it goes.
struct ReportImageFile {
  QString path;
  std::shared_ptr<const void> owner;
};

// Image files by content-control key, in order.
using ReportImageFiles = std::vector<std::pair<QString, ReportImageFile>>;

}  // namespace tw
