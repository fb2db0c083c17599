#include "core/export/xml/zip_archive.h"

#include "core/utils/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>
#include <QFile>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace tw {

namespace {

// Entries at least this large are deflated on worker threads, several at a
// time; smaller ones are not worth a thread.
constexpr qsizetype kParallelThreshold = 64 * 1024;

// Threads that deflate large entries at once, in memory or ahead of a file
// being written; ahead of a file they may run two entries each, enough to
// keep them busy.
constexpr unsigned kAheadThreads = 8;
constexpr std::size_t kAheadPerThread = 2;

struct ZipCloser {
  void operator()(zip_t* za) const {
    if (za) zip_discard(za);
  }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

bool isFolderName(const std::string& name) { return !name.empty() && name.back() == '/'; }

// One entry's data deflated ahead (raw deflate, as zip stores it).
struct Deflated {
  QByteArray data;
  zip_uint64_t size = 0;
  uLong crc = 0;
};

// A zlib stream reused for every entry one thread deflates.
class Deflater {
 public:
  explicit Deflater(int level) {
    ok_ = deflateInit2(&stream_, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~Deflater() {
    if (ok_) deflateEnd(&stream_);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  std::optional<Deflated> deflate(const QByteArray& input) {
    // One deflate call takes at most 4 GiB; zip entries that large need zip64
    // and are not written here.
    if (input.size() > static_cast<qsizetype>(0xFFFFFFFFu) - 65536) return std::nullopt;
    if (!ok_ || deflateReset(&stream_) != Z_OK) return std::nullopt;
    Deflated out;
    out.size = static_cast<zip_uint64_t>(input.size());
    out.crc = crc32_z(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(input.constData()),
                      static_cast<z_size_t>(input.size()));
    const uLong bound = deflateBound(&stream_, static_cast<uLong>(input.size()));
    out.data.resize(static_cast<qsizetype>(bound));
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
    stream_.avail_in = static_cast<uInt>(input.size());
    stream_.next_out = reinterpret_cast<Bytef*>(out.data.data());
    stream_.avail_out = static_cast<uInt>(bound);
    if (::deflate(&stream_, Z_FINISH) != Z_STREAM_END) return std::nullopt;
    out.data.resize(static_cast<qsizetype>(stream_.total_out));
    return out;
  }

 private:
  z_stream stream_{};
  bool ok_ = false;
};

// Entries that hold content of their own to deflate: no folders, no empty
// files given in memory (libzip stores those as they are).
bool hasContent(const ZipEntry& entry) {
  return !isFolderName(entry.name) && (!entry.file.isEmpty() || !entry.data.isEmpty());
}

// The entry's content deflated: its bytes, or its file's read now. None when
// the file cannot be read or deflating fails.
std::optional<Deflated> deflateEntry(Deflater& deflater, const ZipEntry& entry) {
  if (entry.file.isEmpty()) return deflater.deflate(entry.data);
  QFile file(entry.file);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray content = file.readAll();
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  return deflater.deflate(content);
}

// The stat of a source of deflated bytes: method, sizes and CRC (and the
// time when one is given), so libzip copies the bytes without compressing
// them again.
void statDeflated(zip_stat_t& st, zip_uint64_t size, zip_uint64_t compressedSize, uLong crc,
                  const std::optional<std::time_t>& modified) {
  zip_stat_init(&st);
  st.valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
  st.size = size;
  st.comp_size = compressedSize;
  st.comp_method = ZIP_CM_DEFLATE;
  st.crc = static_cast<zip_uint32_t>(crc);
  if (modified) {
    st.valid |= ZIP_STAT_MTIME;
    st.mtime = *modified;
  }
}

// Deflates the entries of an archive on worker threads, in order, never more
// than `window` entries ahead of the one the writer last took: what waits in
// memory is that window, not the archive.
class DeflateAhead {
 public:
  DeflateAhead(const std::vector<ZipEntry>& entries, int level, std::size_t window, unsigned threadCount)
      : entries_(entries), level_(level), window_(window), slots_(entries.size()) {
    for (unsigned t = 0; t < threadCount; ++t) {
      try {
        threads_.emplace_back([this] { work(); });
      } catch (const std::system_error&) {
        break;  // fewer threads share the work; none: take() deflates itself
      }
    }
  }

  ~DeflateAhead() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

  DeflateAhead(const DeflateAhead&) = delete;
  DeflateAhead& operator=(const DeflateAhead&) = delete;

  // Entry i deflated, waiting for it when a worker is still at it; none when
  // its file cannot be read. Taking entry i lets the workers run on to
  // i + window.
  std::optional<Deflated> take(std::size_t i) {
    if (threads_.empty()) {
      Deflater deflater(level_);
      return deflateEntry(deflater, entries_[i]);
    }
    std::unique_lock lock(mutex_);
    taken_ = std::max(taken_, i);
    changed_.notify_all();
    changed_.wait(lock, [&] { return slots_[i].ready; });
    std::optional<Deflated> result = std::move(slots_[i].result);
    slots_[i].result.reset();
    return result;
  }

 private:
  struct Slot {
    bool ready = false;
    std::optional<Deflated> result;
  };

  void work() {
    Deflater deflater(level_);
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return stop_ || (next_ < entries_.size() && next_ <= taken_ + window_); });
      if (stop_) return;
      const std::size_t i = next_++;
      std::optional<Deflated> result;
      if (hasContent(entries_[i])) {
        lock.unlock();
        result = deflateEntry(deflater, entries_[i]);
        lock.lock();
      }
      slots_[i].result = std::move(result);
      slots_[i].ready = true;
      changed_.notify_all();
    }
  }

  const std::vector<ZipEntry>& entries_;
  const int level_;
  const std::size_t window_;
  std::vector<Slot> slots_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t next_ = 0;   // the next entry a worker takes up
  std::size_t taken_ = 0;  // the last entry the writer took
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

// One entry's source while the archive is written: libzip asks for its stat,
// reads it once and closes it, entry after entry. The deflated bytes are
// handed in ahead or fetched from the workers on first use, and dropped once
// read; the sizes and CRC stay for the stat libzip asks for afterwards.
struct StreamedSource {
  DeflateAhead* ahead = nullptr;  // none: the bytes were handed in
  const ZipEntry* entry = nullptr;
  std::size_t index = 0;
  int level = 6;
  std::string* failure = nullptr;  // the first entry that could not be read
  std::optional<Deflated> data;
  bool fetched = false;
  bool known = false;
  zip_uint64_t size = 0;
  zip_uint64_t compressedSize = 0;
  uLong crc = 0;
  zip_uint64_t offset = 0;
  zip_error_t error{};

  // The source of bytes deflated already.
  void handIn(Deflated deflated) {
    size = deflated.size;
    compressedSize = static_cast<zip_uint64_t>(deflated.data.size());
    crc = deflated.crc;
    data = std::move(deflated);
    fetched = true;
    known = true;
  }

  bool fetch() {
    if (data) return true;
    if (!fetched && ahead) {
      fetched = true;
      data = ahead->take(index);
    } else {
      Deflater deflater(level);  // read again: libzip opened the entry twice
      data = deflateEntry(deflater, *entry);
    }
    if (!data) {
      if (failure && failure->empty()) {
        *failure = entry->file.isEmpty() ? "Could not compress " + entry->name
                                         : "Could not read " + entry->file.toStdString() + " for " + entry->name;
      }
      zip_error_set(&error, ZIP_ER_READ, 0);
      return false;
    }
    size = data->size;
    compressedSize = static_cast<zip_uint64_t>(data->data.size());
    crc = data->crc;
    known = true;
    return true;
  }

  static zip_int64_t callback(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* self = static_cast<StreamedSource*>(userdata);
    switch (command) {
      case ZIP_SOURCE_OPEN:
        if (!self->fetch()) return -1;
        self->offset = 0;
        return 0;
      case ZIP_SOURCE_READ: {
        if (!self->data) return 0;
        const auto total = static_cast<zip_uint64_t>(self->data->data.size());
        const zip_uint64_t n = std::min(length, total - self->offset);
        std::memcpy(data, self->data->data.constData() + self->offset, n);
        self->offset += n;
        return static_cast<zip_int64_t>(n);
      }
      case ZIP_SOURCE_CLOSE: self->data.reset(); return 0;
      case ZIP_SOURCE_STAT: {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &self->error);
        if (!st) return -1;
        if (!self->known && !self->fetch()) return -1;
        statDeflated(*st, self->size, self->compressedSize, self->crc, self->entry->modified);
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR: return zip_error_to_data(&self->error, data, length);
      case ZIP_SOURCE_FREE:
        zip_error_fini(&self->error);
        delete self;
        return 0;
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS, -1);
      default: zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
  }
};

// Where an archive is written into memory: one byte array reserved up front.
class MemoryStorage {
 public:
  explicit MemoryStorage(qsizetype expectedSize) { bytes_.reserve(expectedSize); }

  std::string name() const { return "memory"; }
  bool open() { return true; }
  zip_uint64_t size() const { return static_cast<zip_uint64_t>(bytes_.size()); }

  zip_int64_t read(void* data, zip_uint64_t length, zip_uint64_t at) const {
    const zip_uint64_t n = std::min(length, size() - std::min(size(), at));
    std::memcpy(data, bytes_.constData() + at, n);
    return static_cast<zip_int64_t>(n);
  }

  bool write(const void* data, zip_uint64_t length, zip_uint64_t at) {
    const zip_uint64_t end = at + length;
    if (end > size()) {
      if (end > static_cast<zip_uint64_t>(bytes_.capacity())) {
        bytes_.reserve(static_cast<qsizetype>(std::max<zip_uint64_t>(end, 2 * bytes_.capacity())));
      }
      bytes_.resize(static_cast<qsizetype>(end));
    }
    std::memcpy(bytes_.data() + at, data, length);
    return true;
  }

  bool truncate() {
    bytes_.resize(0);  // keeps the room reserved
    return true;
  }
  bool commit() { return true; }
  int systemError() const { return 0; }

  QByteArray take() { return std::move(bytes_); }

 private:
  QByteArray bytes_;
};

// Where an archive is written into a file: a file beside the destination
// (FileBeside) that takes the destination's name only once the whole archive
// is in it and on the device (keep), so neither a failure nor a crash leaves
// part of an archive under that name.
class FileStorage {
 public:
  explicit FileStorage(const QString& path) : destination_(path) {}
  FileStorage(const FileStorage&) = delete;
  FileStorage& operator=(const FileStorage&) = delete;

  std::string name() const { return destination_.toStdString(); }

  bool open() {
    try {
      file_.emplace(destination_);
    } catch (const FileWriteError& e) {
      error_ = e.code().value();
      return false;
    }
    fd_ = file_->fd();
    return true;
  }

  zip_uint64_t size() const { return size_; }

  zip_int64_t read(void* data, zip_uint64_t length, zip_uint64_t at) const {
    const zip_uint64_t n = std::min(length, size_ - std::min(size_, at));
    return ::pread(fd_, data, n, static_cast<off_t>(at));
  }

  bool write(const void* data, zip_uint64_t length, zip_uint64_t at) {
    const auto* bytes = static_cast<const char*>(data);
    zip_uint64_t done = 0;
    while (done < length) {
      const ssize_t n = ::pwrite(fd_, bytes + done, length - done, static_cast<off_t>(at + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error_ = n == 0 ? ENOSPC : errno;
        return false;
      }
      done += static_cast<zip_uint64_t>(n);
    }
    size_ = std::max(size_, at + length);
    return true;
  }

  bool truncate() {
    if (::ftruncate(fd_, 0) != 0) {
      error_ = errno;
      return false;
    }
    size_ = 0;
    return true;
  }
  // The archive is complete as libzip sees it; it reaches the device and
  // takes its name in keep().
  bool commit() { return true; }
  // The system's error of the write that failed; 0 when none did.
  int systemError() const { return error_; }

  // Syncs the archive to the device, checks its size and gives it the
  // destination's name. Throws FileWriteError.
  void keep() { file_->commit(static_cast<qint64>(size_)); }

 private:
  QString destination_;
  std::optional<FileBeside> file_;
  int fd_ = -1;
  zip_uint64_t size_ = 0;
  int error_ = 0;
};

// The archive's output as libzip sees it: it writes, seeks back to patch the
// local headers and reads back, all into `storage`.
template <typename Storage>
struct Sink {
  Storage& storage;
  zip_uint64_t writeOffset = 0;
  zip_uint64_t readOffset = 0;
  zip_error_t error{};

  explicit Sink(Storage& s) : storage(s) { zip_error_init(&error); }
  ~Sink() { zip_error_fini(&error); }
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;

  zip_int64_t fail(int code) {
    zip_error_set(&error, code, errno);
    return -1;
  }

  static zip_int64_t callback(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* self = static_cast<Sink*>(userdata);
    Storage& storage = self->storage;
    switch (command) {
      case ZIP_SOURCE_OPEN: self->readOffset = 0; return 0;
      case ZIP_SOURCE_READ: {
        const zip_int64_t got = storage.read(data, length, self->readOffset);
        if (got < 0) return self->fail(ZIP_ER_READ);
        self->readOffset += static_cast<zip_uint64_t>(got);
        return got;
      }
      case ZIP_SOURCE_CLOSE: return 0;
      case ZIP_SOURCE_SEEK: {
        const zip_int64_t at =
            zip_source_seek_compute_offset(self->readOffset, storage.size(), data, length, &self->error);
        if (at < 0) return -1;
        self->readOffset = static_cast<zip_uint64_t>(at);
        return 0;
      }
      case ZIP_SOURCE_TELL: return static_cast<zip_int64_t>(self->readOffset);
      case ZIP_SOURCE_STAT: {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &self->error);
        if (!st) return -1;
        zip_stat_init(st);
        st->valid = ZIP_STAT_SIZE;
        st->size = storage.size();
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR: return zip_error_to_data(&self->error, data, length);
      case ZIP_SOURCE_FREE: return 0;  // owned by the writer
      case ZIP_SOURCE_BEGIN_WRITE:
      case ZIP_SOURCE_ROLLBACK_WRITE:
      case ZIP_SOURCE_REMOVE:
        if (!storage.truncate()) return self->fail(ZIP_ER_WRITE);
        self->writeOffset = 0;
        return 0;
      case ZIP_SOURCE_WRITE:
        if (!storage.write(data, length, self->writeOffset)) return self->fail(ZIP_ER_WRITE);
        self->writeOffset += length;
        return static_cast<zip_int64_t>(length);
      case ZIP_SOURCE_SEEK_WRITE: {
        const zip_int64_t at =
            zip_source_seek_compute_offset(self->writeOffset, storage.size(), data, length, &self->error);
        if (at < 0) return -1;
        self->writeOffset = static_cast<zip_uint64_t>(at);
        return 0;
      }
      case ZIP_SOURCE_TELL_WRITE: return static_cast<zip_int64_t>(self->writeOffset);
      case ZIP_SOURCE_COMMIT_WRITE:
        if (!storage.commit()) return self->fail(ZIP_ER_WRITE);
        return 0;
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_SEEK,
                                              ZIP_SOURCE_TELL, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_WRITE,
                                              ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_COMMIT_WRITE,
                                              ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_REMOVE, -1);
      default: zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
  }
};

// An archive being written into `storage`, entry after entry. Throws
// ZipError naming the entry or the storage that failed.
template <typename Storage>
class ZipWriter {
 public:
  explicit ZipWriter(Storage& storage) : storage_(storage), sink_(storage) {}

  ~ZipWriter() {
    if (zip_) zip_discard(zip_);
    if (source_) zip_source_free(source_);
  }

  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  void open() {
    if (!storage_.open()) {
      // The system's error kept: a full disk is said as one from the start.
      throw FileWriteError(storage_.systemError(), "Could not create " + storage_.name());
    }
    zip_error_t error;
    zip_error_init(&error);
    source_ = zip_source_function_create(&Sink<Storage>::callback, &sink_, &error);
    if (source_) zip_ = zip_open_from_source(source_, ZIP_TRUNCATE, &error);
    const std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    if (!zip_) throw ZipError("Could not start the archive " + storage_.name() + ": " + text);
    // zip_open_from_source took the reference; keep one for after zip_close.
    zip_source_keep(source_);
  }

  void addFolder(const ZipEntry& entry) {
    const zip_int64_t index = zip_dir_add(zip_, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
    if (index < 0) failEntry(entry);
    stamp(index, entry);
  }

  // An empty entry libzip stores as it is.
  void addEmpty(const ZipEntry& entry) {
    zip_source_t* src = zip_source_buffer(zip_, nullptr, 0, 0);
    if (!src) failEntry(entry);
    add(entry, src);
  }

  // An entry whose content `state` deflated ahead or fetches as it is
  // written; takes `state`.
  void addStreamed(const ZipEntry& entry, std::unique_ptr<StreamedSource> state) {
    state->entry = &entry;
    state->failure = &failure_;
    zip_error_init(&state->error);
    zip_source_t* src = zip_source_function(zip_, &StreamedSource::callback, state.get());
    if (!src) {
      zip_error_fini(&state->error);
      failEntry(entry);
    }
    state.release();  // the source frees it
    add(entry, src);
  }

  // Writes the archive out.
  void finish() {
    if (zip_close(zip_) < 0) {
      // The storage's own failure (a full disk) before libzip's account of it.
      if (failure_.empty() && storage_.systemError() != 0) {
        throw FileWriteError(storage_.systemError(), "Could not write " + storage_.name());
      }
      const std::string text = failure_.empty() ? std::string(zip_strerror(zip_)) : failure_;
      throw ZipError("Could not write " + storage_.name() + ": " + text);
    }
    zip_ = nullptr;
  }

 private:
  void add(const ZipEntry& entry, zip_source_t* src) {
    const zip_int64_t index = zip_file_add(zip_, entry.name.c_str(), src, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(src);
      failEntry(entry);
    }
    stamp(index, entry);
  }

  [[noreturn]] void failEntry(const ZipEntry& entry) {
    throw ZipError("Could not add " + entry.name + " to " + storage_.name() + ": " + zip_strerror(zip_));
  }

  void stamp(zip_int64_t index, const ZipEntry& entry) {
    if (entry.modified && zip_file_set_mtime(zip_, static_cast<zip_uint64_t>(index), *entry.modified, 0) != 0) {
      failEntry(entry);
    }
  }

  Storage& storage_;
  Sink<Storage> sink_;
  zip_source_t* source_ = nullptr;
  zip_t* zip_ = nullptr;
  std::string failure_;
};

ZipPtr openMemoryArchive(const QByteArray& bytes, int flags, zip_error_t* error) {
  zip_source_t* src = zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, error);
  if (!src) return nullptr;
  zip_t* za = zip_open_from_source(src, flags, error);
  if (!za) {
    zip_source_free(src);
    return nullptr;
  }
  return ZipPtr(za);
}

std::string errorText(zip_error_t* error) {
  const char* text = zip_error_strerror(error);
  return text ? std::string(text) : std::string("unknown error");
}

}  // namespace

std::vector<ZipEntry> readZipArchive(const QByteArray& bytes, const ZipReadLimits& limits) {
  zip_error_t error;
  zip_error_init(&error);
  ZipPtr za = openMemoryArchive(bytes, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!za) {
    const std::string text = errorText(&error);
    zip_error_fini(&error);
    throw ZipError("Not a readable zip archive: " + text);
  }
  zip_error_fini(&error);

  const zip_int64_t count = zip_get_num_entries(za.get(), 0);
  std::vector<ZipEntry> entries;
  std::vector<zip_uint64_t> declaredSizes;
  entries.reserve(static_cast<std::size_t>(std::max<zip_int64_t>(count, 0)));
  declaredSizes.reserve(entries.capacity());
  // Names and declared sizes first: an archive that says it is too large is
  // refused before anything is inflated.
  auto limitOf = [&limits](const std::string& name) {
    return limits.isBoundedEntry && limits.isBoundedEntry(name)
               ? std::min(limits.maxEntryBytes, limits.maxBoundedEntryBytes)
               : limits.maxEntryBytes;
  };
  auto tooLarge = [](const std::string& what, unsigned long long bound) {
    return ZipLimitError(what + " inflates to more than " + std::to_string(bound / (1024 * 1024)) + " MiB.");
  };
  unsigned long long declaredTotal = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za.get(), static_cast<zip_uint64_t>(i), 0, &st) < 0 || !(st.valid & ZIP_STAT_NAME)) {
      throw ZipError("Unreadable zip entry " + std::to_string(i));
    }
    ZipEntry entry;
    entry.name = st.name;
    if (st.valid & ZIP_STAT_MTIME) entry.modified = st.mtime;
    const zip_uint64_t declared = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    if (declared > limitOf(entry.name)) throw tooLarge("Entry " + entry.name, limitOf(entry.name));
    declaredTotal += declared;
    if (declaredTotal > limits.maxTotalBytes) throw tooLarge("The archive", limits.maxTotalBytes);
    entries.push_back(std::move(entry));
    declaredSizes.push_back(declared);
  }

  unsigned long long inflatedTotal = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    ZipEntry& entry = entries[static_cast<std::size_t>(i)];
    const zip_uint64_t declared = declaredSizes[static_cast<std::size_t>(i)];
    if (isFolderName(entry.name) && declared == 0) continue;
    zip_file_t* file = zip_fopen_index(za.get(), index, 0);
    if (!file) {
      throw ZipError("Cannot read zip entry " + entry.name + ": " + zip_strerror(za.get()));
    }
    // The data goes straight into a buffer of the declared size; one more
    // read must then find the end, where libzip checks the CRC-32. Whatever
    // the archive declares, no more than that is ever inflated.
    QByteArray data(static_cast<qsizetype>(declared), Qt::Uninitialized);
    zip_uint64_t filled = 0;
    bool failed = false;
    std::string failure;
    while (filled < declared) {
      const zip_int64_t n = zip_fread(file, data.data() + filled, declared - filled);
      if (n < 0) {
        failed = true;
        failure = zip_file_strerror(file);
        break;
      }
      if (n == 0) break;
      filled += static_cast<zip_uint64_t>(n);
    }
    if (!failed && filled < declared) {
      failed = true;
      failure = "less data than its declared size";
    }
    if (!failed) {
      char extra;
      const zip_int64_t n = zip_fread(file, &extra, 1);
      if (n < 0) {
        failed = true;
        failure = zip_file_strerror(file);
      } else if (n > 0) {
        failed = true;
        failure = "more data than its declared size";
      }
    }
    const int closeError = zip_fclose(file);
    if (!failed && closeError != 0) {
      failed = true;
      failure = "read error " + std::to_string(closeError);
    }
    if (failed) throw ZipError("Damaged zip entry " + entry.name + ": " + failure);
    inflatedTotal += filled;
    if (filled > limitOf(entry.name)) throw tooLarge("Entry " + entry.name, limitOf(entry.name));
    if (inflatedTotal > limits.maxTotalBytes) throw tooLarge("The archive", limits.maxTotalBytes);
    entry.data = std::move(data);
  }
  return entries;
}

std::optional<QByteArray> writeZipArchive(const std::vector<ZipEntry>& entries, int level) {
  if (entries.empty()) return std::nullopt;
  // Every file is deflated here with zlib, the large ones on worker threads
  // at once; libzip then only lays out the archive.
  std::vector<std::optional<Deflated>> deflated(entries.size());
  std::vector<std::size_t> large;
  {
    // The calling thread keeps its deflater (a quarter megabyte of state)
    // from one archive to the next rather than allocating it anew each time.
    thread_local std::array<std::optional<Deflater>, 10> kept;  // by level, 0 to 9
    std::optional<Deflater> local;
    std::optional<Deflater>& slot = level >= 0 && level <= 9 ? kept[static_cast<std::size_t>(level)] : local;
    if (!slot) slot.emplace(level);
    Deflater& deflater = *slot;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const ZipEntry& entry = entries[i];
      if (!hasContent(entry)) continue;
      if (!entry.file.isEmpty() || entry.data.size() >= kParallelThreshold) {
        large.push_back(i);
      } else {
        deflated[i] = deflater.deflate(entry.data);
        if (!deflated[i]) return std::nullopt;
      }
    }
  }
  if (!large.empty()) {
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t threadCount = std::min<std::size_t>({large.size(), hardware, kAheadThreads});
    std::atomic<std::size_t> next{0};
    auto work = [&]() {
      Deflater deflater(level);
      for (std::size_t k = next.fetch_add(1); k < large.size(); k = next.fetch_add(1)) {
        deflated[large[k]] = deflateEntry(deflater, entries[large[k]]);
      }
    };
    std::vector<std::thread> threads;
    threads.reserve(threadCount - 1);
    for (std::size_t t = 1; t < threadCount; ++t) {
      try {
        threads.emplace_back(work);
      } catch (const std::system_error&) {
        break;  // no more threads to be had: the others share the work
      }
    }
    work();
    for (auto& thread : threads) thread.join();
    for (const std::size_t i : large) {
      if (!deflated[i]) return std::nullopt;
    }
  }

  // Local header, central directory entry and data descriptor room per entry.
  qsizetype expected = 22;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    expected += 128 + 2 * static_cast<qsizetype>(entries[i].name.size()) +
                (deflated[i] ? deflated[i]->data.size() : entries[i].data.size());
  }
  MemoryStorage storage(expected);
  try {
    ZipWriter writer(storage);
    writer.open();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const ZipEntry& entry = entries[i];
      if (isFolderName(entry.name)) {
        writer.addFolder(entry);
      } else if (deflated[i]) {
        auto state = std::make_unique<StreamedSource>();
        state->level = level;
        state->handIn(std::move(*deflated[i]));
        writer.addStreamed(entry, std::move(state));
      } else {
        writer.addEmpty(entry);
      }
    }
    writer.finish();
  } catch (const ZipError&) {
    return std::nullopt;
  }
  if (storage.size() == 0) return std::nullopt;
  return storage.take();
}

qint64 writeZipArchiveFile(const std::vector<ZipEntry>& entries, int level, const QString& path) {
  // An archive of nothing is no archive: libzip would leave an empty file.
  if (entries.empty()) throw ZipError("Nothing to write into " + path.toStdString() + ": the archive has no entries");
  const unsigned threads = std::min(kAheadThreads, std::max(1u, std::thread::hardware_concurrency()));
  FileStorage storage(path);
  ZipWriter writer(storage);
  writer.open();
  // Declared after the writer, so the workers stop before the entries'
  // sources go.
  DeflateAhead ahead(entries, level, threads * kAheadPerThread, threads);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ZipEntry& entry = entries[i];
    if (isFolderName(entry.name)) {
      writer.addFolder(entry);
    } else if (hasContent(entry)) {
      auto state = std::make_unique<StreamedSource>();
      state->ahead = &ahead;
      state->index = i;
      state->level = level;
      writer.addStreamed(entry, std::move(state));
    } else {
      writer.addEmpty(entry);
    }
  }
  writer.finish();
  storage.keep();
  return static_cast<qint64>(storage.size());
}

}  // namespace tw
