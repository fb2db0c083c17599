#pragma once
// Surroundings of the extraction tests: the account and extraction server
// doubles, an account service signed in against them, and real photos.

#include "account_server_double.h"
#include "core/auth/auth_service.h"
#include "core/extraction/cloud_extraction_client.h"
#include "core/utils/app_paths.h"
#include "extraction_server_double.h"
#include "test_env.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <memory>

namespace tw::test {

class ExtractionTest : public TidewickTest {
 protected:
  ExtractionTest() {
    accounts.addUser({7, "mara", "mara@example.com", "s3cret pass", "Mara Quist"});
    EXPECT_EQ(awaitTask(auth->login("mara", "s3cret pass")), std::nullopt);
    accounts.http().clearLog();
  }

  // After every case, no upload file is left in the temporary root.
  ~ExtractionTest() override { EXPECT_EQ(uploadFiles(), QStringList()); }

  static QStringList uploadFiles() {
    return QDir(AppPaths::tempRoot()).entryList({QStringLiteral("ocr_upload_*")}, QDir::Files);
  }

  CloudExtractionClient::Config config(std::chrono::milliseconds timeout = std::chrono::seconds(30),
                                       const char* path = CloudExtractionClient::kParticularsPath,
                                       int maxDimension = 1600) {
    CloudExtractionClient::Config c;
    c.endpoint = extraction.baseUrl() + QLatin1String(path);
    c.timeout = timeout;
    c.maxDimension = maxDimension;
    c.tokenProvider = [this]() { return auth->token(); };
    c.tokenRefresher = [this]() { return auth->refreshAccessToken(); };
    return c;
  }

  ExtractionResult extract(const QString& photo, CloudExtractionClient::Config c) {
    const CloudExtractionClient client(std::move(c));
    return awaitTask(client.extract(photo));
  }
  ExtractionResult extract(const QString& photo) { return extract(photo, config()); }

  // A real JPEG of the given size in the scratch folder.
  QString writePhoto(const QString& name = QStringLiteral("certificate.jpg"), QSize size = QSize(3000, 2000)) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(QStringLiteral("#f4f1e8")));
    QPainter painter(&image);
    painter.fillRect(QRect(100, 100, size.width() / 2, size.height() / 3), QColor(QStringLiteral("#203060")));
    painter.end();
    const QString path = env.scratchDir() + QLatin1Char('/') + name;
    EXPECT_TRUE(image.save(path, "JPEG", 90));
    return path;
  }

  QString token() const { return auth->token().value_or(QString()); }

  AccountServerDouble accounts;
  ExtractionServerDouble extraction{accounts};
  std::unique_ptr<AuthService> auth =
      std::make_unique<AuthService>(AuthService::Options{{}, [this]() { return accounts.baseUrl(); }});
};

}  // namespace tw::test
