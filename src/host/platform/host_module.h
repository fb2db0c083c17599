#pragma once
// Modules of the host beside the executable (libtidewick_camera.so,
// libtidewick_pdf.so): the native services whose Qt libraries are large and
// needed on few pages live there, and are loaded when first used instead of
// at every start.

#include <QString>
#include <QtGlobal>

#include <memory>

namespace tw {

// The entry of a module: the file at path, or fileName in the executable's
// folder (or, installed, in the program's folder of the library directory) when path is empty. Null when the module or
// its entry cannot be loaded; the reason then goes to the console under tag. The module stays loaded for the rest of
// the run.
QFunctionPointer loadHostModuleEntry(const QString& path, const char* fileName, const char* entry, const QString& tag);

// The object a module's entry makes (an entry T* (), the caller owning the
// result), made on the first get(): null from then on when the module or its
// entry cannot be loaded.
template <class T>
class HostModuleObject {
 public:
  HostModuleObject(QString path, const char* fileName, const char* entry, QString tag)
      : path_(std::move(path)), fileName_(fileName), entry_(entry), tag_(std::move(tag)) {}

  T* get() {
    if (!tried_) {
      tried_ = true;
      using Entry = T* (*)();
      if (const auto make = reinterpret_cast<Entry>(loadHostModuleEntry(path_, fileName_, entry_, tag_))) {
        object_.reset(make());
      }
    }
    return object_.get();
  }
  bool isLoaded() const { return object_ != nullptr; }

 private:
  QString path_;
  const char* fileName_;
  const char* entry_;
  QString tag_;
  bool tried_ = false;
  std::unique_ptr<T> object_;
};

}  // namespace tw
