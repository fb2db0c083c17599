#pragma once
// The label photo block of the data-mode entry screen: an empty tile that
// starts the capture, or the label photo cropped to 16:9 with an optional
// "Re-capture" button. The photo is decoded off the user-interface thread;
// a newer photo replaces the shown one only once it has been read.

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedLayout;

namespace tw {
class PhotoStorageService;
class ProgressCircle;
}  // namespace tw

namespace tw::coil {

class LabelPhotoCapture : public QWidget {
  Q_OBJECT
 public:
  // storage: where stored paths are resolved; the shared store when null.
  explicit LabelPhotoCapture(QWidget* parent = nullptr, PhotoStorageService* storage = nullptr);

  // The label photo's stored path, relative to the documents folder.
  void setPhotoPath(const std::optional<QString>& photoPath);
  void setOnCapture(std::function<void()> onCapture) { onCapture_ = std::move(onCapture); }
  // None hides the "Re-capture" button.
  void setOnRecapture(std::function<void()> onRecapture);
  void setBusy(bool busy);
  // A panel that stands beside the photo, in the room the photo's frame
  // leaves on its right (as tall as the frame at most): showing it covers
  // and moves nothing. The capture takes it.
  void setBesidePhoto(QWidget* panel);

  const std::optional<QString>& absolutePath() const { return absolutePath_; }

 private:
  class Tile;
  class PhotoFrame;

  void resolve();
  void render();

  PhotoStorageService* storage_;
  std::optional<QString> photoPath_;
  std::optional<QString> resolvedFor_;
  bool resolvedOnce_ = false;
  std::optional<QString> absolutePath_;
  QImage image_;
  quint64 generation_ = 0;
  bool busy_ = false;
  std::function<void()> onCapture_;
  std::function<void()> onRecapture_;

  Tile* tile_;
  PhotoFrame* photo_;
  QHBoxLayout* photoRow_;
  QPushButton* recapture_;
};

}  // namespace tw::coil
