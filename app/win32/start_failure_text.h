// The words of the box that says why the server cannot start, as the
// operator reads them: what happened with the full path of what it is
// about, what to do, then the details stderr gives. In French for a French
// Windows, else in English. No Win32 here: the paths come through AFullPath.
#pragma once

#include <functional>
#include <string>

#include "app/program/start_failure.h"

namespace vorelan {

enum class TOperatorLanguage { English, French };

// A name of the program's ("./Data/Articles.xml", "-C"'s folder) as the
// operator's system writes it in full ("C:\Pharmacie\Data\Articles.xml").
using TFullPath = std::function<std::string(const std::string& AName)>;

std::string StartFailureText(const TStartFailure& AFailure, TOperatorLanguage ALanguage,
                             const TFullPath& AFullPath);

}  // namespace vorelan
