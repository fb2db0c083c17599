# Helpers shared by the app library, the tests and the benchmarks.

# The headers that almost every translation unit of the app library includes.
set(TIDEWICK_CORE_PCH
  <string> <string_view> <vector> <optional> <memory> <functional> <map> <stdexcept>
  <QString> <QByteArray> <QObject> <QVariant> <QList> <QHash> <QDateTime>
  <nlohmann/json.hpp> <qcoro/qcorotask.h>)

set(TIDEWICK_UI_PCH ${TIDEWICK_CORE_PCH} <QWidget> <QLabel> <QPushButton> <QBoxLayout> <QLineEdit> <QDialog>)
