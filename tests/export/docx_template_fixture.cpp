#include "docx_template_fixture.h"

#include <QBuffer>
#include <QImage>

namespace tw::test {

QByteArray smallJpeg(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG");
  return bytes;
}

std::vector<std::pair<std::string, QByteArray>> templateFiles(
    const std::string& body, const std::vector<std::pair<std::string, std::string>>& images) {
  return {{"[Content_Types].xml", contentTypes()},
          {"_rels/.rels", packageRels()},
          {"word/_rels/document.xml.rels", relsPart(images)},
          {"word/document.xml", documentPart(body)},
          {"word/media/ph.jpg", smallJpeg()}};
}

}  // namespace tw::test
