// EngineLibraries: the database engine libraries, initialised for the whole
// run.
#pragma once

namespace rowdesk {

class EngineLibraries {
 public:
  // Initialises the engine libraries and remembers whether that succeeded. A
  // failure is not reported here: opening a database then fails and is
  // reported like any failed open.
  EngineLibraries();
  // Shuts the libraries down again if they were initialised here; call it
  // only after every connection has been closed.
  ~EngineLibraries();
  EngineLibraries(const EngineLibraries&) = delete;
  EngineLibraries& operator=(const EngineLibraries&) = delete;

  bool Initialised() const { return initialised_; }

 private:
  bool initialised_ = false;
};

}  // namespace rowdesk
