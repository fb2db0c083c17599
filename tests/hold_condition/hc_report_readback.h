#pragma once
// Reads a hold condition report package back: its parts with libzip, the main
// document with pugixml, and the body as an outline of lines that tests can
// compare as a whole.
//
// Outline: one line per body paragraph (its text; "" for an empty one), one
// line per table row ("| cell | cell |", a cell's paragraphs joined by " / ").
// A content control shows as "{alias}" (text) or "{img:alias}" (picture), or,
// in a filled package read with `markControls` off, as what it holds.

#include "docx_checks.h"

#include <gtest/gtest.h>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <pugixml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace tw::test {

inline QString outlineText(const pugi::xml_node& node, bool markControls = true) {
  QString text;
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    const std::string name = child.name();
    if (name == "w:sdt" && markControls) {
      const QString alias = QString::fromUtf8(child.child("w:sdtPr").child("w:alias").attribute("w:val").value());
      const std::string tag = child.child("w:sdtPr").child("w:tag").attribute("w:val").value();
      text += tag == "img" ? QStringLiteral("{img:") + alias + QLatin1Char('}')
                           : QLatin1Char('{') + alias + QLatin1Char('}');
    } else if (name == "w:t") {
      text += QString::fromUtf8(child.text().get());
    } else {
      text += outlineText(child, markControls);
    }
  }
  return text;
}

inline QString outlineRow(const pugi::xml_node& row, bool markControls = true) {
  QStringList cells;
  for (const pugi::xml_node& cell : row.children("w:tc")) {
    QStringList paras;
    for (const pugi::xml_node& p : cell.children("w:p")) paras << outlineText(p, markControls);
    cells << paras.join(QStringLiteral(" / "));
  }
  return QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |");
}

inline QStringList bodyOutline(const pugi::xml_node& body, bool markControls = true) {
  QStringList lines;
  for (const pugi::xml_node& child : body.children()) {
    const std::string name = child.name();
    if (name == "w:p") {
      lines << outlineText(child, markControls);
    } else if (name == "w:tbl") {
      for (const pugi::xml_node& row : child.children("w:tr")) lines << outlineRow(row, markControls);
    }
  }
  return lines;
}

// A package read back: parts, the parsed main document and its body.
struct ReadBackReport {
  explicit ReadBackReport(const QByteArray& docx)
      : parts(readPackage(docx)), document(parseXml(partData(parts, "word/document.xml"))) {}

  pugi::xml_node body() const { return document->document_element().child("w:body"); }
  QStringList outline(bool markControls = true) const { return bodyOutline(body(), markControls); }

  // The lines of the outline from the first line equal to `first` up to, not
  // including, the first line after it equal to `end` (or the end).
  QStringList section(const QString& first, const QString& end) const {
    const QStringList all = outline();
    const qsizetype from = all.indexOf(first);
    if (from < 0) {
      ADD_FAILURE() << "no line " << first.toStdString();
      return {};
    }
    qsizetype to = all.indexOf(end, from + 1);
    if (to < 0) to = all.size();
    return all.mid(from, to - from);
  }

  std::vector<PackagePart> parts;
  std::unique_ptr<pugi::xml_document> document;
};

}  // namespace tw::test
