/*
 * Opens a zip bundle, indexes its entries by normalised name and checks the root manifest, plus
 * one manifest per job for a backup, before a reader exists. JSON entries flow from libzip through
 * EntryStreamBuf, which checks and squeezes the bytes, into the parser; photo entries are copied
 * in chunks straight to a destination file. Later reads run off the calling thread and share one
 * Archive, whose mutex they hold for the whole read. Each such read keeps its own reference to the
 * Archive, so closing or destroying the reader does not pull the zip handle away from work in
 * progress.
 */
#include "core/export/bundle/job_bundle_reader.h"

#include "core/export/xml/xml_text.h"

#include "core/async/off_thread.h"
#include "core/database/sqlite_database.h"
#include "core/export/bundle/bundle_errors.h"
#include "core/export/bundle/bundle_files.h"
#include "core/export/bundle/bundle_json.h"
#include "core/export/bundle/core_job_codec.h"
#include "core/utils/file_write.h"
#include "core/utils/program_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <cerrno>
#include <istream>
#include <mutex>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <system_error>

namespace tw {

// Held through shared_ptr by the reader and by every read in progress; the zip handle is closed
// when the last holder lets go.
struct JobBundleReader::Archive {
  ~Archive() {
    if (zip) zip_discard(zip);  // opened read-only: nothing to write back
  }
  zip_t* zip = nullptr;
  std::mutex mutex;  // libzip handles are used by one thread at a time
  // Normalised entry name to zip index. Filled while the bundle is opened and not changed
  // afterwards, which is why hasEntry can look at it without taking the mutex.
  QHash<QString, zip_uint64_t> index;
};

namespace {

const QString kManifestName = QStringLiteral("manifest.json");
const QString kJobJsonName = QStringLiteral("job.json");

// The text belongs to the zip_error_t, so it is copied into a QString before zip_error_fini
// releases it.
QString zipErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  const QString text = QString::fromUtf8(zip_error_strerror(&error));
  zip_error_fini(&error);
  return text;
}

// A failure reading an entry's bytes (damaged, not UTF-8, sizes that lie).
class EntryReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Serves one JSON entry as a stream, a chunk at a time, so that no entry is
// ever held whole: the bytes are checked to be strict UTF-8 (the same check
// the DOCX reader makes), to stay within the bound and the declared size, and
// at the end against the entry's checksum. Runs of blanks between tokens
// reach the parser as one blank, the bytes inside strings are bounded and so
// is any other token, because the parser buffers a token whole (and keeps
// the blanks before it).
class EntryStreamBuf : public std::streambuf {
 public:
  static constexpr size_t kMaxBareToken = 1024;  // numbers and literals

  // Refuses an entry whose declared size is already above the limit before any of it is inflated.
  // A size the zip does not state leaves declared_ empty, and then only the running total in fill
  // guards the limit.
  EntryStreamBuf(zip_t* zip, zip_uint64_t index, long long limit) : limit_(static_cast<zip_uint64_t>(limit)) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip, index, 0, &st) != 0) throw EntryReadError(zip_strerror(zip));
    if ((st.valid & ZIP_STAT_SIZE) != 0) {
      if (st.size > limit_) throw EntryReadError(tooLarge());
      declared_ = st.size;
    }
    file_ = zip_fopen_index(zip, index, 0);
    if (!file_) throw EntryReadError(zip_strerror(zip));
  }
  ~EntryStreamBuf() override {
    if (file_) zip_fclose(file_);
  }
  EntryStreamBuf(const EntryStreamBuf&) = delete;
  EntryStreamBuf& operator=(const EntryStreamBuf&) = delete;

  // Reads whatever the parser left, then checks the size and the checksum.
  void finish() {
    // The parser can stop before the end of the entry, but the size and checksum cover all of it.
    // What is left is therefore read and dropped, still passing through the same checks in fill.
    setg(nullptr, nullptr, nullptr);
    while (fill()) setg(nullptr, nullptr, nullptr);
    // file_ is cleared before the result is looked at, so the destructor does not close the handle
    // a second time when the next line throws.
    const int closed = zip_fclose(std::exchange(file_, nullptr));
    if (closed != 0) throw EntryReadError(zipErrorText(closed).toStdString());
  }

 protected:
  int_type underflow() override {
    // A loop, because a chunk can squeeze down to nothing: one that holds only blanks and follows
    // a blank leaves an empty get area without being the end of the entry.
    while (gptr() == egptr()) {
      if (!fill()) return traits_type::eof();
    }
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::string tooLarge() const { return "the entry is larger than " + std::to_string(limit_) + " bytes"; }

  // The next chunk into the get area (possibly empty after squeezing);
  // false at the end of the entry.
  bool fill() {
    const zip_int64_t n = zip_fread(file_, buffer_.data(), buffer_.size());
    if (n < 0) throw EntryReadError(zip_file_strerror(file_));
    if (n == 0) {
      // Bytes still carried over at the end are a multi-byte sequence that was never completed.
      if (!carry_.empty()) throw EntryReadError("not UTF-8 text");
      if (declared_ && total_ != *declared_) throw EntryReadError("the entry holds fewer bytes than its header says");
      return false;
    }
    // The totals count inflated bytes before squeezing, as the declared size does, and are checked
    // before the parser sees the chunk.
    total_ += static_cast<zip_uint64_t>(n);
    if (declared_ && total_ > *declared_) throw EntryReadError("the entry holds more bytes than its header says");
    if (total_ > limit_) throw EntryReadError(tooLarge());
    // Must run before squeeze takes the chunk, so that a chunk with a bad sequence throws instead
    // of being served.
    checkUtf8(static_cast<size_t>(n));
    const size_t kept = squeeze(static_cast<size_t>(n));
    setg(served_.data(), served_.data(), served_.data() + kept);
    return true;
  }

  // Copies the chunk to the served buffer with blanks between tokens
  // squeezed; refuses over-long strings and tokens.
  size_t squeeze(size_t size) {
    // Each input byte yields at most one output byte, so out never passes size and served_ needs
    // no more room than buffer_. The text `1,  \n 2` comes out as `1, 2`. The flags are members
    // because a string, token or run of blanks can continue in the next chunk.
    size_t out = 0;
    for (size_t i = 0; i < size; ++i) {
      const char c = buffer_[i];
      if (inString_) {
        // Never reset, so the bound covers all strings of the entry together. Counting starts
        // after the opening quote and includes backslashes and the closing quote: "ab" and "c"
        // together count 3 + 2 = 5.
        if (++stringBytes_ > kBundleJsonMaxTextBytes) {
          throw EntryReadError("more than " + std::to_string(kBundleJsonMaxTextBytes) + " bytes of text");
        }
        // The character after a backslash is passed over, so an escaped quote does not end the
        // string. In `"a\"b"` the backslash sets escaped_, the inner quote only clears it, and the
        // last quote ends the string.
        if (escaped_) {
          escaped_ = false;
        } else if (c == '\\') {
          escaped_ = true;
        } else if (c == '"') {
          inString_ = false;
        }
        served_[out++] = c;
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        bareToken_ = 0;
        if (!blank_) served_[out++] = ' ';
        blank_ = true;
        continue;
      }
      blank_ = false;
      if (c == '"') {
        inString_ = true;
        bareToken_ = 0;
      } else if (c == '{' || c == '}' || c == '[' || c == ']' || c == ',' || c == ':') {
        // Structural characters end a bare token just as blanks and quotes do, so the count covers
        // one number or literal at a time: 1024 characters pass, the 1025th is refused.
        bareToken_ = 0;
      } else if (++bareToken_ > kMaxBareToken) {
        throw EntryReadError("a value longer than " + std::to_string(kMaxBareToken) + " characters");
      }
      served_[out++] = c;
    }
    return out;
  }

  // Checks the chunk's complete sequences; a sequence cut at its end is
  // carried over to the next chunk.
  void checkUtf8(size_t size) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer_.data());
    // Looks back at most three bytes for the lead byte of the last sequence, since a UTF-8
    // sequence has at most four. If a chunk ends in E2 82, back reaches 2 at E2, whose length 3 is
    // more than 2, so both bytes are held back. An ASCII byte at the end stops the search at once,
    // with the chunk complete.
    size_t complete = size;
    for (size_t back = 1; back <= 3 && back <= size; ++back) {
      const unsigned char c = bytes[size - back];
      if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
      if (c >= 0xC0) {
        const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        if (length > back) complete = size - back;
      }
      break;
    }
    // The bytes held back from the previous chunk go in front, so a sequence split between two
    // chunks is checked as a whole. Only this check waits for them; squeeze passes the chunk on in
    // full.
    std::string chunk = std::move(carry_);
    chunk.append(buffer_.data(), complete);
    if (!tw::isStrictUtf8(chunk)) throw EntryReadError("not UTF-8 text");
    carry_.assign(buffer_.data() + complete, size - complete);
  }

  // Null once finish has closed it, which tells the destructor that nothing is left to close.
  zip_file_t* file_ = nullptr;
  zip_uint64_t limit_;
  std::optional<zip_uint64_t> declared_;
  zip_uint64_t total_ = 0;
  std::vector<char> buffer_ = std::vector<char>(64 * 1024);
  std::vector<char> served_ = std::vector<char>(64 * 1024);
  // The start of a sequence cut off by the end of the last chunk, at most three bytes.
  std::string carry_;
  bool inString_ = false;
  bool escaped_ = false;
  // True while the last byte served was a blank between tokens, so that further blanks are
  // dropped, also across chunks.
  bool blank_ = false;
  size_t bareToken_ = 0;
  size_t stringBytes_ = 0;
};

// The manifest entry of a job or backup, parsed and validated.
JobBundleManifest readManifest(JobBundleReader::Archive& archive, const QString& name) {
  // Reads the zip without taking the mutex. This is sound only while open is the caller, because
  // no other thread can hold the archive yet.
  const auto it = archive.index.constFind(name);
  if (it == archive.index.constEnd()) throw BundleCorruptError(name + QStringLiteral(" is missing"));
  const QString unreadable = name + QStringLiteral(" is unreadable: ");
  try {
    EntryStreamBuf bytes(archive.zip, *it, JobBundleReader::kMaxJsonEntryBytes);
    std::istream in(&bytes);
    JobBundleManifest manifest = JobBundleManifest::parse(in);
    // Comes before validate, so a manifest that parses but fails its size or checksum is reported
    // as corrupt, not judged by its versions.
    bytes.finish();
    manifest.validate();
    return manifest;
  } catch (const EntryReadError& e) {
    throw BundleCorruptError(unreadable + QString::fromUtf8(e.what()));
  }
}

// The caller must hold the archive's mutex, as readJobJson does. Damaged bytes and malformed JSON
// become BundleCorruptError; well-formed JSON of the wrong shape becomes BundleFormatError.
BundleJobJson readJobJsonEntry(JobBundleReader::Archive& archive, const QString& path) {
  const auto it = archive.index.constFind(path);
  if (it == archive.index.constEnd()) throw BundleCorruptError(path + QStringLiteral(" is missing"));
  const QString notJson = path + QStringLiteral(" is not JSON: ");
  Json value;
  try {
    EntryStreamBuf bytes(archive.zip, *it, JobBundleReader::kMaxJsonEntryBytes);
    std::istream in(&bytes);
    value = parseJson(in, bundleJsonLimits({"core", "module"}));
    // Text that parsed can still belong to a damaged entry, so the value is used only after the
    // rest has been read and checked.
    bytes.finish();
  } catch (const EntryReadError& e) {
    throw BundleCorruptError(notJson + QString::fromUtf8(e.what()));
  } catch (const JsonParseError& e) {
    // Such a number is correct JSON that does not fit, so it counts as a fault of format and not
    // as damage.
    if (e.fault() == JsonFault::numberOutOfRange) {
      throw BundleFormatError(path + QStringLiteral(" holds a number out of range: ") + QString::fromUtf8(e.what()));
    }
    throw BundleCorruptError(notJson + QString::fromUtf8(e.what()));
  }
  if (!value.is_object()) throw BundleFormatError(path + QStringLiteral(" is not an object"));
  // Members are moved out, never copied; what the value does not hold reads
  // as null.
  const auto take = [&value](const char* key) {
    // A key can be taken only once, since its member is left moved-from.
    const auto found = value.find(key);
    return found == value.end() ? Json(nullptr) : std::move(*found);
  };
  BundleJobJson json;
  json.core = bundleTablesFromJson(take("core"), path + QStringLiteral(".core"));
  json.module = bundleTablesFromJson(take("module"), path + QStringLiteral(".module"));
  return json;
}

void writeAll(int fd, const char* data, size_t size, const QString& destination) {
  while (size > 0) {
    // write may accept only part of the data: if it takes 100 of 256 KiB, the loop goes on with
    // the other 156. An interrupted call has written nothing and is simply repeated.
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "Cannot write " + destination.toStdString());
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

// Streams one entry to destination; see JobBundleReader::extractPhoto. The
// entry must inflate to exactly the size its header declares, and no entry
// above kMaxPhotoEntryBytes is written.
void extractEntry(zip_t* zip, zip_uint64_t index, const QString& name, const QString& destination) {
  const QString damaged = name + QStringLiteral(" is damaged: ");
  zip_stat_t st;
  zip_stat_init(&st);
  // When the zip states no size, the comparisons with st.size are skipped and only the limit on
  // the running total applies.
  const bool sized = zip_stat_index(zip, index, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) != 0;
  const auto limit = static_cast<zip_uint64_t>(JobBundleReader::kMaxPhotoEntryBytes);
  if (sized && st.size > limit) {
    throw BundleCorruptError(damaged + QStringLiteral("it is larger than %1 bytes").arg(limit));
  }
  zip_file_t* file = zip_fopen_index(zip, index, 0);
  if (!file) throw BundleCorruptError(damaged + QString::fromUtf8(zip_strerror(zip)));

  int fd = -1;
  // Set only once the destination has been opened here. If opening fails, the handler must not
  // unlink whatever is already at that path.
  bool opened = false;
  try {
    fd = openForWritingNoFollow(destination);
    opened = true;
    std::vector<char> buffer(256 * 1024);
    zip_uint64_t total = 0;
    while (true) {
      const zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
      if (n < 0) throw BundleCorruptError(damaged + QString::fromUtf8(zip_file_strerror(file)));
      if (n == 0) break;
      total += static_cast<zip_uint64_t>(n);
      // Checked before the chunk is written, so the file never grows past the declared size, nor
      // past the limit below.
      if (sized && total > st.size) {
        throw BundleCorruptError(damaged + QStringLiteral("it holds more bytes than its header says"));
      }
      if (total > limit) throw BundleCorruptError(damaged + QStringLiteral("it is larger than %1 bytes").arg(limit));
      writeAll(fd, buffer.data(), static_cast<size_t>(n), destination);
    }
    if (sized && total != st.size) {
      throw BundleCorruptError(damaged + QStringLiteral("it holds fewer bytes than its header says"));
    }
    const int closed = zip_fclose(file);
    // Cleared before the throw, because the handler closes any file that is still set. fd is
    // treated the same way further down.
    file = nullptr;
    if (closed != 0) throw BundleCorruptError(damaged + zipErrorText(closed));
    // On the device before the import commits the rows that name it: a power
    // cut after the commit must not leave the job with an empty photo.
    if (::fsync(fd) != 0) {
      throw std::system_error(errno, std::generic_category(), "Cannot write " + destination.toStdString());
    }
    // A delayed write error may surface only at close, so its result counts as a failure too and
    // the file is removed.
    const int rc = ::close(fd);
    fd = -1;
    if (rc != 0) throw std::system_error(errno, std::generic_category(), "Cannot write " + destination.toStdString());
  } catch (...) {
    if (file) zip_fclose(file);
    if (fd >= 0) {
      ::close(fd);
    }
    // Never leave a half-written file behind.
    if (opened) ::unlink(QFile::encodeName(destination).constData());
    throw;
  }
}

}  // namespace

// Backslashes are replaced first so that a leading ".\" is recognised as "./" as well:
// ".\photos\a.jpg" becomes "./photos/a.jpg" and then "photos/a.jpg". The index keys and every name
// looked up from outside go through here, so both spellings meet.
QString JobBundleReader::normaliseEntryName(QString name) {
  name.replace(QLatin1Char('\\'), QLatin1Char('/'));
  while (name.startsWith(QLatin1String("./"))) name.remove(0, 2);
  return name;
}

JobBundleReader::JobBundleReader(std::shared_ptr<Archive> archive, JobBundleManifest manifest,
                                 std::vector<BundleJobEntry> jobs)
    : archive_(std::move(archive)), manifest_(std::move(manifest)), jobs_(std::move(jobs)) {}

JobBundleReader::~JobBundleReader() = default;

// All the work happens in one off-thread step that touches no reader; the reader is built last,
// from finished parts.
QCoro::Task<std::unique_ptr<JobBundleReader>> JobBundleReader::open(QString path) {
  auto work = [path]() -> std::unique_ptr<JobBundleReader> {
    refuseProgramData(path);  // a chosen file, told apart before it is opened
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // Only a missing file, or a path that runs through something that is not a folder, is reported
    // as a bundle fault here. Other stat failures fall through to open, which reports them as
    // system errors.
    if (::stat(native.constData(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
      throw BundleCorruptError(QStringLiteral("no file at ") + path);
    }
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "Cannot open " + path.toStdString());
    int code = 0;
    // On success libzip takes over the descriptor; on failure it still belongs to this code, hence
    // the close below.
    zip_t* zip = zip_fdopen(fd, 0, &code);
    if (!zip) {
      ::close(fd);
      throw BundleCorruptError(QStringLiteral("not a zip: ") + zipErrorText(code));
    }
    auto archive = std::make_shared<Archive>();
    archive->zip = zip;  // closed by the archive from here on, also on failure below

    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
      const char* raw = zip_get_name(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
      if (!raw) continue;
      const QString name = normaliseEntryName(QString::fromUtf8(raw));
      if (name.isEmpty() || name.endsWith(QLatin1Char('/'))) continue;  // folders are not served
      // If two entries normalise to the same name, insert replaces the earlier index and the later
      // entry is the one served.
      archive->index.insert(name, static_cast<zip_uint64_t>(i));
    }

    JobBundleManifest root = readManifest(*archive, kManifestName);
    std::vector<BundleJobEntry> jobs;
    if (root.kind() == BundleKind::backup) {
      for (const BundleJobSummary& summary : *root.jobs()) {
        const QString prefix = QStringLiteral("jobs/") + summary.jobUuid + QLatin1Char('/');
        const QString name = prefix + kManifestName;
        JobBundleManifest job = readManifest(*archive, name);
        if (job.kind() != BundleKind::job) throw BundleFormatError(name + QStringLiteral(" is not a job manifest"));
        // jobUuid() is optional, and an empty one compares unequal, so a job manifest without a
        // job_uuid is refused here too.
        if (job.jobUuid() != summary.jobUuid) {
          throw BundleFormatError(name + QStringLiteral(" names a different job_uuid"));
        }
        jobs.push_back(BundleJobEntry{std::move(job), prefix});
      }
    } else {
      // Copied, not moved, because root also becomes the reader's own manifest. The empty prefix
      // means that job.json is looked for at the top of the zip.
      jobs.push_back(BundleJobEntry{root, QString()});
    }
    // The constructor is private, so make_unique could not call it.
    return std::unique_ptr<JobBundleReader>(new JobBundleReader(std::move(archive), std::move(root), std::move(jobs)));
  };
  auto task = runOffThread(std::move(work));
  co_return co_await std::move(task);
}

// Returns a shared reference, not a borrowed pointer, so that a read already started survives
// close().
std::shared_ptr<JobBundleReader::Archive> JobBundleReader::openArchive() const {
  if (!archive_) throw std::logic_error("The bundle reader is closed");
  return archive_;
}

// The reference points into jobs_ and is valid as long as the reader. Without a job_uuid any count
// but one is refused: a backup of 3 jobs gives "This bundle holds 3 jobs", and an empty backup is
// refused in the same way.
const BundleJobEntry& JobBundleReader::entryFor(const std::optional<QString>& jobUuid) const {
  if (!jobUuid) {
    if (jobs_.size() == 1) return jobs_.front();
    throw std::invalid_argument("This bundle holds " + std::to_string(jobs_.size()) +
                                " jobs; pass the job_uuid to read");
  }
  for (const BundleJobEntry& entry : jobs_) {
    if (entry.manifest.jobUuid() == *jobUuid) return entry;
  }
  throw std::invalid_argument("No job " + jobUuid->toStdString() + " in this bundle");
}

QCoro::Task<BundleJobJson> JobBundleReader::readJobJson(std::optional<QString> jobUuid) {
  // The path is worked out before the work moves off this thread, so the lambda needs only copies
  // of the archive and the path, not the reader.
  const QString path = entryFor(jobUuid).prefix + kJobJsonName;
  std::shared_ptr<Archive> archive = openArchive();
  auto task = runOffThread([archive, path]() {
    std::lock_guard lock(archive->mutex);
    return readJobJsonEntry(*archive, path);
  });
  co_return co_await std::move(task);
}

QCoro::Task<bool> JobBundleReader::extractPhoto(QString entryName, QString destination) {
  std::shared_ptr<Archive> archive = openArchive();
  auto task = runOffThread([archive, entryName, destination]() {
    // Held until the file is complete, so photos of one bundle are extracted one after another
    // even when several calls overlap.
    std::lock_guard lock(archive->mutex);
    const QString name = normaliseEntryName(entryName);
    const auto it = archive->index.constFind(name);
    // Comes before makeFolders, so a missing entry leaves no empty folders behind.
    if (it == archive->index.constEnd()) return false;
    makeFolders(QFileInfo(destination).absolutePath());
    extractEntry(archive->zip, *it, name, destination);
    return true;
  });
  co_return co_await std::move(task);
}

// Uses this reader and db again after each suspension, so both must outlive the task.
QCoro::Task<std::vector<BundleJobDescription>> JobBundleReader::describe(SqliteDatabase& db, CodecLookup codecFor) {
  if (!codecFor) codecFor = registryCodecLookup();
  std::vector<BundleJobDescription> descriptions;
  for (size_t i = 0; i < jobs_.size(); ++i) {
    const JobBundleManifest entryManifest = jobs_[i].manifest;
    const QString jobUuid = entryManifest.jobUuid().value_or(QString());
    BundleJobDescription description;
    const BundleJobSummary* summary = nullptr;
    // Only a backup's root manifest lists its jobs. Name and date come from that list when the job
    // is in it, which saves reading job.json.
    if (const std::vector<BundleJobSummary>* listed = manifest_.jobs()) {
      for (const BundleJobSummary& item : *listed) {
        if (item.jobUuid == jobUuid) {
          summary = &item;
          break;
        }
      }
    }
    if (summary) {
      description.name = summary->name;
      description.date = summary->date;
    } else {
      // The usual path for a single-job bundle: the name and date are in the job row of job.json,
      // so that entry is read and checked in full. Missing values become empty strings.
      const std::optional<QString> wanted = jobUuid;
      const BundleJobJson json = co_await readJobJson(wanted);
      const DbRow& row = CoreJobCodec().jobRow(json.core);
      description.name = row.asText(QStringLiteral("name")).value_or(QString());
      description.date = row.asText(QStringLiteral("date")).value_or(QString());
    }
    // Matched by job_uuid and not by name, so a job renamed locally is still found, and localName
    // can differ from name. Without a match localId and localName stay empty.
    const std::optional<DbRow> local =
        db.queryFirst(QStringLiteral("SELECT id, name FROM jobs WHERE job_uuid = ?"), {jobUuid});
    if (local) {
      description.localId = local->asInt(QStringLiteral("id"));
      description.localName = local->asText(QStringLiteral("name"));
    }
    // A job whose module has no codec is still described, only marked as not available.
    description.available = codecFor(entryManifest.module().value_or(QString())) != nullptr;
    descriptions.push_back(std::move(description));
  }
  co_return descriptions;
}

// Once the reader is closed this is false for every name; it does not throw as the reading methods
// do.
bool JobBundleReader::hasEntry(const QString& name) const {
  return archive_ && archive_->index.contains(normaliseEntryName(name));
}

// Drops only the reader's share: reads in progress finish first, and manifest() and jobs() keep
// working. A second call does nothing.
void JobBundleReader::close() { archive_.reset(); }

}  // namespace tw
