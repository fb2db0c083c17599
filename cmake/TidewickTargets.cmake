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

# Compiles a target's .cpp files a few at a time as one translation unit (a
# unity build): the Qt, QCoro, GoogleTest and JSON headers nearly every file
# includes are then parsed once per group instead of once per file. Files are
# grouped by folder, and within a folder by a hash of the file name into
# groups_per_folder groups, so adding, removing or editing a file never moves
# the others between groups. The price: names at file scope (helpers in an
# anonymous namespace, file-level using-directives) meet the other files of
# the group, so they must not clash within a folder.
function(tw_unity_groups target groups_per_folder)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # A type of one file's anonymous namespace used as a base (a test fixture)
  # is no longer in the main file inside a group; GCC would warn each time.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    get_filename_component(folder ${source} DIRECTORY)
    get_filename_component(name ${source} NAME)
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${folder})
    string(MD5 digest ${name})
    string(SUBSTRING ${digest} 0 2 head)
    math(EXPR slot "0x${head} % ${groups_per_folder}")
    string(REPLACE "/" "_" key "${folder}_${slot}")
    set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP "${key}")
  endforeach()
endfunction()
