#pragma once
// Small DOCX templates written by the tests themselves with libzip.

#include "docx_checks.h"

#include <QByteArray>
#include <QString>

#include <string>
#include <utility>
#include <vector>

namespace tw::test {

inline const char kNs[] =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"";

inline const char kDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
inline const char kImageType[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";

inline std::string sdtPr(const std::string& key, const std::string& tag, long long id) {
  return "<w:sdtPr><w:rPr/><w:alias w:val=\"" + key + "\"/><w:tag w:val=\"" + tag + "\"/><w:id w:val=\"" +
         std::to_string(id) + "\"/><w:text/></w:sdtPr>";
}

// A text control; `runs` is what its w:sdtContent holds.
inline std::string textSdt(const std::string& key, long long id, const std::string& runs = "<w:r><w:t>___</w:t></w:r>",
                           const std::string& tag = "text") {
  return "<w:sdt>" + sdtPr(key, tag, id) + "<w:sdtContent>" + runs + "</w:sdtContent></w:sdt>";
}

inline std::string picture(const std::string& relId) {
  return "<w:r><w:drawing><wp:inline><wp:extent cx=\"100\" cy=\"100\"/><wp:docPr id=\"1\" "
         "name=\"P\"/><a:graphic><a:graphicData "
         "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic><pic:nvPicPr>"
         "<pic:cNvPr id=\"1\" name=\"P\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip "
         "r:embed=\"" +
         relId +
         "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" "
         "y=\"0\"/><a:ext cx=\"100\" cy=\"100\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/>"
         "</a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing>"
         "</w:r>";
}

inline std::string imgSdt(const std::string& key, long long id, const std::string& relId) {
  return "<w:sdt><w:sdtPr><w:rPr/><w:alias w:val=\"" + key + "\"/><w:tag w:val=\"img\"/><w:id w:val=\"" +
         std::to_string(id) + "\"/></w:sdtPr><w:sdtContent>" + picture(relId) + "</w:sdtContent></w:sdt>";
}

inline std::string para(const std::string& content) { return "<w:p>" + content + "</w:p>"; }

inline QByteArray documentPart(const std::string& body, const char* root = "w:document") {
  return QByteArray(kDecl) + "<" + root + " " + kNs + "><w:body>" + QByteArray::fromStdString(body) +
         "<w:sectPr/></w:body></" + root + ">";
}

inline QByteArray partRoot(const char* root, const std::string& inner) {
  return QByteArray(kDecl) + "<" + root + " " + kNs + ">" + QByteArray::fromStdString(inner) + "</" + root + ">";
}

// Relationships: (id, target) image relationships plus any extra XML.
inline QByteArray relsPart(const std::vector<std::pair<std::string, std::string>>& images,
                           const std::string& extra = {}) {
  std::string xml = std::string(kDecl) +
                    "<Relationships "
                    "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (const auto& [id, target] : images) {
    xml += "<Relationship Id=\"" + id + "\" Type=\"" + kImageType + "\" Target=\"" + target + "\"/>";
  }
  xml += extra + "</Relationships>";
  return QByteArray::fromStdString(xml);
}

inline QByteArray contentTypes() {
  return QByteArray(kDecl) +
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Default Extension=\"jpg\" ContentType=\"image/jpeg\"/>"
         "<Override PartName=\"/word/document.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
         "<Override PartName=\"/word/header1.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>"
         "</Types>";
}

inline QByteArray packageRels() {
  return QByteArray(kDecl) +
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
         "relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>";
}

// A small but real JPEG (the placeholder picture of a template).
QByteArray smallJpeg(int width = 4, int height = 4);

// The files of a template whose body is `body`: content types, package
// relationships, document relationships with the given image targets, the
// document and one placeholder picture "word/media/ph.jpg".
std::vector<std::pair<std::string, QByteArray>> templateFiles(
    const std::string& body, const std::vector<std::pair<std::string, std::string>>& images = {});

}  // namespace tw::test
