#include "core/export/xml/zip_archive.h"

#include <zip.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

namespace tw {

namespace {

// Entries at least this large are deflated ahead, in parallel; smaller ones
// are not worth a thread.
constexpr qsizetype kParallelThreshold = 64 * 1024;

struct ZipCloser {
  void operator()(zip_t* za) const {
    if (za) zip_discard(za);
  }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

struct SourceFree {
  void operator()(zip_source_t* src) const {
    if (src) zip_source_free(src);
  }
};
using SourcePtr = std::unique_ptr<zip_source_t, SourceFree>;

bool isFolderName(const std::string& name) { return !name.empty() && name.back() == '/'; }

// An archive being written into a growing memory buffer.
class MemoryZipWriter {
 public:
  bool open() {
    zip_error_t error;
    zip_error_init(&error);
    buffer_.reset(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer_) {
      zip_error_fini(&error);
      return false;
    }
    zip_ = zip_open_from_source(buffer_.get(), ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (!zip_) return false;
    // zip_open_from_source took the reference; keep one so the bytes survive zip_close.
    zip_source_keep(buffer_.get());
    return true;
  }

  zip_t* zip() const { return zip_; }

  bool addBuffer(const ZipEntry& entry, int level) {
    if (isFolderName(entry.name)) {
      const zip_int64_t index = zip_dir_add(zip_, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
      return index >= 0 && stamp(index, entry);
    }
    zip_source_t* src = zip_source_buffer(zip_, entry.data.constData(),
                                          static_cast<zip_uint64_t>(entry.data.size()), 0);
    if (!src) return false;
    return addSource(entry, src, level);
  }

  // Adds an entry whose data is taken from another open archive's first file.
  // libzip copies the compressed bytes as they are.
  bool addPrecompressed(const ZipEntry& entry, zip_t* from) {
    zip_source_t* src = zip_source_zip(zip_, from, 0, 0, 0, -1);
    if (!src) return false;
    return addSource(entry, src, -1);
  }

  std::optional<QByteArray> finish() {
    if (zip_close(zip_) < 0) return std::nullopt;
    zip_ = nullptr;
    zip_source_t* src = buffer_.get();
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(src, &st) < 0 || !(st.valid & ZIP_STAT_SIZE)) return std::nullopt;
    if (st.size == 0) return std::nullopt;
    QByteArray out(static_cast<qsizetype>(st.size), Qt::Uninitialized);
    if (zip_source_open(src) < 0) return std::nullopt;
    const zip_int64_t read = zip_source_read(src, out.data(), st.size);
    zip_source_close(src);
    if (read != static_cast<zip_int64_t>(st.size)) return std::nullopt;
    return out;
  }

  ~MemoryZipWriter() {
    if (zip_) zip_discard(zip_);
  }

 private:
  bool addSource(const ZipEntry& entry, zip_source_t* src, int level) {
    const zip_int64_t index = zip_file_add(zip_, entry.name.c_str(), src, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(src);
      return false;
    }
    if (level >= 0 &&
        zip_set_file_compression(zip_, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                 static_cast<zip_uint32_t>(level)) < 0) {
      return false;
    }
    return stamp(index, entry);
  }

  bool stamp(zip_int64_t index, const ZipEntry& entry) {
    if (!entry.modified) return true;
    return zip_file_set_mtime(zip_, static_cast<zip_uint64_t>(index), *entry.modified, 0) == 0;
  }

  SourcePtr buffer_;
  zip_t* zip_ = nullptr;
};

// A one-file archive holding the entry deflated at the level.
std::optional<QByteArray> deflateAlone(const ZipEntry& entry, int level) {
  MemoryZipWriter writer;
  if (!writer.open() || !writer.addBuffer(entry, level)) return std::nullopt;
  return writer.finish();
}

ZipPtr openMemoryArchive(const QByteArray& bytes, int flags, zip_error_t* error) {
  zip_source_t* src = zip_source_buffer_create(bytes.constData(),
                                               static_cast<zip_uint64_t>(bytes.size()), 0, error);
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

std::vector<ZipEntry> readZipArchive(const QByteArray& bytes) {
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
  entries.reserve(static_cast<std::size_t>(std::max<zip_int64_t>(count, 0)));
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za.get(), index, 0, &st) < 0 || !(st.valid & ZIP_STAT_NAME)) {
      throw ZipError("Unreadable zip entry " + std::to_string(i));
    }
    ZipEntry entry;
    entry.name = st.name;
    if (st.valid & ZIP_STAT_MTIME) entry.modified = st.mtime;
    const zip_uint64_t declared = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    if (isFolderName(entry.name) && declared == 0) {
      entries.push_back(std::move(entry));
      continue;
    }
    zip_file_t* file = zip_fopen_index(za.get(), index, 0);
    if (!file) {
      throw ZipError("Cannot read zip entry " + entry.name + ": " + zip_strerror(za.get()));
    }
    // Read to the end: libzip checks the CRC-32 when the data runs out.
    QByteArray data;
    data.reserve(static_cast<qsizetype>(std::min<zip_uint64_t>(declared, 64u << 20)));
    char chunk[64 * 1024];
    bool failed = false;
    std::string failure;
    for (;;) {
      const zip_int64_t n = zip_fread(file, chunk, sizeof chunk);
      if (n < 0) {
        failed = true;
        failure = zip_file_strerror(file);
        break;
      }
      if (n == 0) break;
      if (static_cast<zip_uint64_t>(data.size()) + static_cast<zip_uint64_t>(n) > declared) {
        failed = true;
        failure = "more data than its declared size";
        break;
      }
      data.append(chunk, static_cast<qsizetype>(n));
    }
    const int closeError = zip_fclose(file);
    if (!failed && closeError != 0) {
      failed = true;
      failure = "read error " + std::to_string(closeError);
    }
    if (!failed && static_cast<zip_uint64_t>(data.size()) != declared) {
      failed = true;
      failure = "less data than its declared size";
    }
    if (failed) throw ZipError("Damaged zip entry " + entry.name + ": " + failure);
    entry.data = std::move(data);
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::optional<QByteArray> writeZipArchive(const std::vector<ZipEntry>& entries, int level) {
  // Deflate the large entries ahead on worker threads, each into an archive of
  // its own, then let libzip copy their compressed bytes across.
  std::vector<std::size_t> large;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!isFolderName(entries[i].name) && entries[i].data.size() >= kParallelThreshold) {
      large.push_back(i);
    }
  }
  std::vector<std::optional<QByteArray>> deflated(entries.size());
  if (large.size() >= 2) {
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t threadCount = std::min<std::size_t>({large.size(), hardware, 8});
    std::atomic<std::size_t> next{0};
    auto work = [&]() {
      for (std::size_t k = next.fetch_add(1); k < large.size(); k = next.fetch_add(1)) {
        deflated[large[k]] = deflateAlone(entries[large[k]], level);
      }
    };
    std::vector<std::thread> threads;
    threads.reserve(threadCount - 1);
    for (std::size_t t = 1; t < threadCount; ++t) threads.emplace_back(work);
    work();
    for (auto& thread : threads) thread.join();
  }

  MemoryZipWriter writer;
  if (!writer.open()) return std::nullopt;
  std::vector<ZipPtr> parts;  // must outlive zip_close of the writer
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ZipEntry& entry = entries[i];
    if (deflated[i]) {
      zip_error_t error;
      zip_error_init(&error);
      ZipPtr part = openMemoryArchive(*deflated[i], ZIP_RDONLY, &error);
      zip_error_fini(&error);
      if (!part || !writer.addPrecompressed(entry, part.get())) return std::nullopt;
      parts.push_back(std::move(part));
    } else if (!writer.addBuffer(entry, level)) {
      return std::nullopt;
    }
  }
  return writer.finish();
}

}  // namespace tw
