#include "core/export/xml/zip_archive.h"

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

// A libzip source that hands over data deflated ahead: its stat names the
// method, sizes and CRC, so libzip copies the bytes without compressing again.
struct PrecompressedSource {
  const Deflated* deflated = nullptr;
  std::optional<std::time_t> modified;
  zip_uint64_t offset = 0;
  zip_error_t error{};

  static zip_int64_t callback(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* self = static_cast<PrecompressedSource*>(userdata);
    switch (command) {
      case ZIP_SOURCE_OPEN: self->offset = 0; return 0;
      case ZIP_SOURCE_READ: {
        const auto total = static_cast<zip_uint64_t>(self->deflated->data.size());
        const zip_uint64_t n = std::min(length, total - self->offset);
        std::memcpy(data, self->deflated->data.constData() + self->offset, n);
        self->offset += n;
        return static_cast<zip_int64_t>(n);
      }
      case ZIP_SOURCE_CLOSE: return 0;
      case ZIP_SOURCE_STAT: {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &self->error);
        if (!st) return -1;
        statDeflated(*st, self->deflated->size, static_cast<zip_uint64_t>(self->deflated->data.size()),
                     self->deflated->crc, self->modified);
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

// The archive's output: libzip writes (and seeks back to patch the local
// headers) straight into one byte array reserved up front.
struct ByteArraySink {
  QByteArray bytes;
  zip_uint64_t writeOffset = 0;
  zip_uint64_t readOffset = 0;
  zip_error_t error{};

  zip_int64_t write(const void* data, zip_uint64_t length) {
    const zip_uint64_t end = writeOffset + length;
    if (end > static_cast<zip_uint64_t>(bytes.size())) {
      if (end > static_cast<zip_uint64_t>(bytes.capacity())) {
        bytes.reserve(static_cast<qsizetype>(std::max<zip_uint64_t>(end, 2 * bytes.capacity())));
      }
      bytes.resize(static_cast<qsizetype>(end));
    }
    std::memcpy(bytes.data() + writeOffset, data, length);
    writeOffset = end;
    return static_cast<zip_int64_t>(length);
  }

  static zip_int64_t callback(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* self = static_cast<ByteArraySink*>(userdata);
    const auto size = static_cast<zip_uint64_t>(self->bytes.size());
    switch (command) {
      case ZIP_SOURCE_OPEN: self->readOffset = 0; return 0;
      case ZIP_SOURCE_READ: {
        const zip_uint64_t n = std::min(length, size - std::min(size, self->readOffset));
        std::memcpy(data, self->bytes.constData() + self->readOffset, n);
        self->readOffset += n;
        return static_cast<zip_int64_t>(n);
      }
      case ZIP_SOURCE_CLOSE: return 0;
      case ZIP_SOURCE_SEEK: {
        const zip_int64_t at = zip_source_seek_compute_offset(self->readOffset, size, data, length, &self->error);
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
        st->size = size;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR: return zip_error_to_data(&self->error, data, length);
      case ZIP_SOURCE_FREE: return 0;  // owned by the writer
      case ZIP_SOURCE_BEGIN_WRITE:
        self->bytes.resize(0);
        self->writeOffset = 0;
        return 0;
      case ZIP_SOURCE_WRITE: return self->write(data, length);
      case ZIP_SOURCE_SEEK_WRITE: {
        const zip_int64_t at = zip_source_seek_compute_offset(self->writeOffset, size, data, length, &self->error);
        if (at < 0) return -1;
        self->writeOffset = static_cast<zip_uint64_t>(at);
        return 0;
      }
      case ZIP_SOURCE_TELL_WRITE: return static_cast<zip_int64_t>(self->writeOffset);
      case ZIP_SOURCE_COMMIT_WRITE: return 0;
      case ZIP_SOURCE_ROLLBACK_WRITE:
      case ZIP_SOURCE_REMOVE:
        self->bytes.clear();
        self->writeOffset = 0;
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

// An archive being written into memory.
class MemoryZipWriter {
 public:
  MemoryZipWriter() { zip_error_init(&sink_.error); }

  bool open(qsizetype expectedSize) {
    sink_.bytes.reserve(expectedSize);
    zip_error_t error;
    zip_error_init(&error);
    source_ = zip_source_function_create(&ByteArraySink::callback, &sink_, &error);
    if (!source_) {
      zip_error_fini(&error);
      return false;
    }
    zip_ = zip_open_from_source(source_, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (!zip_) return false;
    // zip_open_from_source took the reference; keep one for after zip_close.
    zip_source_keep(source_);
    return true;
  }

  bool addFolder(const ZipEntry& entry) {
    const zip_int64_t index = zip_dir_add(zip_, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
    return index >= 0 && stamp(index, entry);
  }

  // An entry libzip stores as given (used for empty files).
  bool addStored(const ZipEntry& entry) {
    zip_source_t* src =
        zip_source_buffer(zip_, entry.data.constData(), static_cast<zip_uint64_t>(entry.data.size()), 0);
    if (!src) return false;
    const zip_int64_t index = zip_file_add(zip_, entry.name.c_str(), src, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(src);
      return false;
    }
    return stamp(index, entry);
  }

  // `deflated` must outlive finish().
  bool addDeflated(const ZipEntry& entry, const Deflated& deflated) {
    auto* state = new PrecompressedSource;
    state->deflated = &deflated;
    state->modified = entry.modified;
    zip_error_init(&state->error);
    zip_source_t* src = zip_source_function(zip_, &PrecompressedSource::callback, state);
    if (!src) {
      zip_error_fini(&state->error);
      delete state;
      return false;
    }
    const zip_int64_t index = zip_file_add(zip_, entry.name.c_str(), src, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(src);
      return false;
    }
    return stamp(index, entry);
  }

  std::optional<QByteArray> finish() {
    if (zip_close(zip_) < 0) return std::nullopt;
    zip_ = nullptr;
    if (sink_.bytes.isEmpty()) return std::nullopt;
    return std::move(sink_.bytes);
  }

  ~MemoryZipWriter() {
    if (zip_) zip_discard(zip_);
    if (source_) zip_source_free(source_);
    zip_error_fini(&sink_.error);
  }

  MemoryZipWriter(const MemoryZipWriter&) = delete;
  MemoryZipWriter& operator=(const MemoryZipWriter&) = delete;

 private:
  bool stamp(zip_int64_t index, const ZipEntry& entry) {
    if (!entry.modified) return true;
    return zip_file_set_mtime(zip_, static_cast<zip_uint64_t>(index), *entry.modified, 0) == 0;
  }

  ByteArraySink sink_;
  zip_source_t* source_ = nullptr;
  zip_t* zip_ = nullptr;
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
    const std::size_t threadCount = std::min<std::size_t>({large.size(), hardware, 8});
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
  MemoryZipWriter writer;
  if (!writer.open(expected)) return std::nullopt;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ZipEntry& entry = entries[i];
    const bool added = isFolderName(entry.name) ? writer.addFolder(entry)
                       : deflated[i]            ? writer.addDeflated(entry, *deflated[i])
                                                : writer.addStored(entry);
    if (!added) return std::nullopt;
  }
  return writer.finish();
}

namespace {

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
// fetched from the workers on first use and dropped once read; the sizes and
// CRC stay for the stat libzip asks for afterwards.
struct StreamedSource {
  DeflateAhead* ahead = nullptr;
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

  bool fetch() {
    if (data) return true;
    if (!fetched) {
      fetched = true;
      data = ahead->take(index);
    } else {
      Deflater deflater(level);  // read again: libzip opened the entry twice
      data = deflateEntry(deflater, *entry);
    }
    if (!data) {
      if (failure->empty()) {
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

// The archive's output: libzip writes (and seeks back to patch the local
// headers) straight into an open file, which is flushed to disk on commit.
struct FileSink {
  int fd = -1;
  zip_uint64_t size = 0;
  zip_uint64_t writeOffset = 0;
  zip_uint64_t readOffset = 0;
  zip_error_t error{};

  zip_int64_t fail(int code) {
    zip_error_set(&error, code, errno);
    return -1;
  }

  static zip_int64_t callback(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* self = static_cast<FileSink*>(userdata);
    switch (command) {
      case ZIP_SOURCE_OPEN: self->readOffset = 0; return 0;
      case ZIP_SOURCE_READ: {
        const zip_uint64_t n = std::min(length, self->size - std::min(self->size, self->readOffset));
        const ssize_t got = ::pread(self->fd, data, n, static_cast<off_t>(self->readOffset));
        if (got < 0) return self->fail(ZIP_ER_READ);
        self->readOffset += static_cast<zip_uint64_t>(got);
        return got;
      }
      case ZIP_SOURCE_CLOSE: return 0;
      case ZIP_SOURCE_SEEK: {
        const zip_int64_t at = zip_source_seek_compute_offset(self->readOffset, self->size, data, length, &self->error);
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
        st->size = self->size;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR: return zip_error_to_data(&self->error, data, length);
      case ZIP_SOURCE_FREE: return 0;  // owned by the writer
      case ZIP_SOURCE_BEGIN_WRITE:
      case ZIP_SOURCE_ROLLBACK_WRITE:
      case ZIP_SOURCE_REMOVE:
        if (::ftruncate(self->fd, 0) != 0) return self->fail(ZIP_ER_WRITE);
        self->size = 0;
        self->writeOffset = 0;
        return 0;
      case ZIP_SOURCE_WRITE: {
        const auto* bytes = static_cast<const char*>(data);
        zip_uint64_t done = 0;
        while (done < length) {
          const ssize_t n = ::pwrite(self->fd, bytes + done, length - done, static_cast<off_t>(self->writeOffset));
          if (n < 0 && errno == EINTR) continue;
          if (n <= 0) return self->fail(ZIP_ER_WRITE);
          done += static_cast<zip_uint64_t>(n);
          self->writeOffset += static_cast<zip_uint64_t>(n);
        }
        self->size = std::max(self->size, self->writeOffset);
        return static_cast<zip_int64_t>(length);
      }
      case ZIP_SOURCE_SEEK_WRITE: {
        const zip_int64_t at =
            zip_source_seek_compute_offset(self->writeOffset, self->size, data, length, &self->error);
        if (at < 0) return -1;
        self->writeOffset = static_cast<zip_uint64_t>(at);
        return 0;
      }
      case ZIP_SOURCE_TELL_WRITE: return static_cast<zip_int64_t>(self->writeOffset);
      case ZIP_SOURCE_COMMIT_WRITE:
        if (::fsync(self->fd) != 0) return self->fail(ZIP_ER_WRITE);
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

// Threads that deflate ahead of a file being written (as many as the writer
// into memory uses at most), and how far ahead they may run: two entries
// each, enough to keep them busy.
constexpr unsigned kAheadThreads = 8;
constexpr std::size_t kAheadPerThread = 2;

// An archive being written into a file; the file is removed unless finish()
// succeeded.
class FileZipWriter {
 public:
  explicit FileZipWriter(const QString& path) : path_(QFile::encodeName(path)) { zip_error_init(&sink_.error); }

  ~FileZipWriter() {
    if (zip_) zip_discard(zip_);
    if (source_) zip_source_free(source_);
    if (sink_.fd >= 0) ::close(sink_.fd);
    if (!finished_ && created_) ::unlink(path_.constData());
    zip_error_fini(&sink_.error);
  }

  FileZipWriter(const FileZipWriter&) = delete;
  FileZipWriter& operator=(const FileZipWriter&) = delete;

  void open() {
    sink_.fd = ::open(path_.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (sink_.fd < 0) {
      throw ZipError("Could not create " + path_.toStdString() + ": " + std::strerror(errno));
    }
    created_ = true;
    zip_error_t error;
    zip_error_init(&error);
    source_ = zip_source_function_create(&FileSink::callback, &sink_, &error);
    if (source_) zip_ = zip_open_from_source(source_, ZIP_TRUNCATE, &error);
    const std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    if (!zip_) throw ZipError("Could not start the archive " + path_.toStdString() + ": " + text);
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
    const zip_int64_t index = zip_file_add(zip_, entry.name.c_str(), src, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(src);
      failEntry(entry);
    }
    stamp(index, entry);
  }

  void addStreamed(const ZipEntry& entry, std::size_t index, DeflateAhead& ahead, int level) {
    auto* state = new StreamedSource;
    state->ahead = &ahead;
    state->entry = &entry;
    state->index = index;
    state->level = level;
    state->failure = &failure_;
    zip_error_init(&state->error);
    zip_source_t* src = zip_source_function(zip_, &StreamedSource::callback, state);
    if (!src) {
      zip_error_fini(&state->error);
      delete state;
      failEntry(entry);
    }
    const zip_int64_t added = zip_file_add(zip_, entry.name.c_str(), src, ZIP_FL_ENC_UTF_8);
    if (added < 0) {
      zip_source_free(src);
      failEntry(entry);
    }
    stamp(added, entry);
  }

  // Writes the archive out; its size.
  qint64 finish() {
    if (zip_close(zip_) < 0) {
      const std::string text = failure_.empty() ? std::string(zip_strerror(zip_)) : failure_;
      throw ZipError("Could not write " + path_.toStdString() + ": " + text);
    }
    zip_ = nullptr;
    finished_ = true;
    return static_cast<qint64>(sink_.size);
  }

 private:
  [[noreturn]] void failEntry(const ZipEntry& entry) {
    throw ZipError("Could not add " + entry.name + " to " + path_.toStdString() + ": " + zip_strerror(zip_));
  }

  void stamp(zip_int64_t index, const ZipEntry& entry) {
    if (entry.modified && zip_file_set_mtime(zip_, static_cast<zip_uint64_t>(index), *entry.modified, 0) != 0) {
      failEntry(entry);
    }
  }

  QByteArray path_;
  FileSink sink_;
  zip_source_t* source_ = nullptr;
  zip_t* zip_ = nullptr;
  std::string failure_;
  bool created_ = false;
  bool finished_ = false;
};

}  // namespace

qint64 writeZipArchiveFile(const std::vector<ZipEntry>& entries, int level, const QString& path) {
  const unsigned threads = std::min(kAheadThreads, std::max(1u, std::thread::hardware_concurrency()));
  FileZipWriter writer(path);
  writer.open();
  // Declared after the writer, so the workers stop before the entries'
  // sources go.
  DeflateAhead ahead(entries, level, threads * kAheadPerThread, threads);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ZipEntry& entry = entries[i];
    if (isFolderName(entry.name)) {
      writer.addFolder(entry);
    } else if (hasContent(entry)) {
      writer.addStreamed(entry, i, ahead, level);
    } else {
      writer.addEmpty(entry);
    }
  }
  return writer.finish();
}

}  // namespace tw
