#include "core/utils/crash_leftovers.h"

#include "core/utils/app_paths.h"
#include "core/utils/file_write.h"
#include "core/utils/log.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>  // renameat2
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

namespace tw {
namespace {

// When this run of the program began: the library is loaded at its start.
const QDateTime kRunStarted = QDateTime::currentDateTimeUtc();

const QString kTag = QStringLiteral("[Files]");

void logRemoved(const QString& path) {
  logLine(kTag, QStringLiteral("removed a file left half written by a crash: ") + path);
}

// A descriptor closed when it goes.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

struct FolderId {
  dev_t dev;
  ino_t ino;
  bool operator==(const FolderId& other) const { return dev == other.dev && ino == other.ino; }
};

struct FolderIdHash {
  size_t operator()(const FolderId& id) const {
    return std::hash<unsigned long long>()(static_cast<unsigned long long>(id.ino) * 1000003ull ^
                                           static_cast<unsigned long long>(id.dev));
  }
};

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// One walk over the places: every folder entered once, every entry looked
// at once, a constant number of system calls for each.
class Sweep {
 public:
  using Removed = std::function<void(const QByteArray& path)>;

  using Accept = std::function<bool(std::string_view name)>;

  Sweep(qint64 beforeMs, const std::atomic<bool>* stop, Removed removed, Accept accept = {})
      : beforeMs_(beforeMs),
        stop_(stop),
        removed_(std::move(removed)),
        accept_(std::move(accept)),
        user_(::geteuid()) {}

  void place(const QByteArray& root, bool recursive) {
    if (stopped()) return;
    // The place itself is where the user keeps it, a link included; below
    // it, nothing is followed.
    const int fd = ::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    auto top = std::make_shared<Fd>(fd);
    if (!enter(top->fd)) return;
    std::vector<Pending> pending;
    walk(top, root, recursive, pending);
    while (!pending.empty() && !stopped()) {
      Pending next = std::move(pending.back());
      pending.pop_back();
      const int child = ::openat(next.parent->fd, next.name.constData(),
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
      if (child < 0) continue;  // gone, or no longer a folder (a link now)
      auto folder = std::make_shared<Fd>(child);
      if (!enter(folder->fd)) continue;
      next.parent.reset();
      walk(folder, next.path, true, pending);
    }
  }

 private:
  // A folder still to be walked: its name in its parent, whose descriptor
  // stays open until then.
  struct Pending {
    std::shared_ptr<Fd> parent;
    QByteArray name;
    QByteArray path;
  };

  bool stopped() const { return stop_ && stop_->load(std::memory_order_relaxed); }

  // False for a folder walked already.
  bool enter(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return entered_.insert(FolderId{st.st_dev, st.st_ino}).second;
  }

  void walk(const std::shared_ptr<Fd>& folder, const QByteArray& path, bool recursive, std::vector<Pending>& pending) {
    // The listing has a descriptor of its own; folder's stays for the
    // removals and the subfolders.
    const int listing = ::fcntl(folder->fd, F_DUPFD_CLOEXEC, 0);
    if (listing < 0) return;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
      ::close(listing);
      return;
    }
    while (!stopped()) {
      const dirent* entry = ::readdir(dir);
      if (!entry) break;
      const char* name = entry->d_name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      unsigned char type = entry->d_type;
      if (type == DT_UNKNOWN) {
        struct stat st {};
        if (::fstatat(folder->fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
      }
      if (type == DT_DIR) {
        if (recursive) pending.push_back(Pending{folder, QByteArray(name), path + '/' + name});
        continue;
      }
      if (type != DT_REG || !isFileBesideName(std::string_view(name))) continue;
      if (accept_ && !accept_(std::string_view(name))) continue;
      if (removeIfLeftover(folder->fd, name)) removed_(path + '/' + name);
    }
    ::closedir(dir);
  }

  bool changedBefore(const struct stat& st) const {
    const qint64 ms = static_cast<qint64>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    return ms < beforeMs_;
  }

  bool candidate(const struct stat& st) const { return S_ISREG(st.st_mode) && st.st_uid == user_ && changedBefore(st); }

  bool removeIfLeftover(int folder, const char* name) {
    struct stat listed {};
    if (::fstatat(folder, name, &listed, AT_SYMLINK_NOFOLLOW) != 0 || !candidate(listed)) return false;
    // Opened by this sweep itself, never through a link, without waiting on
    // anything that is not a plain file.
    const Fd file(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.fd < 0) return false;
    if (::flock(file.fd, LOCK_EX | LOCK_NB) != 0) return false;  // being written, or no locks here
    struct stat held {};
    // Locked: the file must still be one to take.
    if (::fstat(file.fd, &held) != 0 || !candidate(held)) return false;
    // What stands under the name is moved to a name only this sweep uses, in
    // the same folder, and removed there only when it is the file locked
    // here. Checking the name and then removing it would be two steps, and a
    // rename between them would have the removal take whatever took the name
    // (a link, a pipe, another user's file). Under the sweep's own name
    // nothing replaces it unseen: only a program that may remove files in
    // this folder anyway can put something there.
    const std::optional<QByteArray> aside = moveAside(folder, name);
    if (!aside) return false;
    struct stat moved {};
    if (::fstatat(folder, aside->constData(), &moved, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(held, moved) &&
        candidate(moved)) {
      return ::unlinkat(folder, aside->constData(), 0) == 0;
    }
    // Something else had taken the name: it goes back, unless the name has
    // been taken once more, and then stays under the sweep's name (the
    // shape of a leftover, which the next sweep takes only when it is one).
    renameWithoutReplacing(folder, aside->constData(), name);
    return false;
  }

  // Renames from to to within folder, never over a file that stands at to.
  static bool renameWithoutReplacing(int folder, const char* from, const char* to) {
    if (::renameat2(folder, from, folder, to, RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL) return false;
    // A file system without that flag: to is looked at first.
    struct stat st {};
    if (::fstatat(folder, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      errno = EEXIST;
      return false;
    }
    if (errno != ENOENT) return false;
    return ::renameat(folder, from, folder, to) == 0;
  }

  // Renames name to a new name of the sweep's own in the same folder:
  // ".tw-sweep.tw-" and eight random hex digits. Its shape is that of a
  // leftover, so a file the sweep leaves there (it ended between the
  // rename and the removal) is taken by the next one on the same terms.
  static std::optional<QByteArray> moveAside(int folder, const char* name) {
    for (int attempt = 0; attempt < 16; ++attempt) {
      const QByteArray aside =
          ".tw-sweep.tw-" + QByteArray::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, '0');
      if (renameWithoutReplacing(folder, name, aside.constData())) return aside;
      if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
  }

  const qint64 beforeMs_;
  const std::atomic<bool>* stop_;
  Removed removed_;
  Accept accept_;
  const uid_t user_;
  std::unordered_set<FolderId, FolderIdHash> entered_;
};

// The sweep running on its thread, shared with the code that stops it.
struct BackgroundSweep {
  std::atomic<bool> stop{false};
  // Held while a line is logged and while stopping: after stop() no line is
  // logged any more.
  std::mutex logging;
  std::vector<std::pair<QByteArray, bool>> places;
  qint64 beforeMs = 0;
};

std::mutex currentMutex;
std::shared_ptr<BackgroundSweep> current;

}  // namespace

QList<LeftoverPlace> crashLeftoverPlaces() {
  QList<LeftoverPlace> places{{AppPaths::documentsDir(), true}};
  const QString saves = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!saves.isEmpty() && QFileInfo(saves).isDir()) places.append({saves, false});
  return places;
}

QDateTime crashLeftoverRunStart() { return kRunStarted; }

QStringList removeCrashLeftoversBeside(const QString& destination, const QDateTime& before) {
  const QFileInfo info(destination);
  const QByteArray name = QFile::encodeName(info.fileName());
  QStringList removed;
  // ".<name>.tw-" and the digits, the name whole or, for a long one, cut.
  Sweep sweep(
      before.toMSecsSinceEpoch(), nullptr, [&removed](const QByteArray& path) { removed << QFile::decodeName(path); },
      [&name](std::string_view candidate) {
        const std::string_view part = candidate.substr(1, candidate.size() - 13);
        return std::string_view(name.constData(), static_cast<size_t>(name.size())).substr(0, part.size()) == part;
      });
  sweep.place(QFile::encodeName(info.absolutePath()), false);
  return removed;
}

QStringList removeCrashLeftovers(const QList<LeftoverPlace>& places, const QDateTime& before,
                                 const std::atomic<bool>* stop) {
  QStringList removed;
  Sweep sweep(before.toMSecsSinceEpoch(), stop, [&removed](const QByteArray& path) {
    removed << QFile::decodeName(path);
    logRemoved(removed.back());
  });
  for (const LeftoverPlace& place : places) sweep.place(QFile::encodeName(place.folder), place.recursive);
  return removed;
}

void removeCrashLeftoversInBackground() {
  auto state = std::make_shared<BackgroundSweep>();
  for (const LeftoverPlace& place : crashLeftoverPlaces()) {
    state->places.emplace_back(QFile::encodeName(place.folder), place.recursive);
  }
  state->beforeMs = kRunStarted.toMSecsSinceEpoch();
  {
    const std::lock_guard<std::mutex> lock(currentMutex);
    if (current) current->stop = true;
    current = state;
  }
  static std::once_flag hooked;
  std::call_once(hooked, []() {
    // Either comes first: quitting the event loop, or exit() itself (the
    // display going away ends the process that way).
    if (auto* app = QCoreApplication::instance()) {
      QObject::connect(app, &QCoreApplication::aboutToQuit, app, []() { stopRemovingCrashLeftovers(); });
    }
    std::atexit([]() { stopRemovingCrashLeftovers(); });
  });
  // Detached: the thread touches only what it shares with this state, and
  // the program's end does not wait for it.
  std::thread([state]() {
    Sweep sweep(state->beforeMs, &state->stop, [&state](const QByteArray& path) {
      const std::lock_guard<std::mutex> lock(state->logging);
      if (!state->stop.load()) logRemoved(QFile::decodeName(path));
    });
    for (const auto& [folder, recursive] : state->places) sweep.place(folder, recursive);
  }).detach();
}

void stopRemovingCrashLeftovers() {
  std::shared_ptr<BackgroundSweep> state;
  {
    const std::lock_guard<std::mutex> lock(currentMutex);
    state = current;
  }
  if (!state) return;
  const std::lock_guard<std::mutex> lock(state->logging);
  state->stop = true;
}

}  // namespace tw
