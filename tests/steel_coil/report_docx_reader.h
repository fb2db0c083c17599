#pragma once
// A steel coil report package read back for tests: the parts, the parsed
// main document, and the body seen as headings, blocks, tables and content
// controls.

#include "docx_checks.h"

#include <gtest/gtest.h>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

namespace tw::test {

inline QString textOf(const pugi::xml_node& node) {
  QString out;
  for (const pugi::xpath_node& t : node.select_nodes(".//w:t")) out += QString::fromUtf8(t.node().text().get());
  return out;
}

struct Control {
  QString alias;
  QString tag;
  long long id;
};

// A built document read back: its parts and the parsed main part.
struct ReadBack {
  std::vector<PackagePart> parts;
  std::unique_ptr<pugi::xml_document> xml;

  pugi::xml_node body() const { return xml->child("w:document").child("w:body"); }

  // Texts of the paragraphs directly in the body that hold a bold run.
  QStringList headings() const {
    QStringList out;
    for (pugi::xml_node p = body().child("w:p"); p; p = p.next_sibling("w:p")) {
      if (p.select_node(".//w:rPr/w:b")) out << textOf(p);
    }
    return out;
  }

  // Texts of the body's own paragraphs, and "<table>" for each table.
  QStringList blocks() const {
    QStringList out;
    for (pugi::xml_node n = body().first_child(); n; n = n.next_sibling()) {
      if (std::string(n.name()) == "w:p") out << textOf(n);
      if (std::string(n.name()) == "w:tbl") out << QStringLiteral("<table>");
    }
    return out;
  }

  // The body paragraph with exactly this text.
  pugi::xml_node paragraph(const QString& text) const {
    for (pugi::xml_node p = body().child("w:p"); p; p = p.next_sibling("w:p")) {
      if (textOf(p) == text) return p;
    }
    return {};
  }

  // The first table after the body paragraph with this text, as rows of cell
  // texts (a cell's paragraphs joined by "/").
  QList<QStringList> tableAfter(const QString& headingText) const {
    QList<QStringList> rows;
    pugi::xml_node n = paragraph(headingText);
    while (n && std::string(n.name()) != "w:tbl") n = n.next_sibling();
    for (pugi::xml_node tr = n.child("w:tr"); tr; tr = tr.next_sibling("w:tr")) {
      QStringList cells;
      for (pugi::xml_node tc = tr.child("w:tc"); tc; tc = tc.next_sibling("w:tc")) {
        QStringList paras;
        for (pugi::xml_node p = tc.child("w:p"); p; p = p.next_sibling("w:p")) paras << textOf(p);
        cells << paras.join(QLatin1Char('/'));
      }
      rows << cells;
    }
    return rows;
  }

  std::vector<Control> controls() const {
    std::vector<Control> out;
    for (const pugi::xpath_node& sdt : xml->select_nodes("//w:sdt/w:sdtPr")) {
      const pugi::xml_node pr = sdt.node();
      out.push_back({QString::fromUtf8(pr.child("w:alias").attribute("w:val").value()),
                     QString::fromUtf8(pr.child("w:tag").attribute("w:val").value()),
                     pr.child("w:id").attribute("w:val").as_llong()});
    }
    return out;
  }

  bool hasAlias(const QString& alias) const {
    for (const Control& c : controls()) {
      if (c.alias == alias) return true;
    }
    return false;
  }
};

inline ReadBack readBack(const QByteArray& docx) {
  ReadBack r;
  r.parts = readPackage(docx);
  r.xml = parseXml(partData(r.parts, "word/document.xml"));
  return r;
}

}  // namespace tw::test
