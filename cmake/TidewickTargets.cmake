# Helpers shared by the app library, the tests and the benchmarks.

# The headers that almost every translation unit of the app library includes.
set(TIDEWICK_CORE_PCH
  <string> <string_view> <vector> <optional> <memory> <functional> <map> <stdexcept>
  <QString> <QByteArray> <QObject> <QVariant> <QList> <QHash> <QDateTime>
  <nlohmann/json.hpp> <qcoro/qcorotask.h>)

set(TIDEWICK_UI_PCH ${TIDEWICK_CORE_PCH} <QWidget> <QLabel> <QPushButton> <QBoxLayout> <QLineEdit> <QDialog>)

# Precompiled headers for a target when TIDEWICK_USE_PCH is on.
function(tw_precompile target)
  if(TIDEWICK_USE_PCH)
    target_precompile_headers(${target} ${ARGN})
  endif()
endfunction()
