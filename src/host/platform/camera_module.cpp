// libtidewick_camera.so: the Qt Multimedia camera service, loaded by the
// host's LazyCameraService when a camera is first asked for.

#include "platform/qt_camera_service.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT tw::CameraService* tidewickCreateCameraService() { return new tw::QtCameraService; }
