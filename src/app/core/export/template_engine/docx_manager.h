#pragma once
// The package side of the template engine: the decoded archive, the cache of
// the parts a fill opens (XML parts, relationship parts, new media) and the
// write-back of those parts into the archive.

#include "core/export/xml/zip_archive.h"

#include <QByteArray>
#include <QString>

#include <pugixml.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tw {

// The files of a package in stored order. Adding a name that is present
// replaces that file in place; a new name is appended.
class DocxArchive {
 public:
  DocxArchive() = default;
  explicit DocxArchive(std::vector<ZipEntry> files);

  const std::vector<ZipEntry>& files() const { return files_; }
  // The files, handed over; the archive is empty afterwards.
  std::vector<ZipEntry> takeFiles();
  // Position of the first file with exactly that name, -1 when none.
  long long indexOf(std::string_view name) const;
  void add(const std::string& name, QByteArray data);
  // A file whose content is read from `file` when the archive is written.
  void addFile(const std::string& name, const QString& file);
  // Hands the file's bytes over to a part that is parsed from them and
  // written back (the file is empty until then).
  QByteArray takeData(std::size_t index) { return std::move(files_[index].data); }

 private:
  std::vector<ZipEntry> files_;
  std::unordered_map<std::string, std::size_t> firstIndex_;
};

struct DocxRel {
  std::string id;
  std::string type;
  std::string target;
};

// One part of the package as the fill sees it.
class DocxEntry {
 public:
  virtual ~DocxEntry() = default;

  std::string name;  // "" until the part is found
  long long index = -1;

  static long long _getIndex(const DocxArchive& archive, std::string_view name) { return archive.indexOf(name); }

  // The bytes to write back, none for a part that stays as it is stored.
  virtual std::optional<QByteArray> serialized() const = 0;

 protected:
  void _updateData(DocxArchive& archive, QByteArray bytes) const { archive.add(name, std::move(bytes)); }
  // Puts the part back into the archive (its serialized bytes).
  virtual void writeBack(DocxArchive& archive) const {
    if (std::optional<QByteArray> bytes = serialized()) _updateData(archive, std::move(*bytes));
  }
  friend class DocxManager;
};

// Deepest element nesting a part may have; deeper parts are refused before
// anything walks them.
inline constexpr std::size_t kMaxXmlDepth = 512;
// The most memory the parsed tree of one part may take, as estimated from its
// markup before it is parsed: a part of tiny elements grows many times over.
inline constexpr unsigned long long kMaxXmlTreeBytes = 192ull * 1024 * 1024;

// An XML part; `doc` is null when the part is absent from the package.
class DocxXmlEntry : public DocxEntry {
 public:
  std::unique_ptr<pugi::xml_document> doc;

  // Loads the part: strict UTF-8, then XML with whitespace-only text kept,
  // parsed in place in the part's own bytes, which the entry keeps. Throws
  // DocxTemplateError for malformed text, a DOCTYPE, a tree larger than
  // kMaxXmlTreeBytes or nesting deeper than kMaxXmlDepth.
  virtual void _load(DocxArchive& archive, const std::string& partName);

  // The root element; throws DocxTemplateError "Empty XML document" when the
  // document holds no element.
  pugi::xml_node rootElement() const;

  std::optional<QByteArray> serialized() const override;

 private:
  QByteArray source_;  // the bytes `doc` was parsed in
};

// A relationships part. New relationship ids count on from rId1000 and skip
// ids the part already uses.
class DocxRelsEntry : public DocxXmlEntry {
 public:
  pugi::xml_node _rels;
  long long nextRelId = 1000;

  // Loads the part; an absent relationships part throws.
  void _load(DocxArchive& archive, const std::string& partName) override;

  std::optional<DocxRel> getRel(std::string_view id) const;
  // Appends <Relationship Id Type Target/> to the part.
  pugi::xml_node _newRel(const DocxRel& rel);
  // Raises the counter and returns "rId" + counter, skipping ids in use.
  std::string takeRelId();

 private:
  std::unordered_set<std::string> usedIds_;
};

// A new media part made by image filling: its bytes, or a file whose content
// the package takes when it is written.
class DocxBinEntry : public DocxEntry {
 public:
  QByteArray data;
  QString file;
  std::string placeholderPart;  // the part it stands in for, whose content type it takes
  std::optional<QByteArray> serialized() const override { return data; }

 protected:
  void writeBack(DocxArchive& archive) const override {
    if (file.isEmpty()) {
      DocxEntry::writeBack(archive);
    } else {
      archive.addFile(name, file);
    }
  }
};

class DocxManager {
 public:
  explicit DocxManager(DocxArchive archive) : archive(std::move(archive)) {}

  DocxArchive archive;

  // The cached part of that name, else a new entry of the kind loaded from the
  // archive (an absent part is cached too, so each name is looked up once).
  template <typename Entry>
  Entry& getEntry(const std::string& partName) {
    if (DocxEntry* cached = findEntry(partName)) return checkedKind<Entry>(cached, partName);
    auto entry = std::make_unique<Entry>();
    Entry& ref = *entry;
    ref._load(archive, partName);
    cache(partName, std::move(entry));
    return ref;
  }

  DocxEntry* findEntry(const std::string& partName) const;
  // Caches a new media part (the bytes, or the file when one is given) unless
  // an entry of that name is cached already.
  void addBinEntry(const std::string& partName, const QByteArray& data, const QString& file,
                   const std::string& placeholderPart);

  // A media part name "image" + number + extension in the folder, numbered
  // from 1000 across the whole package and never one the package or the cache
  // already holds. `folderPart` is the part-name folder ("word/media/").
  long long takeImageNumber(const std::string& folderPart, const std::string& extension);

  // Writes every cached entry back into the archive, in cache order: opened
  // parts in place, new media appended. A new media part whose extension has
  // no Default content type gets one (the placeholder's type), so every part
  // of the package has a content type.
  void updateArch();

 private:
  template <typename Entry>
  static Entry& checkedKind(DocxEntry* entry, const std::string& partName);
  void cache(const std::string& partName, std::unique_ptr<DocxEntry> entry);
  void declareMediaTypes();

  std::vector<std::unique_ptr<DocxEntry>> order_;
  std::unordered_map<std::string, DocxEntry*> entries_;
  long long nextImageNumber_ = 1000;
};

[[noreturn]] void throwWrongPartKind(const std::string& partName);

template <typename Entry>
Entry& DocxManager::checkedKind(DocxEntry* entry, const std::string& partName) {
  auto* typed = dynamic_cast<Entry*>(entry);
  if (!typed) throwWrongPartKind(partName);
  return *typed;
}

// XML helpers shared by the engine: names are compared by local name, the
// part after any prefix.
std::string_view localName(const char* qualifiedName);
inline std::string_view localName(const pugi::xml_node& node) { return localName(node.name()); }
pugi::xml_node firstChildElement(pugi::xml_node element, std::string_view local);
pugi::xml_node firstDescendantElement(pugi::xml_node element, std::string_view local);
pugi::xml_attribute firstAttributeByLocalName(pugi::xml_node element, std::string_view local);

}  // namespace tw
