// Where the catalogue's operations write what the operator reads: the
// request log, the listing box and the progress bar of the main window. The
// catalogue knows them only through this interface, so that it builds and
// is tested without any window; the server puts it over the window's
// controls.
#pragma once

#include <string>

namespace vorelan {

class TCatalogueOutput {
 public:
  virtual ~TCatalogueOutput() = default;

  // A line at the end of the request log.
  virtual void Report(const std::string& ALine) = 0;
  // The request log shown now (a long work is over), not at the view's pace.
  virtual void ShowReports() = 0;
  // A line at the end of the listing box.
  virtual void List(const std::string& ALine) = 0;

  // The progress bar: its range, its position, and shown now.
  virtual int ProgressMax() const = 0;
  virtual void SetProgressMax(int AMax) = 0;
  virtual void SetProgress(int APosition) = 0;
  virtual void ShowProgress() = 0;
};

}  // namespace vorelan
