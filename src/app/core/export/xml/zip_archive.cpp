#include "core/export/xml/zip_archive.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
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
        zip_stat_init(st);
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
        st->size = self->deflated->size;
        st->comp_size = static_cast<zip_uint64_t>(self->deflated->data.size());
        st->comp_method = ZIP_CM_DEFLATE;
        st->crc = static_cast<zip_uint32_t>(self->deflated->crc);
        if (self->modified) {
          st->valid |= ZIP_STAT_MTIME;
          st->mtime = *self->modified;
        }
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
      if (isFolderName(entry.name) || entry.data.isEmpty()) continue;
      if (entry.data.size() >= kParallelThreshold) {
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
        deflated[large[k]] = deflater.deflate(entries[large[k]].data);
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

}  // namespace tw
