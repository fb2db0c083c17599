// A second process for the database lock tests: looks at the locks another
// process holds on a live database, then uses it as any other SQLite client
// would (a backup tool, a read-only query), and reports what it saw.
//
//   tw_lock_probe <database> [<query>]
//
// Prints, one "key=value" per line:
//   db_shared_holder  pid holding a read lock on SQLite's shared range of the
//                     database file (0: none)
//   shm_dms_holder    pid holding a read lock on the "-shm" file's dead-man
//                     switch byte (0: none)
//   query             the first column of the query's first row, when given
//   checkpoint        busy,log,checkpointed of PRAGMA wal_checkpoint(TRUNCATE)
//   wal_after_close   1 when the "-wal" file still exists after this
//                     connection closed (the last connection deletes it)

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// SQLite's lock bytes (os_unix.c): the shared range starts two bytes after
// the pending byte at 1 GiB; the dead-man switch of the "-shm" file is byte
// 120 + 8.
constexpr off_t kSharedFirst = 0x40000000 + 2;
constexpr off_t kSharedSize = 510;
constexpr off_t kShmDms = 128;

// The pid of a process holding a lock that conflicts with a write lock on
// [start, start + length) of path; 0 when none does.
long holderOf(const std::string& path, off_t start, off_t length) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = start;
  probe.l_len = length;
  long holder = -1;
  if (::fcntl(fd, F_GETLK, &probe) == 0) holder = probe.l_type == F_UNLCK ? 0 : static_cast<long>(probe.l_pid);
  ::close(fd);
  return holder;
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: tw_lock_probe <database> [<query>]\n");
    return 2;
  }
  const std::string database = argv[1];
  std::printf("db_shared_holder=%ld\n", holderOf(database, kSharedFirst, kSharedSize));
  std::printf("shm_dms_holder=%ld\n", holderOf(database + "-shm", kShmDms, 1));

  sqlite3* db = nullptr;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    std::printf("error=%s\n", db ? sqlite3_errmsg(db) : "open failed");
    sqlite3_close(db);
    return 1;
  }
  sqlite3_busy_timeout(db, 2000);
  if (argc > 2) {
    sqlite3_stmt* stmt = nullptr;
    std::string value = "<none>";
    if (sqlite3_prepare_v2(db, argv[2], -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(stmt, 0);
      value = text ? reinterpret_cast<const char*>(text) : "<null>";
    } else {
      value = std::string("<error: ") + sqlite3_errmsg(db) + ">";
    }
    sqlite3_finalize(stmt);
    std::printf("query=%s\n", value.c_str());
  }
  sqlite3_stmt* checkpoint = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA wal_checkpoint(TRUNCATE)", -1, &checkpoint, nullptr) == SQLITE_OK &&
      sqlite3_step(checkpoint) == SQLITE_ROW) {
    std::printf("checkpoint=%d,%d,%d\n", sqlite3_column_int(checkpoint, 0), sqlite3_column_int(checkpoint, 1),
                sqlite3_column_int(checkpoint, 2));
  } else {
    std::printf("checkpoint=<error: %s>\n", sqlite3_errmsg(db));
  }
  sqlite3_finalize(checkpoint);
  sqlite3_close(db);
  std::printf("wal_after_close=%d\n", exists(database + "-wal") ? 1 : 0);
  return 0;
}
